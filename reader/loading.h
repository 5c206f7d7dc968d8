// The loading picture, shown over the screen while a page is being prepared.
// Only its non-key pixels are drawn: the rest of the screen, and the places
// under key pixels, keep the last frame shown.
#pragma once

#include "base/canvas.h"
#include "page/conventions.h"

// The reader's pictures, created by start-up: the LoadingImage (320 x 200) and
// the ScreenBuffer (640 x 480).
extern Pixel* loading_image;
extern Pixel* screen_buffer;

// The one seam to the display: how the ScreenBuffer reaches the screen. Until
// one is set (start-up, before the display exists) nothing is presented.
using PresentFunction = void (*)(const Pixel* picture);
void set_present_function(PresentFunction present);

// Composites the LoadingImage's non-key pixels into the ScreenBuffer at (160, 140)
// (columns 160 to 479, rows 140 to 339) and presents the ScreenBuffer. Without
// either picture nothing is composited.
void show_loading_image();
