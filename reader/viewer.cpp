#include "reader/viewer.h"

#include <cstring>
#include <utility>

#include "display/display.h"
#include "page/conventions.h"
#include "platform/fatal.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "reader/command_keys.h"
#include "reader/loading.h"
#include "reader/reader_state.h"
#include "reader/startup.h"

void copy_page_name(char* field, const char* name) {
  size_t length = strnlen(name, kPageNameSize - 1);
  std::memcpy(field, name, length);
  field[length] = '\0';
}

void fill_row_span(int64_t x_start, int64_t x_end, int64_t row, Pixel colour, Canvas picture) {
  int64_t rows = picture.pixel_count / kCanvasWidth;
  if (row < 0 || row >= rows) return;
  if (x_start < 0) x_start = 0;
  if (x_end > kCanvasWidth) x_end = kCanvasWidth;
  Pixel* line = picture.pixels + row * kCanvasWidth;
  for (int64_t x = x_start; x < x_end; ++x) line[x] = colour;
}

void load_current_page() {
  exit_on_failure(document.load_page(reader_state.current_page, page_archive));
  document.render_page(kPageRenderOffset);
}

namespace {

FrameHooks frame_hooks;
BetweenFrames between_frames;
// Within view_drawn_page: no page of the issue is on show.
bool drawn_page_shown = false;

Canvas screen_canvas() { return Canvas{screen_buffer, int64_t(kScreenWidth) * kScreenHeight}; }

bool is_help_page() { return std::strcmp(reader_state.current_page, kHelpPage) == 0; }

// Leaves the page on show for a nested level on `name`, then brings it back.
void run_nested_level(const char* name) {
  ReaderState& state = reader_state;
  HistoryStack& history = state.history;
  show_loading_image();
  copy_page_name(history.entries[history.depth], state.current_page);
  history.depth += 1;
  document.release_page();
  // The click is used up: left set, it would follow the link under the resting pointer on the new page.
  state.left_click = 0;
  view_page(name);
  if (state.exit_request == kExitRestart) {
    // Every level ends: nothing is brought back on the way.
    history.depth -= 1;
    return;
  }
  show_loading_image();
  history.depth -= 1;
  // 2, not 1: the calling frame's own decrement leaves one drawing frame, so
  // the page returned to is on screen in the very next frame whatever the mouse does.
  state.redraw_frames = 2;
  copy_page_name(state.current_page, history.entries[history.depth]);
  load_current_page();
  state.left_click = 0;
  state.right_click = 0;
}

void pump_one_message(FrameReport& report) {
  Message& message = report.message;
  report.took_message = peek_message(message);
  if (report.took_message) {
    translate_message(message);
    dispatch_message(message);
  }
}

void apply_scroll_keys(ViewerLevel& level) {
  ReaderState& state = reader_state;
  switch (state.last_key) {
    case kKeyPageUp:
      if (level.velocity > 0.0f) level.velocity = 0.0f;
      level.velocity -= kPageStep;
      level.frames_left = kPageFrames;
      break;
    case kKeyPageDown:
      if (level.velocity < 0.0f) level.velocity = 0.0f;
      level.velocity += kPageStep;
      level.frames_left = kPageFrames;
      break;
    case kKeyHome:
      level.scroll_pos = 0.0f;
      state.redraw_frames = 1;
      break;
    case kKeyEnd:
      level.scroll_pos = float(document.max_scroll);
      state.redraw_frames = 1;
      break;
    case kKeyUp:
      level.velocity = -state.settings.scroll_step;
      level.frames_left = state.settings.scroll_frames;
      break;
    case kKeyDown:
      level.velocity = state.settings.scroll_step;
      level.frames_left = state.settings.scroll_frames;
      break;
    default:
      break;
  }
}

void apply_wheel(ViewerLevel& level) {
  int32_t steps = reader_state.wheel_steps;
  if (steps != level.wheel_seen) {
    // In 64 bits: a running wheel total can be anything the messages added up to.
    level.velocity = float((int64_t(level.wheel_seen) - steps) * kWheelSpeed);
    level.frames_left = kWheelFrames;
  }
  level.wheel_seen = steps;
}

void count_down_frames(ViewerLevel& level) {
  // Held at the lowest value: scroll_frames from the settings file may already be there.
  if (level.frames_left > INT32_MIN) level.frames_left -= 1;
  if (level.frames_left > 0) {
    reader_state.redraw_frames = 1;
    return;
  }
  // The frame that makes the last move of a scroll draws it too, so the screen
  // shows where the reader is (and a click follows the link under the pointer).
  if (level.frames_left == 0 || level.velocity != 0.0f) reader_state.redraw_frames = 1;
  level.velocity = 0.0f;
}

void clamp_scroll(ViewerLevel& level) {
  float max_scroll = float(document.max_scroll);
  if (level.scroll_pos < 0.0f) {
    level.scroll_pos = 0.0f;
    level.velocity = 0.0f;
  }
  if (level.scroll_pos > max_scroll) {
    level.scroll_pos = max_scroll;
    level.velocity = 0.0f;
  }
  if (document.max_scroll <= 0) level.scroll_pos = 0.0f;
}

bool inside_span(const LinkRecord& link) {
  return link.x_start < reader_state.mouse_x && reader_state.mouse_x < link.x_end;
}

bool below_top(const LinkRecord& link, float scroll_pos) {
  return float(link.top) - scroll_pos < float(reader_state.mouse_y);
}

bool above_bottom(const LinkRecord& link, float scroll_pos) {
  return float(reader_state.mouse_y) < float(link.bottom) - scroll_pos;
}

// Only the top edge: the mouse anywhere below a link's top, within its span,
// keeps the frames drawing.
void hover_pre_test(const ViewerLevel& level) {
  for (int32_t i = 0; i < document.link_count; ++i) {
    const LinkRecord& link = document.links[i];
    if (inside_span(link) && below_top(link, level.scroll_pos)) reader_state.redraw_frames = 1;
  }
}

// Both coordinates must have changed: a purely horizontal or vertical move
// leaves an underline on screen until a frame draws for another reason.
bool erase_test(ViewerLevel& level) {
  ReaderState& state = reader_state;
  if (level.underline_shown == 1 && state.mouse_x != level.seen_mouse_x &&
      state.mouse_y != level.seen_mouse_y) {
    level.seen_mouse_x = state.mouse_x;
    level.seen_mouse_y = state.mouse_y;
    state.redraw_frames = 1;
    level.underline_shown = 0;
    return true;
  }
  return false;
}

void copy_visible_rows(const ViewerLevel& level) {
  // A position that is not a number is never turned into a row: it shows the top.
  int64_t first_row = document.max_scroll > 0 && level.scroll_pos >= 0.0f ? int64_t(level.scroll_pos) : 0;
  int64_t last_start = int64_t(document.canvas_rows) - kScreenHeight;
  if (first_row > last_start) first_row = last_start;
  if (first_row < 0 || document.canvas == nullptr) return;
  std::memcpy(screen_buffer, document.canvas + first_row * kCanvasWidth,
              size_t(kScreenWidth) * kScreenHeight * sizeof(Pixel));
}

void underline(const LinkRecord& link, float scroll_pos) {
  float row = float(int64_t(link.bottom) - kUnderlineOffset) - scroll_pos;
  // Truncation toward zero maps (-1, 0) to row 0, which is on screen.
  if (!(row > -1.0f && row < float(kScreenHeight))) return;
  fill_row_span(link.x_start, link.x_end, int64_t(row), document.link_colour, screen_canvas());
}

void draw_frame(ViewerLevel& level, FrameReport& report) {
  ReaderState& state = reader_state;
  report.drew = true;
  copy_visible_rows(level);
  // link_count is read again for every link: a followed link reloads the page.
  for (int32_t i = 0; i < document.link_count; ++i) {
    const LinkRecord& link = document.links[i];
    if (inside_span(link) && below_top(link, level.scroll_pos) && above_bottom(link, level.scroll_pos)) {
      underline(link, level.scroll_pos);
      if (report.underline < 0) report.underline = i;
      if (state.left_click == 1) follow_link(i);
      level.underline_shown = 1;
    }
  }
  display.present(screen_buffer);
  state.redraw_frames -= 1;
}

}  // namespace

