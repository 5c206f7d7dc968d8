// The headless backend: windows as records, messages from a script, presents
// recorded. Never waits.
#include "platform/headless.h"

#include <xxhash.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/backend.h"
#include "platform/handle_pool.h"

using namespace platform_internal;

namespace {

// The outer rectangle is stored; the client area is worked out from it by client_of when asked
// for. The renderer field is a back link that create_renderer sets and destroy_renderer clears, 0
// when there is none.
struct HeadlessWindow {
  std::string title;
  std::string class_name;
  WindowProcedure procedure = nullptr;
  uint32_t style = 0;
  int x = 0, y = 0, width = 0, height = 0;
  int normal_x = 0, normal_y = 0, normal_width = 0, normal_height = 0;  // before full screen
  bool visible = false;
  bool fullscreen = false;
  RendererHandle renderer = 0;
  std::vector<Pixel> icon;
};

struct HeadlessRenderer {
  WindowHandle window = 0;
  TextureHandle last_texture = 0;  // drawn again under and after a note
  PictureLayout last_layout = PictureLayout::top_left;
};

// Rows in storage lie pitch_words apart, which is width plus any padding, so row r starts at r *
// pitch_words. While locked is set, a second lock, an update and a present are all refused.
struct HeadlessTexture {
  RendererHandle renderer = 0;
  int width = 0, height = 0;
  int pitch_words = 0;
  std::vector<Pixel> storage;
  bool locked = false;
};

// Either a wait, which uses only frames, or a message, which uses only message.
struct ScriptStep {
  bool wait = false;
  int frames = 0;
  Message message;
};

// A one-shot failure: skip calls are let through first, then one fails and the entry disarms
// itself.
struct Failure {
  bool armed = false;
  int skip = 0;
};

// Relies on present being the last enumerator of Step; a step added after it would index past the
// end of the failures array.
constexpr int kStepCount = int(headless::Step::present) + 1;

struct State {
  // A full pool hands out handle 0, so a 17th live window is refused like any other failed
  // creation.
  HandlePool<HeadlessWindow, 16> windows;
  HandlePool<HeadlessRenderer, 16> renderers;
  HandlePool<HeadlessTexture, 32> textures;
  int screen_width = 1024, screen_height = 768;
  int frame_left = 4, frame_top = 24, frame_right = 4, frame_bottom = 4;
  int texture_padding_words = 0;
  std::deque<ScriptStep> script;
  // Calls of peek_message in a row that found the queue and the script both empty. Any delivered
  // message sets it back to 0.
  int64_t dry_peeks = 0;
  int64_t dry_peek_limit = 100000;
  std::vector<headless::PresentRecord> presents;
  std::vector<headless::NoteRecord> notes;
  WindowHandle note_window = 0;  // the note on screen, if any
  std::string note_text;
  std::string mark;
  int last_wake_after = -1;
  // A ring of the latest pictures: present i sits in slot i % kKeptFrames. Its vectors are reused,
  // not freed, between presents.
  std::array<std::vector<Pixel>, headless::kKeptFrames> kept;
  headless::Keeping keeping = headless::Keeping::pixels;
  // One entry per show call, so a window can appear several times, and hidden or destroyed windows
  // stay listed. Readers must check each handle.
  std::vector<WindowHandle> shown;
  int windows_created = 0;
  bool activation_on_show = false;
  std::array<Failure, kStepCount> failures{};
};

State& state() {
  static State s;
  return s;
}

// Apart from the state: the program's threads wake the wait.
std::atomic<int64_t> wake_count{0};

// With skip 2, two calls return false, the third returns true and disarms the step. Callers test
// it last in their conditions, so a call refused for a bad handle does not use up the count.
bool should_fail(headless::Step step) {
  Failure& f = state().failures[size_t(step)];
  if (!f.armed) return false;
  if (f.skip > 0) {
    --f.skip;
    return false;
  }
  f.armed = false;
  return true;
}

bool is_popup(uint32_t style) { return (style & kStylePopup) != 0; }

// Popups and full-screen windows have no frame. With the default frame an outer 648 x 508 gives a
// client area of 640 x 480 (4 + 4 off the width, 24 + 4 off the height).
void client_of(const HeadlessWindow& w, int& width, int& height) {
  width = w.width;
  height = w.height;
  if (!is_popup(w.style) && !w.fullscreen) {
    width -= state().frame_left + state().frame_right;
    height -= state().frame_top + state().frame_bottom;
  }
  // A window smaller than its frame has an empty client area, not a negative one.
  if (width < 0) width = 0;
  if (height < 0) height = 0;
}

// Walks the show history backwards, so the latest shown window that is still live and visible
// wins. Gives 0 when no window is live.
WindowHandle delivery_window() {
  State& s = state();
  for (auto it = s.shown.rbegin(); it != s.shown.rend(); ++it) {
    HeadlessWindow* w = s.windows.get(*it);
    if (w != nullptr && w->visible) return *it;
  }
  WindowHandle first = 0;
  // The pool is walked in slot order, so this is the live window in the lowest slot, which need
  // not be the oldest.
  s.windows.for_each([&](uint32_t handle, HeadlessWindow&) {
    if (first == 0) first = handle;
  });
  return first;
}

void destroy_textures_of(RendererHandle renderer) {
  // Handles are gathered first and removed afterwards, so the pool does not change during its own
  // walk.
  std::vector<uint32_t> doomed;
  state().textures.for_each([&](uint32_t handle, HeadlessTexture& t) {
    if (t.renderer == renderer) doomed.push_back(handle);
  });
  for (uint32_t handle : doomed) state().textures.remove(handle);
}

// Null for a dead texture and also for one made by another renderer, so a renderer can only
// present its own.
HeadlessTexture* texture_of(RendererHandle renderer, TextureHandle texture) {
  HeadlessTexture* t = state().textures.get(texture);
  if (t == nullptr || t->renderer != renderer) return nullptr;
  return t;
}

}  // namespace

