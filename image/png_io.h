// Reading and writing PNG files for the picture tools: read through libpng,
// written with libdeflate (image/png_write.cpp).
//
// Sizes are checked before anything is allocated: a PNG is refused when its
// width x height exceeds kMaxPicturePixels (reading only). Errors come back as text, never
// as an exit, so every tool reports them its own way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/canvas.h"

struct PngImage {
  int width = 0;
  int height = 0;
  bool paletted = false;
  std::vector<uint8_t> indices;  // paletted: width * height indices, rows top-down
  std::vector<uint8_t> palette;  // paletted: 768 bytes, red, green, blue; unused entries 0
  std::vector<uint8_t> rgb;      // otherwise: width * height * 3 bytes
  // Only from decode_png_keeping_alpha, and only when the PNG is transparent
  // somewhere: paletted, 256 opacities by index; otherwise one a pixel.
  std::vector<uint8_t> alpha;
};

// Grey, grey with alpha, RGB and RGBA of any bit depth become 8-bit RGB (alpha
// and transparency dropped); a paletted PNG keeps its indices and palette.
bool read_png(const std::string& path, PngImage* out, std::string* error);
bool decode_png(const std::string& bytes, PngImage* out, std::string* error);
// The same, with the opacity of a transparent PNG (alpha channel or tRNS) in `alpha`.
bool decode_png_keeping_alpha(const std::string& bytes, PngImage* out, std::string* error);

// rgb: height rows of width * 3 bytes. The file is written atomically.
bool write_png_rgb(const std::string& path, int width, int height, const uint8_t* rgb,
                   std::string* error);
bool encode_png_rgb(int width, int height, const uint8_t* rgb, std::string* png, std::string* error);

// How hard the deflate step works: smaller files for what is kept and served
// (published pages, converted pictures), faster for what a run makes by the
// hundred and throws away (a replay's shots: a third of the time for about a
// fifth more bytes).
enum class PngEffort { smaller, faster };

// pixels: height rows of width Pixel words, written as 8-bit RGB.
bool write_png_pixels(const std::string& path, int width, int height, const Pixel* pixels, std::string* error);
bool encode_png_pixels(int width, int height, const Pixel* pixels, std::string* png, std::string* error,
                       PngEffort effort = PngEffort::smaller);

// An 8-bit paletted PNG: indices are height rows of width bytes, palette 768 bytes.
bool write_png_indexed(const std::string& path, int width, int height, const uint8_t* indices,
                       const uint8_t* palette, std::string* error);
bool encode_png_indexed(int width, int height, const uint8_t* indices, const uint8_t* palette,
                        std::string* png, std::string* error);

// Any of these: fill(y, line) writes the samples of row y (width * 3 bytes of
// RGB, or width indices when paletted) into line; palette 768 bytes when
// paletted. False with the error when the picture is empty or too large for
// one chunk (2 GiB of lines), or memory runs out.
using PngLineFill = std::function<void(int y, uint8_t* line)>;
bool encode_png_lines(int width, int height, bool paletted, const PngLineFill& fill, const uint8_t* palette,
                      std::string* png, std::string* error, PngEffort effort = PngEffort::smaller);
