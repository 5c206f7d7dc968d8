// The headless backend's controls, for tests. Windows exist only as records;
// messages come from a script the test writes; every present is recorded.
// Nothing waits and no box is ever shown (fatal errors go to standard error).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace headless {

// Forgets every class, window, renderer, texture, queued message, script step,
// recorded present, note and mark, wake, and injected failure; the screen is 1024 x 768 and frames
// are 4 pixels at the sides and bottom and 24 at the top.
void reset();

void set_screen_size(int width, int height);
void set_frame_size(int left, int top, int right, int bottom);
// Extra words at the end of every texture row, as a window system may add.
void set_texture_padding(int words);

// ---- The script: peek_message takes the posted messages first, then the
// script's steps in order. Window 0 means the window visible at delivery (the
// last shown), else the first live window.
void queue_message(MessageCode code, WParam wparam = 0, LParam lparam = 0, WindowHandle window = 0);
void queue_key_down(VirtualKey key);
void queue_key_up(VirtualKey key);
void queue_key_press(VirtualKey key);  // down then up
void queue_mouse_move(int x, int y);
void queue_left_click(int x, int y);   // move there, then the left-button release
void queue_right_click(int x, int y);
void queue_wheel(int delta);
void queue_close();
// The next `frames` calls of peek_message return no message.
void queue_wait(int frames);
// Script steps not yet delivered.
int script_steps_left();
// A script that has run dry and then meets this many calls of peek_message in a
// row ends the process with a message, so that a test cannot spin forever.
void set_dry_peek_limit(int64_t calls);

// ---- Recorded presents
struct PresentRecord {
  WindowHandle window = 0;
  PictureLayout layout = PictureLayout::top_left;
  int width = 0;  // the texture's size
  int height = 0;
  uint64_t hash = 0;  // of the texture's pixels (hash_pixels); 0 when presents keep records only
  std::string note;   // the note drawn over the picture, empty for none
  std::string mark;   // the mark drawn over it, empty for none
};
int present_count();
const PresentRecord& present_record(int index);
// Pixels of the last kKeptFrames presents (index >= present_count() - kKeptFrames).
inline constexpr int kKeptFrames = 64;
const std::vector<Pixel>& presented_pixels(int index);
// XXH3 over the pixel words.
uint64_t hash_pixels(const Pixel* pixels, int64_t count);
void clear_presents();

// What the backend keeps of each present: its pixels and their hash (the
// default after reset, for tests), or its record only (window, layout, size,
// note), for a replay, whose frames then cost what the reader's own work
// does. Keeping records only, textures are not filled by update_texture
// either, as nothing reads them: set it after reset, before any texture.
enum class Keeping { pixels, records };
void set_keeping(Keeping keeping);

// ---- Notes. A note is drawn over the window's picture at once (a present
// of the window's last texture is recorded with it), stays over every present
// of that window until end_note or a later note, and never changes a texture.
struct NoteRecord {
  WindowHandle window = 0;
  std::string text;
  int milliseconds = 0;
};
// Every note shown since reset, in order.
const std::vector<NoteRecord>& notes();
// The note on screen over the window now; empty for none.
std::string note_on_screen(WindowHandle window);
// The note's time is up: it goes, and the window's picture is recorded again without it.
void end_note();

// ---- The mark (show_mark): over every present from then on; each shown
// window's picture is recorded again with it at once.
std::string mark_on_screen();

// ---- Wakes: nothing waits here, so they are only counted, from any thread.
// How many times wake_message_wait was called since reset, and the time the
// last wake_message_wait_after gave (-1 for none).
int64_t wakes();
int last_wake_after();

// ---- Windows as the window system would show them
struct WindowInfo {
  bool exists = false;
  bool visible = false;
  bool fullscreen = false;
  std::string title;
  std::string class_name;
  uint32_t style = 0;
  int x = 0, y = 0, width = 0, height = 0;  // outer rectangle
  int client_width = 0, client_height = 0;
  bool has_renderer = false;
  std::vector<Pixel> icon;  // of its class
};
WindowInfo window_info(WindowHandle window);
int windows_created();  // including destroyed ones
// Windows made visible and hidden so far, in order.
std::vector<WindowHandle> show_history();

// Makes each show_window and hide send the shown or hidden window an
// activation message synchronously (1 on show, 0 on hide) even inside a display
// switch, as a careless window system would.
void set_activation_on_show(bool on);

// ---- Injected failures: the next call of that step fails once, after `skip`
// calls that succeed.
enum class Step {
  create_window,
  create_renderer,
  set_fullscreen,
  set_picture_size,
  create_texture,
  lock_texture,
  update_texture,
  present,
};
void fail_step(Step step, int skip = 0);

}  // namespace headless
