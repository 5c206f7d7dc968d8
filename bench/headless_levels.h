// Viewer levels run frame by frame on the headless platform, as the reader
// benchmarks time them: a level to its first presented frame, and a followed
// link's road from the click to the target's first frame and back.
#pragma once

#include "page/conventions.h"
#include "platform/headless.h"
#include "reader/loading.h"
#include "reader/reader_state.h"
#include "reader/startup.h"
#include "reader/viewer.h"

namespace bench {

inline constexpr int kFrameLimit = 100;  // a level that presents nothing in this many frames is a fault

// Runs frames until one presents; false when none did.
inline bool run_to_first_present(ViewerLevel& level) {
  const int before = headless::present_count();
  for (int frame = 0; frame < kFrameLimit; ++frame) {
    run_frame(level);
    if (headless::present_count() > before) return true;
  }
  return false;
}

// What a followed link does between the click and the target's first frame
// (follow_link's road, in the steps viewer.h gives): the loading picture, the
// history push, the page released, the nested level entered and run until it
// presents. False when it never presents.
inline bool follow_to_first_present(ViewerLevel& nested, const char* target) {
  HistoryStack& history = reader_state.history;
  show_loading_image();
  copy_page_name(history.entries[history.depth], reader_state.current_page);
  history.depth += 1;
  document.release_page();
  enter_level(nested, target);
  return run_to_first_present(nested);
}

// Back from the nested level to the main page on show again.
inline bool back_to_main_page(ViewerLevel& main_level) {
  leave_level();
  reader_state.history.depth -= 1;
  enter_level(main_level, kMainPage);
  const bool presented = run_to_first_present(main_level);
  headless::clear_presents();
  return presented;
}

}  // namespace bench
