// The SDL backend's note: drawn over the window's picture from a texture of
// the renderer's own, and gone when its time is up.
#include <SDL.h>

#include <algorithm>
#include <chrono>

#include "platform/note_picture.h"
#include "platform/picture_fit.h"
#include "platform/sdl_backend.h"

using namespace sdl_internal;

namespace {

// Between a note and the edges of the picture, in note-font pixels.
constexpr int kNoteMargin = 4;

}  // namespace

namespace sdl_internal {

// The note over the picture's bottom-left corner, its font pixels twice the
// picture's (so that it reads at any scale).
void draw_note_over(SdlRenderer& r, const PictureRect& picture, int picture_height) {
  r.drawn_note = note_of(r.window);
  if (r.drawn_note == 0) return;
  int scale = 2 * std::max(1, picture.height / std::max(1, picture_height));
  if (r.note_texture == nullptr || r.note_texture_serial != r.drawn_note || r.note_texture_scale != scale) {
    if (r.note_texture != nullptr) SDL_DestroyTexture(r.note_texture);
    r.note_texture = nullptr;
    r.note_texture_serial = r.drawn_note;
    r.note_texture_scale = scale;
    NotePicture note = draw_note(state.note.text, scale, note_columns(picture.width - 2 * kNoteMargin * scale, scale));
    if (note.width == 0) return;
    r.note_texture =
        SDL_CreateTexture(r.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, note.width, note.height);
    if (r.note_texture == nullptr) return;
    SDL_SetTextureBlendMode(r.note_texture, SDL_BLENDMODE_NONE);
    SDL_UpdateTexture(r.note_texture, nullptr, note.pixels.data(), note.width * 4);
    r.note_width = note.width;
    r.note_height = note.height;
  }
  if (r.note_texture == nullptr) return;
  int margin = kNoteMargin * scale;
  SDL_Rect target{picture.x + margin, std::max(0, picture.y + picture.height - margin - r.note_height), r.note_width,
                  r.note_height};
  SDL_RenderCopy(r.renderer, r.note_texture, nullptr, &target);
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
