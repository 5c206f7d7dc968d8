// The SDL backend's presentation: a renderer for a window, pictures drawn in
// their layout (only the changed rows where the output still holds the last
// one), and presents kept to the display's pace.
#include <SDL.h>

#include <chrono>
#include <thread>

#include "platform/picture_copy.h"
#include "platform/picture_fit.h"
#include "platform/sdl_backend.h"

using namespace sdl_internal;

namespace {

// A picture presented again unchanged keeps the refresh's pace this long
// after the last input or the last new picture, as a slow scroll (under a
// pixel a frame) changes the picture only every few frames; after that it
// waits for input, so a resting pointer costs next to nothing.
constexpr int kKeepPaceMilliseconds = 500;

SdlTexture* texture_of(RendererHandle renderer, TextureHandle texture) {
  SdlTexture* t = state.textures.get(texture);
  if (t == nullptr || t->renderer != renderer) return nullptr;
  return t;
}

// Picture rows into the output at `rect`. The software renderer draws into the
// window's surface: rows in whole blocks are written straight into it, which
// is far cheaper than the renderer's scaling; anything else goes through the renderer.
bool draw_rows(SdlRenderer& r, SdlTexture& t, PictureLayout layout, const PictureRect& rect, ChangedRows rows) {
  const int factor = rect.height / t.height;
  SdlWindow* w = state.windows.get(r.window);
  SDL_Surface* surface = nullptr;
  bool whole_blocks = layout == PictureLayout::top_left || layout == PictureLayout::scaled;
  if (r.keeps_pixels && whole_blocks && w != nullptr && SDL_RenderFlush(r.renderer) == 0) {
    surface = SDL_GetWindowSurface(w->window);
  }
  void* memory = nullptr;
  int pitch = 0;
  if (surface != nullptr && surface->format->format == SDL_PIXELFORMAT_RGB888 && rect.x >= 0 && rect.y >= 0 &&
      rect.x + rect.width <= surface->w && rect.y + rect.height <= surface->h && SDL_LockSurface(surface) == 0) {
    bool read = SDL_LockTexture(t.texture, nullptr, &memory, &pitch) == 0;
    if (read) {
      auto* origin = static_cast<uint8_t*>(surface->pixels) + int64_t(rect.y) * surface->pitch + int64_t(rect.x) * 4;
      scale_rows(reinterpret_cast<Pixel*>(origin), surface->pitch, static_cast<const Pixel*>(memory), pitch, t.width,
                 rows, factor);
      SDL_UnlockTexture(t.texture);
    }
    SDL_UnlockSurface(surface);
    if (read) return true;
  }
  SDL_Rect source{0, rows.first, t.width, rows.last - rows.first + 1};
  SDL_Rect target{rect.x, rect.y + rows.first * factor, rect.width, source.h * factor};
  if (rows.first == 0 && rows.last == t.height - 1) target = SDL_Rect{rect.x, rect.y, rect.width, rect.height};
  return SDL_RenderCopy(r.renderer, t.texture, &source, &target) == 0;
}

bool draw(SdlRenderer& r, SdlTexture& t, PictureLayout layout, int output_width, int output_height) {
  PictureRect rect = place_picture(layout, output_width, output_height, t.width, t.height);
  bool covers = rect.x <= 0 && rect.y <= 0 && rect.x + rect.width >= output_width &&
                rect.y + rect.height >= output_height;
  if (!covers) {
    // Bars in full screen are black; the rest of a window is the window colour.
    Uint8 shade = layout == PictureLayout::fitted ? 0 : 255;
    SDL_SetRenderDrawColor(r.renderer, shade, shade, shade, 255);
    SDL_RenderClear(r.renderer);
  }
  if (!draw_rows(r, t, layout, rect, ChangedRows{0, t.height - 1})) return false;
  draw_texts_over(r, rect, t.height);
  SDL_RenderPresent(r.renderer);
  t.pending = {};
  return true;
}

// The renderer's output still shows the texture as last drawn there, all but `t.pending`.
bool shows_all_but_pending(const SdlRenderer& r, const SdlWindow* w, TextureHandle texture, PictureLayout layout) {
  int output_width = 0;
  int output_height = 0;
  return w != nullptr && w->drawn && r.last_texture == texture && r.last_layout == layout &&
         r.drawn_note == note_of(r.window) && r.drawn_mark == state.mark.serial &&
         SDL_GetRendererOutputSize(r.renderer, &output_width, &output_height) == 0 &&
         output_width == r.output_width && output_height == r.output_height;
}

// Only the changed rows, over a picture the software renderer's output still
// holds (it has a single buffer); whole blocks, so the rows land exactly where
// a whole drawing puts them. The note and the mark go over them again.
bool draw_changed_rows(SdlRenderer& r, SdlTexture& t, PictureLayout layout) {
  PictureRect rect = place_picture(layout, r.output_width, r.output_height, t.width, t.height);
  if (!draw_rows(r, t, layout, rect, t.pending)) return false;
  draw_texts_over(r, rect, t.height);
  SDL_RenderPresent(r.renderer);
  return true;
}

bool render(SdlRenderer& r, SdlTexture& t, PictureLayout layout) {
  int output_width = 0;
  int output_height = 0;
  if (SDL_GetRendererOutputSize(r.renderer, &output_width, &output_height) != 0) return false;
  if (output_width == r.output_width && output_height == r.output_height) {
    return draw(r, t, layout, output_width, output_height);
  }
  // After a resize (entering full screen) the renderer is not always told, and
  // some drivers draw the first frame at the old size: draw twice.
  r.output_width = output_width;
  r.output_height = output_height;
  return draw(r, t, layout, output_width, output_height) && draw(r, t, layout, output_width, output_height);
}

// A refresh wait that did not block (or none at all) is made up by sleeping
// until one interval has passed since the previous present.
void pace(const SdlRenderer& r) {
  Clock::time_point now = Clock::now();
  if (!state.pacing) {
    state.last_present = now;
    return;
  }
  int rate = r.vsync ? r.refresh_rate : kUnpacedRate;
  auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
  if (r.vsync && now - state.last_present >= interval * 3 / 4) {
    state.last_present = now;
    return;
  }
  Clock::time_point next = state.last_present + interval;
  if (now < next) {
    std::this_thread::sleep_until(next);
    state.last_present = next;
  } else {
    state.last_present = now;
  }
}

}  // namespace

