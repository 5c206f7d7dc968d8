// The page viewer: one level shows one page of the Document, scrolls it with
// the keys and the wheel, underlines the link under the mouse, follows a
// clicked link into a nested level and comes back to the page it left.
//
// A level is a frame loop, not paced by a timer: speeds are pixels per frame.
// A frame pumps at most one window message and draws only when redraw_frames
// or the mouse asks for it; a drawing frame copies one block of 480 canvas
// rows into the ScreenBuffer, underlines the hovered links and presents it.
// Nothing is allocated per frame.
#pragma once

#include <cstdint>
#include <functional>

#include "base/canvas.h"
#include "platform/platform.h"

inline constexpr float kPageStep = 20.0f;  // added to the velocity per page key
inline constexpr int32_t kPageFrames = 22;
inline constexpr int32_t kWheelSpeed = 22;  // pixels a frame per wheel notch
inline constexpr int32_t kWheelFrames = 7;
inline constexpr int32_t kUnderlineOffset = 2;  // rows above a link's bottom

// The state of one viewer level; each nested level has its own.
struct ViewerLevel {
  float scroll_pos = 0.0f;
  float velocity = 0.0f;
  int32_t frames_left = 0;
  int32_t wheel_seen = 0;
  int32_t underline_shown = 0;
  int32_t seen_mouse_x = 0;
  int32_t seen_mouse_y = 0;
};

// Runs one viewer level on the named page and returns when it ends. The
// Document must hold no page on entry; it holds none on return. A level
// ends after the frame that asks it to, or once the call between two frames
// does (reader/reader_state.h's exit requests).
void view_page(const char* name);

// Runs one viewer level on the page the Document holds already, one the
// reader drew itself in place of a page of the issue (reader/error_page.h):
// the keys and the wheel scroll it as any page, and the keys that open or
// save a page of the issue (F1, Ctrl+S) do nothing. The Document holds no
// page on return.
void view_drawn_page();

// The parts of view_page, so a level can be run frame by frame:
// enter_level loads and renders the page and resets the level;
// run_frame runs one frame and returns true when the level is to end;
// leave_level releases the page and settles the exit request and the clicks.
void enter_level(ViewerLevel& level, const char* name);
bool run_frame(ViewerLevel& level);
void leave_level();

// What one frame did, beyond the level's state.
struct FrameReport {
  bool took_message = false;
  Message message;  // what the frame took off the queue
  bool drew = false;  // copied and presented
  int32_t underline = -1;  // the first link underlined, -1 for none
};
// Watchers of the frames: `begin` is called at the start of every frame,
// before it takes a message, and `end` at its end, before the frame reads
// exit_request to know whether its level ends. A frame that follows a link
// runs the nested level's frames in between, so it ends after them.
struct FrameHooks {
  void (*begin)() = nullptr;
  void (*end)(const ViewerLevel& level, const FrameReport& report) = nullptr;
};
void set_frame_hooks(const FrameHooks& hooks);  // both null: none

// Called by view_page after every frame that does not end its level; none
// unless set (empty: none). The live preview reloads the page there, never
// inside a frame, and may end the levels there (kExitRestart).
using BetweenFrames = std::function<void(ViewerLevel& level)>;
void set_between_frames(BetweenFrames hook);

// Loads current_page from the page archive and renders it: the one way every
// level brings a page on screen. The Document must hold no page.
void load_current_page();

// Follows link `index` of the page on show into a nested level, then brings
// the calling page back. At the history's full depth the click is used up and
// nothing else happens.
void follow_link(int32_t index);

// F1: opens "help.tvr" the way a followed link is opened, when the page archive
// holds it and the page shown is not the help page; otherwise nothing.
void open_help();

// Fills pixels x_start to x_end - 1 of one row of a 640-pixel-wide picture with
// one colour, cut to columns 0 to 639; a row outside the picture is left out.
void fill_row_span(int64_t x_start, int64_t x_end, int64_t row, Pixel colour, Canvas picture);

// Copies a page name into a 20-byte field, cut at 19 characters.
void copy_page_name(char* field, const char* name);
