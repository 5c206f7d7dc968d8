/*
 * Decodes PNG bytes through libpng into a PngImage, and adapts three pixel layouts to the
 * line-by-line encoder encode_png_lines. On the reading side, decode_png_as owns the libpng
 * structs, the reader, the image and the error text, and decode_rows does the work that may be
 * abandoned halfway by a jump. The image is handed to the caller only after the whole file has
 * decoded, so a failure leaves the output as it was. On the writing side, each encoder supplies a
 * lambda that fills one row, and the write functions encode into memory before touching the file.
 */
#include "image/png_io.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "base/sizes.h"
#include "system/file_io.h"

namespace {

// libpng leaves a failed call by longjmp to the setjmp of the function that
// started it. Those functions (decode_rows, encode_rows) therefore hold no
// object with a destructor; the callers own everything that needs freeing.

struct ErrorText {
  char text[200] = {};
};

// Must not return to libpng, hence the jump back to the setjmp in decode_rows. The message is
// copied first, cut to 199 characters if longer.
[[noreturn]] void on_png_error(png_structp png, png_const_charp message) {
  auto* error = static_cast<ErrorText*>(png_get_error_ptr(png));
  std::snprintf(error->text, sizeof error->text, "%s", message);
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

struct MemoryReader {
  const uint8_t* data;
  size_t size;
  size_t at;
};

// Because at never passes size, the subtraction cannot wrap, whereas at + count might. png_error
// does not return, so the copy runs only when all count bytes are there.
void read_from_memory(png_structp png, png_bytep out, size_t count) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (reader->size - reader->at < count) png_error(png, "the file is cut short");
  std::memcpy(out, reader->data + reader->at, count);
  reader->at += count;
}

bool fail(ErrorText* error, const char* text) {
  std::snprintf(error->text, sizeof error->text, "%s", text);
  return false;
}

bool decode_rows(png_structp png, png_infop info, MemoryReader* reader, bool keep_alpha, PngImage* out,
                 ErrorText* error) {
  // A libpng error lands here a second time with a nonzero value. Nothing is freed at this point;
  // decode_png_as does that for either outcome.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, reader, read_from_memory);
  png_read_info(png, info);
  png_uint_32 width = png_get_image_width(png, info);
  png_uint_32 height = png_get_image_height(png, info);
  int colour_type = png_get_color_type(png, info);
  if (picture_pixel_count(width, height) < 0) return fail(error, "the picture is too large");

  bool paletted = colour_type == PNG_COLOR_TYPE_PALETTE;
  if (paletted) {
    png_set_packing(png);  // one index a byte at any bit depth
  } else {
    // These requests bring grey, 16-bit and alpha variants to one layout of 3 or 4 bytes a pixel.
    // They must all precede png_read_update_info, which computes the resulting row size.
    png_set_expand_gray_1_2_4_to_8(png);
    png_set_strip_16(png);
    if (keep_alpha) {
      png_set_tRNS_to_alpha(png);
      png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);  // opaque where the PNG has no alpha
    } else {
      png_set_strip_alpha(png);
    }
    png_set_gray_to_rgb(png);
  }
  int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const size_t channels = paletted ? 1 : keep_alpha ? 4 : 3;
  size_t row_bytes = size_t(width) * channels;
  // The rows are read at a stride of row_bytes, so a transformed row of any other size would be
  // written over its neighbour or past the buffer.
  if (png_get_rowbytes(png, info) != row_bytes) return fail(error, "unsupported PNG layout");

  std::vector<uint8_t>& pixels = paletted ? out->indices : out->rgb;
  pixels.assign(row_bytes * height, 0);
  // Interlaced rows are combined pass by pass into the same rows.
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, pixels.data() + y * row_bytes, nullptr);
  }
  // Reads on to the closing chunk, so a file cut off after its last row is still refused.
  png_read_end(png, nullptr);
  if (channels == 4) {
    out->alpha.resize(size_t(width) * height);
    // Splits RGBA in place, front to back. Pixel 1 moves from bytes 4-6 to 3-5 and its opacity
    // comes from byte 7; writes never overtake the bytes still to be read.
    for (size_t i = 0; i < out->alpha.size(); ++i) {
      for (size_t c = 0; c < 3; ++c) pixels[i * 3 + c] = pixels[i * 4 + c];
      out->alpha[i] = pixels[i * 4 + 3];
    }
    pixels.resize(out->alpha.size() * 3);
    bool opaque = true;
    for (const uint8_t a : out->alpha) opaque = opaque && a == 0xFF;
    // An empty alpha tells the caller that every pixel is opaque.
    if (opaque) out->alpha.clear();
  }

  if (paletted) {
    out->palette.assign(768, 0);
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &colours, &count) != 0) {
      for (int i = 0; i < count && i < 256; ++i) {
        out->palette[size_t(i) * 3] = colours[i].red;
        out->palette[size_t(i) * 3 + 1] = colours[i].green;
        out->palette[size_t(i) * 3 + 2] = colours[i].blue;
      }
    }
    png_bytep trans = nullptr;
    int trans_count = 0;
    if (keep_alpha && png_get_tRNS(png, info, &trans, &trans_count, nullptr) != 0 && trans != nullptr) {
      // tRNS may list fewer entries than the palette has: with 3 listed, indices 3 to 255 stay
      // opaque.
      out->alpha.assign(256, 0xFF);
      for (int i = 0; i < trans_count && i < 256; ++i) out->alpha[size_t(i)] = trans[i];
    }
  }
  out->width = int(width);
  out->height = int(height);
  out->paletted = paletted;
  return true;
}

