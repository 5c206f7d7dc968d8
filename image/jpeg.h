// JPEG pictures (through libjpeg's public interface) and page screenshots.
//
// (Interface agreed between subsystems; the implementation documents its bounds here.)
#pragma once

#include <cstdint>
#include <cstdio>

#include "archive/archive.h"
#include "base/canvas.h"

// Writes rows (height rows of width x 3 bytes, red green blue) as a baseline
// JPEG of the given quality. Returns 1. A file that cannot be created:
// "can't open %s\n" on standard error and exit status 1.
int write_jpeg(const char* path, int quality, const uint8_t* rows, int width, int height);

// find_entry, decode, and fill the width x height slot row by row matched by position.
void load_jpeg_entry(const char* name, Pixel* dest, int32_t width, int32_t height, ResourceArchive& archive);
