// The SDL backend's picture textures: pictures written in, and the rows that
// changed kept for the next present to draw.
#include <SDL.h>

#include <vector>

#include "platform/picture_copy.h"
#include "platform/sdl_backend.h"

using namespace sdl_internal;

// The SDL texture and its pool record are made together or not at all: an unknown renderer, a size
// of zero or less, or a failed SDL call gives handle 0.
TextureHandle create_picture_texture(RendererHandle renderer, int width, int height) {
  SdlRenderer* r = state.renderers.get(renderer);
  if (r == nullptr || width <= 0 || height <= 0) return 0;
  // The picture's own layout, 0x00RRGGBB words: uploaded without conversion.
  SDL_Texture* texture =
      SDL_CreateTexture(r->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (texture == nullptr) return 0;
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  SdlTexture record;
  record.texture = texture;
  record.renderer = renderer;
  record.width = width;
  record.height = height;
  TextureHandle handle = state.textures.add(std::move(record));
  // With no record to own it, the SDL texture would leak.
  if (handle == 0) SDL_DestroyTexture(texture);
  return handle;
}

void destroy_texture(TextureHandle texture) {
  SdlTexture* t = state.textures.get(texture);
  if (t == nullptr) return;
  SDL_DestroyTexture(t->texture);
  state.textures.remove(texture);
}

// A second lock fails until unlock_texture, and update_texture fails meanwhile. The pitch is
// SDL's, in bytes, and may be more than a row of pixels needs.
bool lock_texture(TextureHandle texture, Pixel*& pixels, int& pitch) {
  SdlTexture* t = state.textures.get(texture);
  if (t == nullptr || t->locked) return false;
  void* memory = nullptr;
  if (SDL_LockTexture(t->texture, nullptr, &memory, &pitch) != 0) return false;
  pixels = static_cast<Pixel*>(memory);
  t->locked = true;
  t->pending = {0, t->height - 1};  // whatever is written now
  t->written = true;
  t->shadow.clear();  // no longer what the texture holds
  return true;
}

void unlock_texture(TextureHandle texture) {
  SdlTexture* t = state.textures.get(texture);
  if (t == nullptr || !t->locked) return;
  SDL_UnlockTexture(t->texture);
  t->locked = false;
}

bool update_texture(TextureHandle texture, const Pixel* picture, int pitch) {
  SdlTexture* t = state.textures.get(texture);
  if (t == nullptr || t->locked || picture == nullptr) return false;
  SdlRenderer* r = state.renderers.get(t->renderer);
  if (r == nullptr) return false;
  const ChangedRows all{0, t->height - 1};
  ChangedRows changed;
  // Kept pixels can be compared in the locked memory itself. Otherwise SDL does not promise that a
  // lock shows the old picture, so the shadow stands in for it.
  if (r->keeps_pixels) {
    void* memory = nullptr;
    int texture_pitch = 0;
    if (SDL_LockTexture(t->texture, nullptr, &memory, &texture_pitch) != 0) return false;
    changed = copy_changed_rows(static_cast<Pixel*>(memory), texture_pitch, picture, pitch, t->width, t->height);
    SDL_UnlockTexture(t->texture);
  } else {
    const int shadow_pitch = t->width * int(sizeof(Pixel));
    bool fresh = t->shadow.empty();
    if (fresh) t->shadow.resize(size_t(t->width) * size_t(t->height));
    changed = copy_changed_rows(t->shadow.data(), shadow_pitch, picture, pitch, t->width, t->height);
    // A new shadow is all zeros, so black rows would pass as unchanged whatever the texture holds.
    if (fresh) changed = all;
    // Both ends are included: rows 10 to 12 give a height of 3.
    SDL_Rect rows{0, changed.first, t->width, changed.last - changed.first + 1};
    const Pixel* first_row = t->shadow.data() + size_t(changed.first) * size_t(t->width);
    if (changed.any() && SDL_UpdateTexture(t->texture, &rows, first_row, shadow_pitch) != 0) {
      // The shadow already has the rows the texture missed; emptied, it makes the next update send
      // everything.
      t->shadow.clear();
      return false;
    }
  }
  // Ranges add up across updates, and the first write counts as the whole picture, since nothing
  // was there to compare with.
  t->pending = join(t->pending, t->written ? changed : all);
  t->written = true;
  return true;
}
