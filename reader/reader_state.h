// The reader's program-wide state: what the window procedure records and the
// viewer loops and command keys read.
#pragma once

#include <cstdint>

#include "page/conventions.h"
#include "reader/settings.h"

inline constexpr int kPageNameSize = 20;  // a page name has at most 19 characters

// Names of the pages to come back to; entry 0 is the top page.
struct HistoryStack {
  char entries[kHistoryDepth][kPageNameSize] = {};
  int32_t depth = 0;
};

// exit_request values.
inline constexpr int32_t kExitNone = 0;
inline constexpr int32_t kExitLevel = 1;  // leave the current viewer level
// Every level ends, and the reader begins again on its main page (the live
// preview, when the page on show is gone or the first clean build is taken).
inline constexpr int32_t kExitRestart = 2;
inline constexpr int32_t kExitQuit = 10;  // every level ends

struct ReaderState {
  int32_t mouse_x = 0;
  int32_t mouse_y = 0;
  int32_t wheel_steps = 0;
  int32_t last_key = 0;
  int32_t alt_down = 0;
  int32_t ctrl_down = 0;
  int32_t left_click = 0;
  int32_t right_click = 0;
  int32_t exit_request = kExitNone;
  int32_t redraw_frames = 0;
  char current_page[kPageNameSize] = {};
  HistoryStack history;
  int32_t music_volume = kDefaultMusicVolume;
  Settings settings;
};

extern ReaderState reader_state;

// Back to the values at program start (for tests).
void reset_reader_state();