namespace platform_internal {
WindowProcedure procedure_of(WindowHandle window) {
  HeadlessWindow* w = state().windows.get(window);
  return w == nullptr ? nullptr : w->procedure;
}
}  // namespace platform_internal

// False tells the caller that no box was shown, so the text goes to standard error.
bool show_message_box(const char*, const char*) { return false; }

// The window starts hidden and its procedure gets no message here. An unknown class, an injected
// failure or a full pool gives 0, and only a window really added is counted.
WindowHandle create_window(const char* class_name, const char* title, uint32_t style, int x, int y,
                           int width, int height, InstanceHandle) {
  const RegisteredClass* window_class = find_window_class(class_name);
  if (window_class == nullptr || should_fail(headless::Step::create_window)) return 0;
  HeadlessWindow w;
  w.title = title != nullptr ? title : "";
  w.class_name = class_name;
  w.procedure = window_class->procedure;
  w.style = style;
  w.x = x;
  w.y = y;
  w.width = width;
  w.height = height;
  // The icon is copied, so the window keeps it after the classes are forgotten.
  if (window_class->has_icon) w.icon.assign(window_class->icon, window_class->icon + kIconSize * kIconSize);
  WindowHandle handle = state().windows.add(w);
  if (handle != 0) ++state().windows_created;
  return handle;
}

bool destroy_window(WindowHandle window) {
  HeadlessWindow* w = state().windows.get(window);
  if (w == nullptr) return false;
  // Hidden before the procedure runs, so that script messages without a window are no longer
  // steered here by the show history. The handle is still live during the call, so the procedure
  // can query its window.
  w->visible = false;
  WindowProcedure procedure = w->procedure;
  procedure(window, kMessageDestroy, 0, 0);
  w = state().windows.get(window);  // the procedure may have destroyed it already
  if (w == nullptr) return true;
  // Must come before the window is removed: the renderer and its textures are reached through this
  // record and would otherwise keep their pool slots.
  destroy_renderer(w->renderer);
  state().windows.remove(window);
  // Done last, so that messages the procedure queued for this window while being destroyed go too.
  queue_forget_window(window);
  return true;
}

