// Pixel blocks of the page: the canvas, the pictures and the background.
#pragma once

#include <cstdint>

#include "base/canvas.h"
#include "base/failure.h"

inline constexpr const char* kOutOfMemoryText = "Not enough memory for the page";
inline constexpr int kOutOfMemoryStatus = 1;

// "ERROR: Not enough memory for the page", exit status 1.
inline Failure out_of_memory_failure() { return Failure{kErrorCaption, kOutOfMemoryText, kOutOfMemoryStatus}; }

// A zero-filled block of count pixels, or nullptr for none (count 0 or less);
// out_of_memory_failure when memory runs out.
Result<Pixel*> new_pixel_block(int64_t count);
void free_pixel_block(Pixel* block);
