// The SDL backend's note and mark: drawn over the window's picture from
// textures of the renderer's own; the note gone when its time is up, the mark
// when the program takes it away.
#include <SDL.h>

#include <algorithm>
#include <chrono>

#include "platform/note_picture.h"
#include "platform/picture_fit.h"
#include "platform/sdl_backend.h"

using namespace sdl_internal;

namespace {

// Between a note or the mark and the edges of the picture, in note-font pixels.
constexpr int kNoteMargin = 4;

// The texture of `text` (serial `serial`) at `scale`, made when it is not yet.
bool prepare(SdlRenderer& r, OverlayTexture& overlay, uint64_t serial, const std::string& text, int scale,
             int columns, int max_lines) {
  if (overlay.texture != nullptr && overlay.serial == serial && overlay.scale == scale) return true;
  if (overlay.texture != nullptr) SDL_DestroyTexture(overlay.texture);
  overlay = OverlayTexture{};
  overlay.serial = serial;
  overlay.scale = scale;
  NotePicture note = draw_note(text, scale, columns, max_lines);
  if (note.width == 0) return false;
  overlay.texture =
      SDL_CreateTexture(r.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, note.width, note.height);
  if (overlay.texture == nullptr) return false;
  SDL_SetTextureBlendMode(overlay.texture, SDL_BLENDMODE_NONE);
  SDL_UpdateTexture(overlay.texture, nullptr, note.pixels.data(), note.width * 4);
  overlay.width = note.width;
  overlay.height = note.height;
  return true;
}

}  // namespace

namespace sdl_internal {

// The note over the picture's bottom-left corner, its font pixels twice the
// picture's (so that it reads at any scale), and the mark, which stays, over
// the top-right one at the picture's own size, to hide less of the page.
void draw_texts_over(SdlRenderer& r, const PictureRect& picture, int picture_height) {
  r.drawn_note = note_of(r.window);
  r.drawn_mark = state.mark.serial;
  const int pixel = std::max(1, picture.height / std::max(1, picture_height));
  if (r.drawn_mark != 0) {
    const int margin = kNoteMargin * pixel;
    const int columns = note_columns(picture.width - 2 * margin, pixel);
    if (prepare(r, r.mark_texture, r.drawn_mark, state.mark.text, pixel, columns, kMarkMaxLines)) {
      const OverlayTexture& mark = r.mark_texture;
      SDL_Rect target{std::max(picture.x, picture.x + picture.width - margin - mark.width), picture.y + margin,
                      mark.width, mark.height};
      SDL_RenderCopy(r.renderer, mark.texture, nullptr, &target);
    }
  }
  const int scale = 2 * pixel;
  const int margin = kNoteMargin * scale;
  const int columns = note_columns(picture.width - 2 * margin, scale);
  if (r.drawn_note != 0 && prepare(r, r.note_texture, r.drawn_note, state.note.text, scale, columns, kNoteMaxLines)) {
    const OverlayTexture& note = r.note_texture;
    SDL_Rect target{picture.x + margin, std::max(0, picture.y + picture.height - margin - note.height), note.width,
                    note.height};
    SDL_RenderCopy(r.renderer, note.texture, nullptr, &target);
  }
}

void destroy_overlays(SdlRenderer& r) {
  for (OverlayTexture* overlay : {&r.note_texture, &r.mark_texture}) {
    if (overlay->texture != nullptr) SDL_DestroyTexture(overlay->texture);
    *overlay = OverlayTexture{};
  }
}

// A note whose time is up goes, and its window shows its picture alone again.
void end_note_when_due() {
  if (state.note.serial == 0 || Clock::now() < state.note.end) return;
  WindowHandle window = state.note.window;
  state.note = Note{};
  repaint(window);
}

}  // namespace sdl_internal

void show_note(WindowHandle window, const char* text, int milliseconds) {
  if (state.windows.get(window) == nullptr || text == nullptr) return;
  state.note.window = window;
  state.note.text = text;
  state.note.end = Clock::now() + std::chrono::milliseconds(std::max(0, milliseconds));
  state.note.serial = ++state.note_serial;
  // Shown at once, over the picture on screen, whether or not the program draws again.
  SdlWindow* w = state.windows.get(window);
  if (w->drawn) repaint(window);
}

void show_mark(const char* text) {
  const std::string mark = text == nullptr ? std::string() : std::string(text);
  if (mark == state.mark.text) return;
  state.mark.text = mark;
  state.mark.serial = mark.empty() ? 0 : ++state.note_serial;
  std::vector<WindowHandle> drawn;
  state.windows.for_each([&](uint32_t handle, SdlWindow& w) {
    if (w.drawn && is_shown(w)) drawn.push_back(handle);
  });
  for (WindowHandle window : drawn) repaint(window);
}
