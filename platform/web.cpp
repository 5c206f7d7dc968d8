// The browser backend: one canvas of the picture's size shows the visible
// window, which the page scales; input comes from the page's events, presents
// wait for the browser's next frame, and an idle peek waits for input while
// the browser runs (the program's stack set aside with ASYNCIFY). The page
// (read/index.html) gives the DOM side: Module.tavroPresent, tavroBox,
// tavroFullscreen, tavroCanvasRect.
#include "platform/web.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/handle_pool.h"
#include "platform/note_picture.h"
#include "platform/picture_fit.h"
#include "platform/web_keys.h"

using namespace platform_internal;

// clang-format off
EM_JS(void, web_put_picture, (const void* rgba, int width, int height), {
  Module.tavroPresent(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
EM_JS(void, web_show_box, (const char* caption, const char* text), {
  Module.tavroBox(UTF8ToString(caption), UTF8ToString(text));
});
EM_JS(void, web_fullscreen, (int on), { Module.tavroFullscreen(on != 0); });
// The canvas's size on the page, in CSS pixels, as width * 65536 + height.
EM_JS(int, web_canvas_size, (), {
  var rect = Module.tavroCanvasRect();
  return (Math.round(rect.width) & 0xFFFF) * 65536 + (Math.round(rect.height) & 0xFFFF);
});
EM_JS(int, web_screen_width, (), { return screen.width | 0; });
EM_JS(int, web_screen_height, (), { return screen.height | 0; });
EM_ASYNC_JS(void, web_wait_frame, (), {
  await new Promise(function(done) { requestAnimationFrame(function() { done(); }); });
});
// Until input arrives (Module.tavroWake) or `milliseconds` pass.
EM_ASYNC_JS(void, web_wait_input, (int milliseconds), {
  // The reader is idle: the input given so far is taken, and what it started has ended.
  if (Module.tavroOnIdle) Module.tavroOnIdle();
  await new Promise(function(done) {
    var timer = setTimeout(function() { Module.tavroWake = null; done(); }, milliseconds);
    Module.tavroWake = function() { clearTimeout(timer); Module.tavroWake = null; done(); };
  });
});
// Input has come: counted, for the page's tests to tell it was taken.
EM_JS(void, web_wake, (), {
  Module.tavroInputs = (Module.tavroInputs || 0) + 1;
  if (Module.tavroWake) Module.tavroWake();
});
// clang-format on

namespace {

constexpr double kIdleWaitMilliseconds = 100;
// After the last input or new picture, a picture presented again unchanged
// still keeps the pace for this long; later it neither draws nor waits, and
// the next peek waits for input instead.
constexpr double kKeepPaceMilliseconds = 500;
// Between a note and the edges of the picture, in note-font pixels.
constexpr int kNoteMargin = 4;

struct WebWindow {
  WindowProcedure procedure = nullptr;
  uint32_t style = 0;
  int width = 0, height = 0;
  bool visible = false;
  RendererHandle renderer = 0;
};

struct WebRenderer {
  WindowHandle window = 0;
  TextureHandle last_texture = 0;
};

struct WebTexture {
  RendererHandle renderer = 0;
  int width = 0, height = 0;
  std::vector<Pixel> pixels;
  bool locked = false;
  // Written since the canvas last showed it: a picture drawn again unchanged
  // is neither converted nor handed to the page again.
  bool changed = true;
};

struct Note {
  WindowHandle window = 0;
  std::string text;
  double end = 0;
};

struct State {
  HandlePool<WebWindow, 16> windows;
  HandlePool<WebRenderer, 16> renderers;
  HandlePool<WebTexture, 32> textures;
  std::vector<uint32_t> rgba;
  WindowHandle shown = 0;  // the visible window the canvas shows
  Note note;
  std::string mark;
  bool wake_set = false;  // the end wake_message_wait_after set for the waits, if any
  double wake_at = 0;
  bool presented = false;  // since the last peek
  double last_activity = 0;
  WindowHandle canvas_window = 0;    // whose texture the canvas shows
  TextureHandle canvas_texture = 0;  // and which
  bool pacing = true;
  bool events = false;
  bool script_input = false;
  int pointer_x = -1, pointer_y = -1;
};

State& state() {
  static State s;
  return s;
}

void post_to_shown(MessageCode code, WParam wparam, LParam lparam) {
  State& s = state();
  if (s.script_input || s.shown == 0) return;
  queue_push(Message{s.shown, code, wparam, lparam});
  s.last_activity = emscripten_get_now();
  web_wake();
}

// Whether `bytes` bytes at `a` and `b` are equal, 32 at a time with one
// branch: the C library's comparison goes a byte at a time, and every frame
// that draws again compares a whole picture.
bool same_bytes(const uint8_t* a, const uint8_t* b, size_t bytes) {
  size_t at = 0;
  for (; at + 32 <= bytes; at += 32) {
    uint64_t x[4], y[4];
    std::memcpy(x, a + at, 32);
    std::memcpy(y, b + at, 32);
    if (((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2]) | (x[3] ^ y[3])) != 0) return false;
  }
  for (; at < bytes; ++at) {
    if (a[at] != b[at]) return false;
  }
  return true;
}

uint32_t rgba_of(Pixel pixel) {
  return 0xFF000000u | ((pixel & 0xFFu) << 16) | (pixel & 0xFF00u) | ((pixel >> 16) & 0xFFu);
}

// A note's picture over the canvas's pixels at (left, top), cut to the texture.
void place_over(const NotePicture& note, const WebTexture& t, int left, int top) {
  State& s = state();
  for (int row = 0; row < note.height && top + row < t.height; ++row) {
    for (int column = 0; column < note.width && left + column < t.width; ++column) {
      if (left + column < 0) continue;
      s.rgba[size_t(top + row) * size_t(t.width) + size_t(left + column)] =
          rgba_of(note.pixels[size_t(row) * size_t(note.width) + size_t(column)]);
    }
  }
}

// The texture as the canvas shows it, the note over its bottom-left corner
// with font pixels twice the picture's and the mark over its top-right one at
// the picture's own, as the desktop draws them at scale 1.
void draw_to_canvas(WindowHandle window, const WebTexture& t) {
  State& s = state();
  s.rgba.resize(t.pixels.size());
  std::transform(t.pixels.begin(), t.pixels.end(), s.rgba.begin(), rgba_of);
  if (!s.mark.empty()) {
    NotePicture mark = draw_note(s.mark, 1, note_columns(t.width - 2 * kNoteMargin, 1), kMarkMaxLines);
    place_over(mark, t, std::max(0, t.width - kNoteMargin - mark.width), kNoteMargin);
  }
  if (s.note.window == window && !s.note.text.empty()) {
    constexpr int scale = 2;
    NotePicture note = draw_note(s.note.text, scale, note_columns(t.width - 2 * kNoteMargin * scale, scale));
    const int margin = kNoteMargin * scale;
    place_over(note, t, margin, std::max(0, t.height - margin - note.height));
  }
  web_put_picture(s.rgba.data(), t.width, t.height);
}

void repaint(WindowHandle window) {
  State& s = state();
  WebWindow* w = s.windows.get(window);
  if (w == nullptr || !w->visible) return;
  WebRenderer* r = s.renderers.get(w->renderer);
  if (r == nullptr) return;
  WebTexture* t = s.textures.get(r->last_texture);
  if (t != nullptr && !t->locked) draw_to_canvas(window, *t);
}

void end_note_when_due() {
  State& s = state();
  if (s.note.window == 0 || emscripten_get_now() < s.note.end) return;
  WindowHandle window = s.note.window;
  s.note = Note{};
  repaint(window);
}

// A position on the canvas in CSS pixels to picture pixels.
LParam picture_position(long x, long y) {
  State& s = state();
  int width = 0, height = 0;
  WebWindow* w = s.windows.get(s.shown);
  if (w != nullptr) {
    WebRenderer* r = s.renderers.get(w->renderer);
    WebTexture* t = r == nullptr ? nullptr : s.textures.get(r->last_texture);
    if (t != nullptr) {
      width = t->width;
      height = t->height;
    }
  }
  const int size = web_canvas_size();
  const int shown_width = size >> 16, shown_height = size & 0xFFFF;
  if (width > 0 && shown_width > 0 && shown_height > 0) {
    x = long(std::floor(double(x) * width / shown_width));
    y = long(std::floor(double(y) * height / shown_height));
  }
  s.pointer_x = int(x);
  s.pointer_y = int(y);
  return pack_position(int(x), int(y));
}

EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* event, void*) {
  const VirtualKey key = virtual_key_from_code(event->code, event->key);
  if (key == 0) return EM_FALSE;
  post_to_shown(type == EMSCRIPTEN_EVENT_KEYDOWN ? kMessageKeyDown : kMessageKeyUp, WParam(key),
                type == EMSCRIPTEN_EVENT_KEYDOWN ? LParam(event->repeat ? 0x40000001 : 1) : LParam(0xC0000001u));
  return reader_takes_key(key, event->ctrlKey != 0, event->altKey != 0) ? EM_TRUE : EM_FALSE;
}

EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* event, void*) {
  State& s = state();
  const int last_x = s.pointer_x, last_y = s.pointer_y;
  const LParam position = picture_position(event->targetX, event->targetY);
  if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
    post_to_shown(kMessageMouseMove, 0, position);
    return EM_FALSE;
  }
  if (event->button != 0 && event->button != 2) return EM_FALSE;
  // A button's release says where the pointer is, as a move before it would.
  if (s.pointer_x != last_x || s.pointer_y != last_y) post_to_shown(kMessageMouseMove, 0, position);
  post_to_shown(event->button == 0 ? kMessageLeftButtonUp : kMessageRightButtonUp, 0, position);
  return EM_TRUE;
}