bool window_exists(WindowHandle window) { return state().windows.get(window) != nullptr; }

// Returns the visibility from before the call. Showing a window that is already visible still adds
// to the history and so makes it the delivery window, but sends no activation message.
bool show_window(WindowHandle window, bool visible) {
  HeadlessWindow* w = state().windows.get(window);
  if (w == nullptr) return false;
  bool was = w->visible;
  w->visible = visible;
  if (visible) state().shown.push_back(window);
  if (state().activation_on_show && was != visible) {
    w->procedure(window, kMessageActivateApp, visible ? 1 : 0, 0);
  }
  return was;
}

bool get_client_size(WindowHandle window, int& width, int& height) {
  HeadlessWindow* w = state().windows.get(window);
  if (w == nullptr) return false;
  client_of(*w, width, height);
  return true;
}

void get_screen_size(int& width, int& height) {
  width = state().screen_width;
  height = state().screen_height;
}

bool set_window_fullscreen(WindowHandle window, bool fullscreen) {
  HeadlessWindow* w = state().windows.get(window);
  if (w == nullptr || should_fail(headless::Step::set_fullscreen)) return false;
  // Without this return, a second switch to full screen would save the screen's rectangle as the
  // normal one, and the window could not get its old size back.
  if (fullscreen == w->fullscreen) return true;
  if (fullscreen) {
    w->normal_x = w->x;
    w->normal_y = w->y;
    w->normal_width = w->width;
    w->normal_height = w->height;
    w->x = 0;
    w->y = 0;
    w->width = state().screen_width;
    w->height = state().screen_height;
  } else {
    w->x = w->normal_x;
    w->y = w->normal_y;
    w->width = w->normal_width;
    w->height = w->normal_height;
  }
  w->fullscreen = fullscreen;
  return true;
}

// Posted messages come before script steps. False means no message for this call, either because a
// wait step is running or because both sources are empty.
bool peek_message(Message& message) {
  State& s = state();
  if (queue_pop(message)) {
    s.dry_peeks = 0;
    return true;
  }
  while (!s.script.empty()) {
    ScriptStep& step = s.script.front();
    if (step.wait) {
      // A wait of no frames is dropped without costing a call, and the loop goes on to the next
      // step.
      if (step.frames <= 0) {
        s.script.pop_front();
        continue;
      }
      // A wait of 2 makes two calls return false; the second also removes the step, so the third
      // call reaches whatever follows.
      if (--step.frames == 0) s.script.pop_front();
      return false;
    }
    // Copied before pop_front, which destroys the step that the reference points to.
    message = step.message;
    s.script.pop_front();
    // Resolved now and not when the step was queued, so a script can be written before its window
    // exists.
    if (message.window == 0) message.window = delivery_window();
    s.dry_peeks = 0;
    return true;
  }
  // With a limit of 100000, the call after 100000 dry ones in a row ends the process.
  if (++s.dry_peeks > s.dry_peek_limit) {
    std::fprintf(stderr, "headless: the message script ran out and nothing ended the loop\n");
    std::abort();
  }
  return false;
}

void begin_display_switch() {}
void end_display_switch(WindowHandle) {}

// One renderer per window: a second request gives 0 until the first is destroyed. If the pool is
// full, the link stays 0 and a later call may try again.
RendererHandle create_renderer(WindowHandle window) {
  HeadlessWindow* w = state().windows.get(window);
  if (w == nullptr || w->renderer != 0 || should_fail(headless::Step::create_renderer)) return 0;
  RendererHandle handle = state().renderers.add(HeadlessRenderer{window});
  w->renderer = handle;
  return handle;
}

// Takes its textures with it and clears the window's link, so the window can get a new renderer.
// Handle 0 does nothing, which destroy_window relies on for windows without one.
void destroy_renderer(RendererHandle renderer) {
  HeadlessRenderer* r = state().renderers.get(renderer);
  if (r == nullptr) return;
  destroy_textures_of(renderer);
  if (HeadlessWindow* w = state().windows.get(r->window)) w->renderer = 0;
  state().renderers.remove(renderer);
}

