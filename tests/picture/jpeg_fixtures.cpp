#include "tests/picture/jpeg_fixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "tests/support/failure_checks.h"

namespace test {

std::string encode_jpeg(int width, int height, int components, J_COLOR_SPACE space,
                        const std::vector<uint8_t>& samples, int quality) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = components;
  info.in_color_space = space;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const size_t row_length = size_t(width) * size_t(components);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPLE*>(samples.data() + info.next_scanline * row_length);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

std::string write_jpeg_bytes(int width, int height, const std::vector<uint8_t>& rgb, int quality) {
  TempDir dir;
  const std::string path = dir.file("fixture.jpg");
  EXPECT_OK(write_jpeg(path.c_str(), quality, rgb.data(), width, height));
  return read_file(path);
}

JpegPicture decode_jpeg_file(const std::string& path) {
  JpegPicture picture;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) throw std::runtime_error("cannot open " + path);
  read_jpeg_stream(file, &picture);
  std::fclose(file);
  return picture;
}

bool near_colour(Pixel actual, Pixel expected, int tolerance) {
  return std::abs(pixel_red(actual) - pixel_red(expected)) <= tolerance &&
         std::abs(pixel_green(actual) - pixel_green(expected)) <= tolerance &&
         std::abs(pixel_blue(actual) - pixel_blue(expected)) <= tolerance;
}

}  // namespace test