EM_BOOL on_wheel(int, const EmscriptenWheelEvent* event, void*) {
  // A notch is 120 pixels, as wheel messages count it; lines and pages as a browser scrolls them.
  double pixels = event->deltaY;
  if (event->deltaMode == DOM_DELTA_LINE) pixels *= 40;
  if (event->deltaMode == DOM_DELTA_PAGE) pixels *= 120;
  const int delta = int(std::clamp(std::lround(-pixels), -32768l, 32767l));
  if (delta != 0) post_to_shown(kMessageMouseWheel, pack_wheel_delta(delta), 0);
  return EM_TRUE;
}

EM_BOOL on_focus(int type, const EmscriptenFocusEvent*, void*) {
  post_to_shown(kMessageActivateApp, type == EMSCRIPTEN_EVENT_FOCUS ? 1 : 0, 0);
  return EM_FALSE;
}

void listen_once() {
  State& s = state();
  if (s.events) return;
  s.events = true;
  const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  emscripten_set_keydown_callback(window, nullptr, EM_FALSE, on_key);
  emscripten_set_keyup_callback(window, nullptr, EM_FALSE, on_key);
  emscripten_set_mousemove_callback("#tavro-canvas", nullptr, EM_FALSE, on_mouse);
  emscripten_set_mouseup_callback("#tavro-canvas", nullptr, EM_FALSE, on_mouse);
  emscripten_set_wheel_callback("#tavro-canvas", nullptr, EM_FALSE, on_wheel);
  emscripten_set_focus_callback(window, nullptr, EM_FALSE, on_focus);
  emscripten_set_blur_callback(window, nullptr, EM_FALSE, on_focus);
}

}  // namespace