// Only checks its arguments; the size is not stored, and textures bring their own.
bool set_picture_size(RendererHandle renderer, int width, int height, int bits_per_pixel) {
  if (state().renderers.get(renderer) == nullptr || should_fail(headless::Step::set_picture_size)) return false;
  return width > 0 && height > 0 && bits_per_pixel == 32;
}

TextureHandle create_picture_texture(RendererHandle renderer, int width, int height) {
  if (state().renderers.get(renderer) == nullptr || width <= 0 || height <= 0 ||
      should_fail(headless::Step::create_texture)) {
    return 0;
  }
  HeadlessTexture t;
  t.renderer = renderer;
  t.width = width;
  t.height = height;
  // Counted in pixels: width 640 with padding 8 gives 648, which lock_texture reports as a pitch
  // of 2592 bytes.
  t.pitch_words = width + state().texture_padding_words;
  t.storage.assign(size_t(t.pitch_words) * size_t(height), 0);
  return state().textures.add(t);
}

void destroy_texture(TextureHandle texture) { state().textures.remove(texture); }

// The pointer leads straight into the texture's storage and ends with the texture. On failure,
// pixels and pitch are left untouched.
bool lock_texture(TextureHandle texture, Pixel*& pixels, int& pitch) {
  HeadlessTexture* t = state().textures.get(texture);
  if (t == nullptr || t->locked || should_fail(headless::Step::lock_texture)) return false;
  t->locked = true;
  pixels = t->storage.data();
  pitch = t->pitch_words * 4;
  return true;
}

void unlock_texture(TextureHandle texture) {
  if (HeadlessTexture* t = state().textures.get(texture)) t->locked = false;
}

bool update_texture(TextureHandle texture, const Pixel* picture, int pitch) {
  HeadlessTexture* t = state().textures.get(texture);
  if (t == nullptr || t->locked || picture == nullptr || should_fail(headless::Step::update_texture)) return false;
  // Placed after the checks, so that refusals and injected failures are the same in both keeping
  // modes.
  if (state().keeping == headless::Keeping::records) return true;
  for (int row = 0; row < t->height; ++row) {
    // The caller's pitch is in bytes and may differ from the texture's own, so rows are copied one
    // by one and the padding words are left alone.
    const Pixel* source = reinterpret_cast<const Pixel*>(reinterpret_cast<const uint8_t*>(picture) +
                                                         int64_t(row) * pitch);
    std::memcpy(&t->storage[size_t(row) * size_t(t->pitch_words)], source, size_t(t->width) * 4);
  }
  return true;
}

namespace {

void record_present(HeadlessRenderer& r, HeadlessTexture& t, PictureLayout layout) {
  State& s = state();
  // The note belongs to one window, while the mark goes into the record of every window.
  std::string note = s.note_window == r.window ? s.note_text : std::string();
  if (s.keeping == headless::Keeping::records) {
    s.presents.push_back({r.window, layout, t.width, t.height, 0, std::move(note), s.mark});
    return;
  }
  // Taken before the push, so it equals the index the new record will have. Present 70 goes into
  // slot 6 and overwrites present 6.
  int index = int(s.presents.size());
  std::vector<Pixel>& kept = s.kept[size_t(index % headless::kKeptFrames)];
  // Rows are packed without their padding, so the hash does not depend on the texture padding set.
  kept.resize(size_t(t.width) * size_t(t.height));
  for (int row = 0; row < t.height; ++row) {
    std::memcpy(&kept[size_t(row) * size_t(t.width)], &t.storage[size_t(row) * size_t(t.pitch_words)],
                size_t(t.width) * 4);
  }
  s.presents.push_back(
      {r.window, layout, t.width, t.height, headless::hash_pixels(kept.data(), int64_t(kept.size())), std::move(note),
       s.mark});
}

// The window's picture drawn again, as the window system would show it.
void repaint(WindowHandle window) {
  State& s = state();
  HeadlessWindow* w = s.windows.get(window);
  if (w == nullptr) return;
  HeadlessRenderer* r = s.renderers.get(w->renderer);
  if (r == nullptr) return;
  // The last texture may have been destroyed since it was presented; then there is nothing to draw
  // again. This path does not consult should_fail, so a repaint never uses up an injected present
  // failure.
  HeadlessTexture* t = texture_of(w->renderer, r->last_texture);
  if (t != nullptr && !t->locked) record_present(*r, *t, r->last_layout);
}

}  // namespace

