/*
 * Composites the loading picture into the screen buffer and hands that buffer to the present
 * function last set.
 */
#include "reader/loading.h"

#include "image/picture.h"

Pixel* loading_image = nullptr;
Pixel* screen_buffer = nullptr;

namespace {
PresentFunction present_function = nullptr;
}

void set_present_function(PresentFunction present) { present_function = present; }

void show_loading_image() {
  if (loading_image != nullptr && screen_buffer != nullptr) {
    ImageSlot picture;
    picture.width = kLoadingImageWidth;
    picture.height = kLoadingImageHeight;
    picture.pixels = loading_image;
    const Canvas screen{screen_buffer, int64_t(kScreenWidth) * kScreenHeight};
    // Centred across: (640 - 320) / 2 gives column 160.
    blit_keyed(picture, screen, (kScreenWidth - kLoadingImageWidth) / 2, kLoadingImageTop);
  }
  // Before the display exists nothing is set, and nothing is shown.
  if (present_function != nullptr) present_function(screen_buffer);
}
