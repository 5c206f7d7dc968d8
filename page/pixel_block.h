// Pixel blocks of the page: the canvas, the pictures and the background.
#pragma once

#include <cstdint>

#include "base/canvas.h"

// A zero-filled block of count pixels, or nullptr for none. When memory runs
// out the program ends with "ERROR: Not enough memory for the page", status 1.
Pixel* new_pixel_block(int64_t count);
void free_pixel_block(Pixel* block);

inline constexpr const char* kOutOfMemoryText = "Not enough memory for the page";
inline constexpr int kOutOfMemoryStatus = 1;
