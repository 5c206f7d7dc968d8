// The SDL backend's records of its windows, renderers, textures and note, and
// what its files ask of each other. Not for use outside platform/.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/handle_pool.h"
#include "platform/picture_copy.h"
#include "platform/picture_fit.h"
#include "platform/platform.h"

namespace sdl_internal {

using Clock = std::chrono::steady_clock;

// Presents a second where the display's refresh cannot be waited for.
constexpr int kUnpacedRate = 60;

struct SdlWindow {
  SDL_Window* window = nullptr;
  WindowProcedure procedure = nullptr;
  uint32_t style = 0;
  bool fullscreen = false;  // wanted; applied while the window is shown
  RendererHandle renderer = 0;
  // How the last picture was placed, for mapping pointer positions back.
  PictureLayout layout = PictureLayout::top_left;
  int picture_width = 0;
  int picture_height = 0;
  bool drawn = false;  // presented since it was last shown
};

// A text drawn over a picture (platform/note_picture.h), made into a texture
// once for each text and scale.
struct OverlayTexture {
  SDL_Texture* texture = nullptr;
  uint64_t serial = 0;
  int scale = 0;
  int width = 0;
  int height = 0;
};

struct SdlRenderer {
  SDL_Renderer* renderer = nullptr;
  WindowHandle window = 0;
  bool vsync = false;
  int refresh_rate = kUnpacedRate;
  int output_width = 0;  // the output size last drawn at
  int output_height = 0;
  TextureHandle last_texture = 0;  // repainted when the window is uncovered
  PictureLayout last_layout = PictureLayout::top_left;
  // The software renderer's textures are plain memory that keeps what was
  // written into it: a picture is copied straight in and compared on the way.
  bool keeps_pixels = false;
  // The pictures of the note and the mark as textures of this renderer, and
  // the note and mark last drawn (0: none).
  OverlayTexture note_texture;
  OverlayTexture mark_texture;
  uint64_t drawn_note = 0;
  uint64_t drawn_mark = 0;
};

struct SdlTexture {
  SDL_Texture* texture = nullptr;
  RendererHandle renderer = 0;
  int width = 0;
  int height = 0;
  bool locked = false;
  // The rows changed since the renderer last drew the texture: a frame drawn
  // again unchanged (the pointer resting on a page keeps every frame drawing)
  // then costs a compare, not a render and a present, and a small change
  // (an underline) draws only its rows where the renderer allows it.
  bool written = false;
  ChangedRows pending;
  // Where the renderer's locked pixels need not keep the last upload: a copy
  // of it, to compare with (allocated by the first upload only).
  std::vector<Pixel> shadow;
};

struct Note {
  WindowHandle window = 0;
  std::string text;
  Clock::time_point end{};
  uint64_t serial = 0;  // 0: no note
};

// The mark over every window's picture.
struct Mark {
  std::string text;
  uint64_t serial = 0;  // 0: no mark
};

struct State {
  HandlePool<SdlWindow, 16> windows;
  HandlePool<SdlRenderer, 16> renderers;
  HandlePool<SdlTexture, 32> textures;
  bool video_ready = false;
  bool video_failed = false;
  bool app_active = false;
  bool switching = false;
  bool presented_since_peek = false;  // a new picture reached a window, or a paced repeat
  Clock::time_point last_activity{};  // the last input taken or new picture presented
  Note note;
  uint64_t note_serial = 0;  // also counts the marks: a text's serial is never another's
  Mark mark;
  // The end wake_message_wait_after set for the waits for input, if any.
  bool wake_set = false;
  Clock::time_point wake_at{};
  bool pacing = true;
  Clock::time_point last_present{};
  // After a display switch the window system may still move and size the shown
  // window without telling SDL: its picture is drawn again a few times.
  WindowHandle settling_window = 0;
  Clock::time_point settle_end{};
  Clock::time_point next_repaint{};
};

// The window layer runs on one thread: one state, shared by the backend's files.
inline State state;

inline bool is_shown(const SdlWindow& w) { return (SDL_GetWindowFlags(w.window) & SDL_WINDOW_SHOWN) != 0; }

// The note on the window's picture, 0 for none.
inline uint64_t note_of(WindowHandle window) { return state.note.window == window ? state.note.serial : 0; }

// Windows (sdl_window.cpp).
void keep_from_maximizing(const SdlWindow& w);

// Events (sdl_events.cpp): one event into the queue, and all that wait while it has room.
void take_event(const SDL_Event& event);
void take_waiting_events();

// Presentation (sdl_present.cpp): the window's last picture drawn again.
void repaint(WindowHandle window);

// The note and the mark (sdl_note.cpp).
void draw_texts_over(SdlRenderer& r, const PictureRect& picture, int picture_height);
void end_note_when_due();
void destroy_overlays(SdlRenderer& r);

// Events (sdl_events.cpp): from now on other threads may wake the wait.
void allow_wakes();

// Display switches (sdl_display_switch.cpp).
void repaint_while_settling();

}  // namespace sdl_internal