void enter_level(ViewerLevel& level, const char* name) {
  ReaderState& state = reader_state;
  copy_page_name(state.current_page, name);
  level = ViewerLevel{};
  level.wheel_seen = state.wheel_steps;
  state.redraw_frames = 1;
  load_current_page();
  level.seen_mouse_x = state.mouse_x;
  level.seen_mouse_y = state.mouse_y;
}

bool run_frame(ViewerLevel& level) {
  ReaderState& state = reader_state;
  if (frame_hooks.begin != nullptr) frame_hooks.begin();
  FrameReport report;
  pump_one_message(report);
  apply_scroll_keys(level);
  apply_wheel(level);
  level.scroll_pos += level.velocity;
  if (drawn_page_shown && (state.last_key == kKeyF1 || (state.last_key == kKeyS && state.ctrl_down == 1))) {
    state.last_key = 0;
  }
  handle_command_keys(is_help_page() ? kKeyF1 : 0);
  count_down_frames(level);
  if (state.right_click != 0) state.exit_request = 1;
  clamp_scroll(level);
  hover_pre_test(level);
  if (erase_test(level) || state.redraw_frames > 0) draw_frame(level, report);
  if (frame_hooks.end != nullptr) frame_hooks.end(level, report);
  return state.exit_request != 0;
}

void set_frame_hooks(const FrameHooks& hooks) { frame_hooks = hooks; }

void leave_level() {
  ReaderState& state = reader_state;
  document.release_page();
  if (state.exit_request != kExitQuit && state.exit_request != kExitRestart) state.exit_request = 0;
  state.left_click = 0;
  state.right_click = 0;
}

void set_between_frames(BetweenFrames hook) { between_frames = std::move(hook); }

namespace {

void run_level(ViewerLevel& level) {
  if (reader_state.exit_request != 0) return;
  while (!run_frame(level)) {
    if (!between_frames) continue;
    between_frames(level);
    if (reader_state.exit_request != 0) return;
  }
}

}  // namespace

void view_page(const char* name) {
  ViewerLevel level;
  enter_level(level, name);
  run_level(level);
  leave_level();
}

void view_drawn_page() {
  ReaderState& state = reader_state;
  state.current_page[0] = '\0';
  ViewerLevel level;
  level.wheel_seen = state.wheel_steps;
  level.seen_mouse_x = state.mouse_x;
  level.seen_mouse_y = state.mouse_y;
  state.redraw_frames = 1;
  drawn_page_shown = true;
  run_level(level);
  drawn_page_shown = false;
  leave_level();
}

void follow_link(int32_t index) {
  ReaderState& state = reader_state;
  if (state.history.depth >= kHistoryDepth) {
    state.left_click = 0;
    return;
  }
  // A target longer than a page name is cut to 19 characters here.
  char target[kPageNameSize];
  copy_page_name(target, document.links[index].target);
  run_nested_level(target);
}

void open_help() {
  if (is_help_page() || reader_state.history.depth >= kHistoryDepth) return;
  if (!exit_on_failure(page_archive.has_entry(kHelpPage))) return;
  run_nested_level(kHelpPage);
}
