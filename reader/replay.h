// The replay: the whole reader, start-up to shutdown, on the headless backend,
// with input from a script (reader/replay_script.h) instead of a person and a
// record of every frame. The frames run unpaced; each message step is taken
// by a frame of its own, waits are frames with no message, and a shot writes
// the ScreenBuffer as it stands between two frames.
//
// The run ends when the reader does (Esc or a right click on the main page, a
// close), or once the script's last step and `max_frames` more frames have run:
// then the reader is asked to quit as a closed window asks it, so every level
// unwinds and the settings are written as always.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "reader/command_line.h"
#include "reader/replay_script.h"

struct ReplayRun {
  std::vector<ReplayStep> steps;
  std::FILE* frames = nullptr;  // one JSON object a line for every frame; null for none
  std::string shots;            // the folder shots are written to; empty: shots write nothing
  int max_frames = 0;
};

// Runs the reader in the current folder; returns its exit status, or 1 when the
// frame records could not all be written. A fatal error ends the process with
// its line and status as always; the records written so far are kept.
int run_replay(InstanceHandle instance, const ReaderOptions& options, ReplayRun run);

// The fields of one frame's record.
struct FrameRecord {
  int64_t frame = 0;
  std::string page;
  int32_t depth = 0;
  float scroll_pos = 0, velocity = 0;
  int32_t frames_left = 0, redraw_frames = 0;
  bool drew = false;
  int32_t underline = -1;
  int32_t volume = 0;
  float scroll_step = 0;
  std::string message;  // empty: null
};

// The record as one line of JSON (newline included), fields in the order above.
// Floats are written shortest so that they read back to the same float; page
// bytes 128 to 255 become U+0080 to U+00FF, as in tavro-tool render --json.
std::string frame_record_json(const FrameRecord& record);
