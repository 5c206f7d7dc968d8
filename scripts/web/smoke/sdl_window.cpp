// The smallest program that shows a 640x480 picture through SDL2 in a canvas,
// measured for its download size: one streaming texture drawn every frame,
// from the browser's frame callback or, under ASYNCIFY, from a loop that
// sleeps.
#include <SDL.h>
#include <emscripten.h>

#include <cstdint>
#include <vector>

namespace {

SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
std::vector<std::uint32_t> pixels(640 * 480);
std::uint32_t frame = 0;

void draw() {
  ++frame;
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xff000000u | (frame + i) * 2654435761u;
  SDL_UpdateTexture(texture, nullptr, pixels.data(), 640 * 4);
  SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  SDL_RenderPresent(renderer);
}

}  // namespace

int main() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("smoke", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        640, 480, 0);
  renderer = SDL_CreateRenderer(window, -1, 0);
  texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                              640, 480);
  if (window == nullptr || renderer == nullptr || texture == nullptr) return 1;
#ifdef TAVRO_SMOKE_ASYNCIFY
  for (;;) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
    }
    draw();
    emscripten_sleep(16);
  }
#else
  emscripten_set_main_loop(draw, 0, 1);
#endif
}