namespace platform_internal {
WindowProcedure procedure_of(WindowHandle window) {
  WebWindow* w = state().windows.get(window);
  return w == nullptr ? nullptr : w->procedure;
}
}  // namespace platform_internal

bool show_message_box(const char* caption, const char* text) {
  web_show_box(caption, text);
  return true;
}

WindowHandle create_window(const char* class_name, const char*, uint32_t style, int, int, int width, int height,
                           InstanceHandle) {
  const RegisteredClass* window_class = find_window_class(class_name);
  if (window_class == nullptr) return 0;
  listen_once();
  WebWindow w;
  w.procedure = window_class->procedure;
  w.style = style;
  w.width = width;
  w.height = height;
  return state().windows.add(w);
}

bool destroy_window(WindowHandle window) {
  State& s = state();
  WebWindow* w = s.windows.get(window);
  if (w == nullptr) return false;
  w->visible = false;
  w->procedure(window, kMessageDestroy, 0, 0);
  w = s.windows.get(window);
  if (w == nullptr) return true;
  destroy_renderer(w->renderer);
  s.windows.remove(window);
  if (s.shown == window) s.shown = 0;
  queue_forget_window(window);
  return true;
}

bool window_exists(WindowHandle window) { return state().windows.get(window) != nullptr; }

bool show_window(WindowHandle window, bool visible) {
  State& s = state();
  WebWindow* w = s.windows.get(window);
  if (w == nullptr) return false;
  const bool was = w->visible;
  w->visible = visible;
  if (visible) s.shown = window;
  if (!visible && s.shown == window) s.shown = 0;
  return was;
}

// The page has no frame: a window's client is all of it.
bool get_client_size(WindowHandle window, int& width, int& height) {
  WebWindow* w = state().windows.get(window);
  if (w == nullptr) return false;
  width = w->width;
  height = w->height;
  return true;
}

void get_screen_size(int& width, int& height) {
  width = web_screen_width();
  height = web_screen_height();
}

bool set_window_fullscreen(WindowHandle window, bool fullscreen) {
  if (state().windows.get(window) == nullptr) return false;
  web_fullscreen(fullscreen ? 1 : 0);
  return true;
}

bool peek_message(Message& message) {
  State& s = state();
  end_note_when_due();
  if (queue_pop(message)) return true;
  if (s.pacing && !s.presented && !s.script_input) {
    double wait = kIdleWaitMilliseconds;
    if (s.note.window != 0) wait = std::clamp(s.note.end - emscripten_get_now(), 0.0, wait);
    if (s.wake_set) wait = std::clamp(s.wake_at - emscripten_get_now(), 0.0, wait);
    web_wait_input(int(std::ceil(wait)));
    end_note_when_due();
  }
  if (s.wake_set && emscripten_get_now() >= s.wake_at) s.wake_set = false;
  s.presented = false;
  return queue_pop(message);
}

