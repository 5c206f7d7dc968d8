// `tavro --replay` hands the whole command line to tavro-replay, the reader
// built on the headless backend, installed beside the reader's own program
// (TAVRO_REPLAY_HELPER, relative to this program's folder).
#pragma once

// Runs tavro-replay given the same arguments, in place of this process where
// the system can: its exit status, or 1 with the reason on standard error
// when it cannot be run.
int run_replay_program(char** argv);