// bytes is a reference, so it shows what the encoder wrote although both are arguments of the same
// call. When encoded is false, the encoder has already set the error.
bool write_encoded(const std::string& path, bool encoded, const std::string& bytes, std::string* error) {
  if (!encoded) return false;
  if (!write_file_atomically(path, bytes)) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

static bool decode_png_as(const std::string& bytes, bool keep_alpha, PngImage* out, std::string* error) {
  ErrorText text;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &text, on_png_error, on_png_warning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    *error = "out of memory";
    return false;
  }
  MemoryReader reader{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0};
  // Declared outside decode_rows so that its vectors are still destroyed normally after a jump out
  // of there.
  PngImage image;
  bool ok = decode_rows(png, info, &reader, keep_alpha, &image, &text);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) {
    *error = text.text;
    return false;
  }
  *out = std::move(image);
  return true;
}

bool decode_png(const std::string& bytes, PngImage* out, std::string* error) {
  return decode_png_as(bytes, false, out, error);
}

bool decode_png_keeping_alpha(const std::string& bytes, PngImage* out, std::string* error) {
  return decode_png_as(bytes, true, out, error);
}

bool read_png(const std::string& path, PngImage* out, std::string* error) {
  std::string bytes;
  if (!read_whole_file(path, &bytes, error)) return false;
  if (!decode_png(bytes, out, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

bool encode_png_rgb(int width, int height, const uint8_t* rgb, std::string* png, std::string* error) {
  // A negative width would become a huge size_t; as 0 it is harmless until encode_png_lines
  // refuses the empty picture.
  const size_t row_bytes = size_t(std::max(width, 0)) * 3;
  return encode_png_lines(
      width, height, false, [&](int y, uint8_t* line) { std::memcpy(line, rgb + size_t(y) * row_bytes, row_bytes); },
      nullptr, png, error);
}

bool encode_png_pixels(int width, int height, const Pixel* pixels, std::string* png, std::string* error,
                       PngEffort effort) {
  return encode_png_lines(
      width, height, false,
      [&](int y, uint8_t* line) {
        // Widened before multiplying, so the row offset is not computed in int.
        const Pixel* row = pixels + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
          line[3 * x] = pixel_red(row[x]);
          line[3 * x + 1] = pixel_green(row[x]);
          line[3 * x + 2] = pixel_blue(row[x]);
        }
      },
      nullptr, png, error, effort);
}

bool encode_png_indexed(int width, int height, const uint8_t* indices, const uint8_t* palette,
                        std::string* png, std::string* error) {
  const size_t row_bytes = size_t(std::max(width, 0));
  return encode_png_lines(
      width, height, true,
      [&](int y, uint8_t* line) { std::memcpy(line, indices + size_t(y) * row_bytes, row_bytes); }, palette, png,
      error);
}

bool write_png_rgb(const std::string& path, int width, int height, const uint8_t* rgb,
                   std::string* error) {
  std::string bytes;
  return write_encoded(path, encode_png_rgb(width, height, rgb, &bytes, error), bytes, error);
}

bool write_png_pixels(const std::string& path, int width, int height, const Pixel* pixels, std::string* error) {
  std::string bytes;
  return write_encoded(path, encode_png_pixels(width, height, pixels, &bytes, error), bytes, error);
}

bool write_png_indexed(const std::string& path, int width, int height, const uint8_t* indices,
                       const uint8_t* palette, std::string* error) {
  std::string bytes;
  return write_encoded(path, encode_png_indexed(width, height, indices, palette, &bytes, error), bytes,
                       error);
}