void wake_message_wait() { web_wake(); }

void wake_message_wait_after(int milliseconds) {
  State& s = state();
  s.wake_set = true;
  s.wake_at = emscripten_get_now() + std::max(0, milliseconds);
}

void begin_display_switch() {}
void end_display_switch(WindowHandle) {}

RendererHandle create_renderer(WindowHandle window) {
  State& s = state();
  WebWindow* w = s.windows.get(window);
  if (w == nullptr || w->renderer != 0) return 0;
  const RendererHandle handle = s.renderers.add(WebRenderer{window, 0});
  w->renderer = handle;
  return handle;
}

void destroy_renderer(RendererHandle renderer) {
  State& s = state();
  WebRenderer* r = s.renderers.get(renderer);
  if (r == nullptr) return;
  std::vector<uint32_t> doomed;
  s.textures.for_each([&](uint32_t handle, WebTexture& t) {
    if (t.renderer == renderer) doomed.push_back(handle);
  });
  for (uint32_t handle : doomed) s.textures.remove(handle);
  if (WebWindow* w = s.windows.get(r->window)) w->renderer = 0;
  s.renderers.remove(renderer);
}

bool set_picture_size(RendererHandle renderer, int width, int height, int bits_per_pixel) {
  return state().renderers.get(renderer) != nullptr && width > 0 && height > 0 && bits_per_pixel == 32;
}

TextureHandle create_picture_texture(RendererHandle renderer, int width, int height) {
  if (state().renderers.get(renderer) == nullptr || width <= 0 || height <= 0) return 0;
  WebTexture t;
  t.renderer = renderer;
  t.width = width;
  t.height = height;
  t.pixels.assign(size_t(width) * size_t(height), 0);
  return state().textures.add(std::move(t));
}

void destroy_texture(TextureHandle texture) { state().textures.remove(texture); }

bool lock_texture(TextureHandle texture, Pixel*& pixels, int& pitch) {
  WebTexture* t = state().textures.get(texture);
  if (t == nullptr || t->locked) return false;
  t->locked = true;
  t->changed = true;  // the caller may write anything
  pixels = t->pixels.data();
  pitch = t->width * 4;
  return true;
}

void unlock_texture(TextureHandle texture) {
  if (WebTexture* t = state().textures.get(texture)) t->locked = false;
}

bool update_texture(TextureHandle texture, const Pixel* picture, int pitch) {
  WebTexture* t = state().textures.get(texture);
  if (t == nullptr || t->locked || picture == nullptr) return false;
  const size_t row_bytes = size_t(t->width) * 4;
  for (int row = 0; row < t->height; ++row) {
    const auto* source = reinterpret_cast<const uint8_t*>(picture) + int64_t(row) * pitch;
    auto* target = reinterpret_cast<uint8_t*>(&t->pixels[size_t(row) * size_t(t->width)]);
    if (same_bytes(target, source, row_bytes)) continue;
    std::memcpy(target, source, row_bytes);
    t->changed = true;
  }
  return true;
}

bool present_texture(RendererHandle renderer, TextureHandle texture, PictureLayout) {
  State& s = state();
  WebRenderer* r = s.renderers.get(renderer);
  WebTexture* t = s.textures.get(texture);
  if (r == nullptr || t == nullptr || t->renderer != renderer || t->locked || !window_exists(r->window)) return false;
  r->last_texture = texture;
  WebWindow* w = s.windows.get(r->window);
  if (w->visible && s.canvas_window == r->window && s.canvas_texture == texture && !t->changed) {
    if (emscripten_get_now() - s.last_activity < kKeepPaceMilliseconds) {
      s.presented = true;
      if (s.pacing) web_wait_frame();
    }
    return true;
  }
  if (w->visible) {
    draw_to_canvas(r->window, *t);
    s.canvas_window = r->window;
    s.canvas_texture = texture;
    t->changed = false;
  }
  s.presented = true;
  s.last_activity = emscripten_get_now();
  if (s.pacing) web_wait_frame();
  return true;
}

void show_note(WindowHandle window, const char* text, int milliseconds) {
  State& s = state();
  if (s.windows.get(window) == nullptr || text == nullptr) return;
  s.note.window = window;
  s.note.text = text;
  s.note.end = emscripten_get_now() + std::max(0, milliseconds);
  repaint(window);
}

void show_mark(const char* text) {
  State& s = state();
  const std::string mark = text == nullptr ? std::string() : std::string(text);
  if (mark == s.mark) return;
  s.mark = mark;
  repaint(s.shown);
}

void set_present_pacing(bool on) { state().pacing = on; }

namespace web {

void take_script_input(bool on) { state().script_input = on; }

void queue_script_message(const Message& message) {
  Message queued = message;
  if (queued.window == 0) queued.window = state().shown;
  queue_push(queued);
}

}  // namespace web
