/*
 * Makes JPEG bytes and decodes JPEG files for the picture tests. Samples go straight through the
 * shared fixture encoder, or through write_jpeg into a temporary file that is read back as a
 * string. The decoding helper opens a file, hands the stream to read_jpeg_stream and closes it
 * itself.
 */
#include "tests/picture/jpeg_fixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "tests/hardening/fixtures.h"
#include "tests/support/failure_checks.h"

namespace test {

std::string encode_jpeg(int width, int height, int components, J_COLOR_SPACE space,
                        const std::vector<uint8_t>& samples, int quality) {
  return fixture::encode_jpeg(width, height, components, space, samples, quality);
}

std::string progressive_grey_jpeg(int width, int height, const std::vector<uint8_t>& grey, int scans, int written) {
  // The 63 AC coefficients take one scan each, which leaves the rest for DC: 64 scans give one DC
  // step at full precision, 65 give two, first without the lowest bit and then that bit.
  const int steps = scans - 63;  // of the DC coefficients
  if (steps < 1 || written < 1 || written > scans) throw std::invalid_argument("no such scan script");
  std::vector<jpeg_scan_info> script;
  auto add = [&](int first, int last, int high, int low) { script.push_back({1, {0}, first, last, high, low}); };
  add(0, 0, 0, steps - 1);
  for (int bit = steps - 1; bit > 0; --bit) add(0, 0, bit, bit - 1);
  for (int k = 1; k < DCTSIZE2; ++k) add(k, k, 0, 0);
  // Only ever shortens the script, as written is at most scans.
  script.resize(size_t(written));
  return fixture::encode_jpeg(width, height, 1, JCS_GRAYSCALE, grey, 100, false, script);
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