namespace sdl_internal {

void repaint(WindowHandle window) {
  SdlWindow* w = state.windows.get(window);
  if (w == nullptr) return;
  SdlRenderer* r = state.renderers.get(w->renderer);
  if (r == nullptr) return;
  SdlTexture* t = texture_of(w->renderer, r->last_texture);
  if (t != nullptr && !t->locked) render(*r, *t, r->last_layout);
}

}  // namespace sdl_internal

RendererHandle create_renderer(WindowHandle window) {
  SdlWindow* w = state.windows.get(window);
  if (w == nullptr || w->renderer != 0) return 0;
  SDL_Renderer* renderer = SDL_CreateRenderer(w->window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(w->window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer == nullptr) return 0;
  SdlRenderer record;
  record.renderer = renderer;
  record.window = window;
  SDL_RendererInfo info;
  bool known = SDL_GetRendererInfo(renderer, &info) == 0;
  record.vsync = known && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  record.keeps_pixels = known && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  SDL_DisplayMode mode;
  int display_index = SDL_GetWindowDisplayIndex(w->window);
  if (display_index >= 0 && SDL_GetCurrentDisplayMode(display_index, &mode) == 0 && mode.refresh_rate > 0) {
    record.refresh_rate = mode.refresh_rate;
  }
  RendererHandle handle = state.renderers.add(record);
  if (handle == 0) {
    SDL_DestroyRenderer(renderer);
    return 0;
  }
  w->renderer = handle;
  // Making a renderer may have remade the window underneath, without our hints.
  keep_from_maximizing(*w);
  return handle;
}

void destroy_renderer(RendererHandle renderer) {
  SdlRenderer* r = state.renderers.get(renderer);
  if (r == nullptr) return;
  state.textures.for_each([&](uint32_t handle, SdlTexture& t) {
    if (t.renderer == renderer) {
      SDL_DestroyTexture(t.texture);
      t.texture = nullptr;
      state.textures.remove(handle);
    }
  });
  destroy_overlays(*r);
  SDL_DestroyRenderer(r->renderer);
  if (SdlWindow* w = state.windows.get(r->window)) {
    w->renderer = 0;
    w->layout = PictureLayout::top_left;
  }
  state.renderers.remove(renderer);
}

bool set_picture_size(RendererHandle renderer, int width, int height, int bits_per_pixel) {
  SdlRenderer* r = state.renderers.get(renderer);
  if (r == nullptr || width <= 0 || height <= 0 || bits_per_pixel != 32) return false;
  int output_width = 0;
  int output_height = 0;
  if (SDL_GetRendererOutputSize(r->renderer, &output_width, &output_height) != 0) return false;
  if (SdlWindow* w = state.windows.get(r->window)) {
    w->layout = PictureLayout::fitted;
    w->picture_width = width;
    w->picture_height = height;
  }
  return true;
}

bool present_texture(RendererHandle renderer, TextureHandle texture, PictureLayout layout) {
  SdlRenderer* r = state.renderers.get(renderer);
  SdlTexture* t = texture_of(renderer, texture);
  if (r == nullptr || t == nullptr || t->locked) return false;
  SdlWindow* w = state.windows.get(r->window);
  bool on_screen = shows_all_but_pending(*r, w, texture, layout);
  // The window shows this very picture already (uncovering repaints it): nothing to draw or wait for.
  if (on_screen && !t->pending.any()) {
    if (Clock::now() - state.last_activity < std::chrono::milliseconds(kKeepPaceMilliseconds)) {
      state.presented_since_peek = true;
      pace(*r);
    }
    return true;
  }
  bool rows_only = on_screen && r->keeps_pixels &&
                   (layout == PictureLayout::top_left || layout == PictureLayout::scaled);
  if (rows_only ? !draw_changed_rows(*r, *t, layout) : !render(*r, *t, layout)) return false;
  t->pending = {};
  if (w != nullptr) {
    w->drawn = true;
    w->layout = layout;
    w->picture_width = t->width;
    w->picture_height = t->height;
  }
  r->last_texture = texture;
  r->last_layout = layout;
  state.presented_since_peek = true;
  state.last_activity = Clock::now();
  pace(*r);
  return true;
}

void set_present_pacing(bool on) { state.pacing = on; }
