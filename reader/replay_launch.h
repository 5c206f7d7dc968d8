// `tavro --replay` hands the whole command line to tavro-replay, the reader
// built on the headless backend, installed beside the reader's own program
// (TAVRO_REPLAY_HELPER, relative to this program's folder).
#pragma once

// Replaces this process with tavro-replay given the same arguments; returns
// only when that fails, with the reason on standard error, as status 1.
int run_replay_program(char** argv);