bool present_texture(RendererHandle renderer, TextureHandle texture, PictureLayout layout) {
  State& s = state();
  HeadlessRenderer* r = s.renderers.get(renderer);
  HeadlessTexture* t = texture_of(renderer, texture);
  if (r == nullptr || t == nullptr || t->locked || !window_exists(r->window) ||
      should_fail(headless::Step::present)) {
    return false;
  }
  // Remembered only once nothing can fail, so a refused present leaves the earlier picture as the
  // one that repaint draws.
  r->last_texture = texture;
  r->last_layout = layout;
  record_present(*r, *t, layout);
  return true;
}

// The time is recorded but nothing counts it down; the note stays until end_note or a later note.
// There is a single note for all windows, so one shown on another window takes its place.
void show_note(WindowHandle window, const char* text, int milliseconds) {
  State& s = state();
  if (s.windows.get(window) == nullptr || text == nullptr) return;
  s.note_window = window;
  s.note_text = text;
  s.notes.push_back({window, text, milliseconds});
  repaint(window);
}

// Null counts as an empty mark and removes the one on screen. Setting the same mark again records
// no present.
void show_mark(const char* text) {
  State& s = state();
  const std::string mark = text == nullptr ? std::string() : std::string(text);
  if (mark == s.mark) return;
  s.mark = mark;
  std::vector<WindowHandle> shown;
  s.windows.for_each([&](uint32_t handle, HeadlessWindow& w) {
    if (w.visible) shown.push_back(handle);
  });
  for (WindowHandle window : shown) repaint(window);
}

void wake_message_wait() { wake_count.fetch_add(1); }

// No timer is started; a later call overwrites the value.
void wake_message_wait_after(int milliseconds) { state().last_wake_after = milliseconds; }

void set_present_pacing(bool) {}

