// The loading picture, shown over the screen while a page is being prepared.
//
// (Interface agreed between subsystems.)
#pragma once

#include "base/canvas.h"

inline constexpr int kLoadingImageWidth = 320;
inline constexpr int kLoadingImageHeight = 200;
inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;

// Program-wide pictures, created by start-up: the LoadingImage (320 x 200) and
// the ScreenBuffer (640 x 480).
extern Pixel* loading_image;
extern Pixel* screen_buffer;

// The one seam to the display: how the ScreenBuffer reaches the screen.
using PresentFunction = void (*)(const Pixel* picture);
void set_present_function(PresentFunction present);

// Composites the LoadingImage's non-key pixels into the ScreenBuffer at (160, 140)
// and presents the ScreenBuffer.
void show_loading_image();