namespace headless {

// Windows go without a destroy message to their procedures. Clearing the pools raises the
// generation of each used slot, so handles from before the reset stay dead. The kept pictures are
// not wiped, but with no presents recorded presented_pixels no longer reaches them.
void reset() {
  State& s = state();
  s.windows.clear();
  s.renderers.clear();
  s.textures.clear();
  s.screen_width = 1024;
  s.screen_height = 768;
  s.frame_left = 4;
  s.frame_top = 24;
  s.frame_right = 4;
  s.frame_bottom = 4;
  s.texture_padding_words = 0;
  s.script.clear();
  s.dry_peeks = 0;
  s.dry_peek_limit = 100000;
  s.presents.clear();
  s.keeping = headless::Keeping::pixels;
  s.notes.clear();
  s.note_window = 0;
  s.note_text.clear();
  s.mark.clear();
  s.last_wake_after = -1;
  wake_count = 0;
  s.shown.clear();
  s.windows_created = 0;
  s.activation_on_show = false;
  s.failures = {};
  forget_window_classes();
  queue_clear();
}

void set_screen_size(int width, int height) {
  state().screen_width = width;
  state().screen_height = height;
}

void set_frame_size(int left, int top, int right, int bottom) {
  State& s = state();
  s.frame_left = left;
  s.frame_top = top;
  s.frame_right = right;
  s.frame_bottom = bottom;
}

// Applies to textures created afterwards. Negative values become 0, since a row shorter than its
// width would make row copies overlap.
void set_texture_padding(int words) { state().texture_padding_words = words < 0 ? 0 : words; }

void queue_message(MessageCode code, WParam wparam, LParam lparam, WindowHandle window) {
  ScriptStep step;
  step.message = Message{window, code, wparam, lparam};
  state().script.push_back(step);
}

void queue_key_down(VirtualKey key) { queue_message(kMessageKeyDown, WParam(key), 1); }
void queue_key_up(VirtualKey key) { queue_message(kMessageKeyUp, WParam(key), LParam(0xC0000001u)); }
void queue_key_press(VirtualKey key) {
  queue_key_down(key);
  queue_key_up(key);
}
void queue_mouse_move(int x, int y) { queue_message(kMessageMouseMove, 0, pack_position(x, y)); }
// Two script steps, so the move and the release are delivered by separate calls of peek_message.
void queue_left_click(int x, int y) {
  queue_mouse_move(x, y);
  queue_message(kMessageLeftButtonUp, 0, pack_position(x, y));
}
void queue_right_click(int x, int y) {
  queue_mouse_move(x, y);
  queue_message(kMessageRightButtonUp, 0, pack_position(x, y));
}
void queue_wheel(int delta) { queue_message(kMessageMouseWheel, pack_wheel_delta(delta), 0); }
void queue_close() { queue_message(kMessageClose); }

void queue_wait(int frames) {
  ScriptStep step;
  step.wait = true;
  step.frames = frames;
  state().script.push_back(step);
}

// A wait counts as one step however many frames it has left.
int script_steps_left() { return int(state().script.size()); }
void set_dry_peek_limit(int64_t calls) { state().dry_peek_limit = calls; }

int present_count() { return int(state().presents.size()); }
// An index outside the recorded presents throws std::out_of_range.
const PresentRecord& present_record(int index) { return state().presents.at(size_t(index)); }

const std::vector<Pixel>& presented_pixels(int index) {
  static const std::vector<Pixel> none;
  // After 70 presents, indexes 6 to 69 have pixels and all others give the empty vector. A
  // returned reference shows a different picture once its slot is reused 64 presents later.
  if (index < 0 || index >= present_count() || index < present_count() - kKeptFrames) return none;
  return state().kept[size_t(index % kKeptFrames)];
}

uint64_t hash_pixels(const Pixel* pixels, int64_t count) {
  return XXH3_64bits(pixels, size_t(count) * sizeof(Pixel));
}

// Numbering starts again at 0, for the records and for the ring of kept pictures.
void clear_presents() { state().presents.clear(); }

void set_keeping(Keeping keeping) { state().keeping = keeping; }

const std::vector<NoteRecord>& notes() { return state().notes; }

std::string note_on_screen(WindowHandle window) {
  return state().note_window == window ? state().note_text : std::string();
}

void end_note() {
  State& s = state();
  WindowHandle window = s.note_window;
  if (window == 0) return;
  // Cleared before the repaint, so that the new record carries no note.
  s.note_window = 0;
  s.note_text.clear();
  repaint(window);
}

std::string mark_on_screen() { return state().mark; }

int64_t wakes() { return wake_count.load(); }

int last_wake_after() { return state().last_wake_after; }

// A copy taken now, which later changes to the window do not reach. A dead handle gives the
// defaults, with exists false.
WindowInfo window_info(WindowHandle window) {
  WindowInfo info;
  HeadlessWindow* w = state().windows.get(window);
  if (w == nullptr) return info;
  info.exists = true;
  info.visible = w->visible;
  info.fullscreen = w->fullscreen;
  info.title = w->title;
  info.class_name = w->class_name;
  info.style = w->style;
  info.x = w->x;
  info.y = w->y;
  info.width = w->width;
  info.height = w->height;
  client_of(*w, info.client_width, info.client_height);
  info.has_renderer = w->renderer != 0;
  info.icon = w->icon;
  return info;
}

int windows_created() { return state().windows_created; }
std::vector<WindowHandle> show_history() { return state().shown; }
void set_activation_on_show(bool on) { state().activation_on_show = on; }

// Each step holds one pending failure, so a second call for the same step replaces the first. Skip
// 0 fails the very next call.
void fail_step(Step step, int skip) { state().failures[size_t(step)] = Failure{true, skip}; }

}  // namespace headless
