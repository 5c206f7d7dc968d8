/*
 * Turns canvas pixels into packed RGB bytes and hands them to the JPEG writer under a name derived
 * from the page. The row count is settled first, as it sizes both the buffer and the image.
 */
#include "page/screenshot.h"

#include <algorithm>
#include <vector>

#include "image/jpeg.h"
#include "page/conventions.h"

std::string safe_page_file_stem(const char* page) {
  std::string name(page);
  for (char& c : name) {
    if (c == '/' || c == '\\') c = '_';
  }
  if (name.empty()) name.push_back('_');  // "" would save as the hidden ".jpg"
  if (name[0] == '.') name[0] = '_';
  return name;
}

std::string screenshot_file_name(const char* page) { return safe_page_file_stem(page) + ".jpg"; }

int32_t screenshot_rows(int32_t max_scroll) {
  // Added in 64 bits, so a max_scroll near INT32_MAX is clamped instead of overflowing.
  const int64_t rows = int64_t(max_scroll) + kScreenHeight;
  return int32_t(std::clamp<int64_t>(rows, 0, JPEG_MAX_DIMENSION));
}

Status save_page_picture(const Pixel* canvas, int32_t max_scroll, const char* current_page) {
  const int32_t rows = screenshot_rows(max_scroll);
  if (rows == 0) return {};  // a JPEG cannot be empty
  // The canvas must hold at least this many pixels, its rows following each other without gaps.
  const size_t count = size_t(rows) * kCanvasWidth;
  std::vector<uint8_t> rgb(count * 3);
  for (size_t i = 0; i < count; ++i) {
    rgb[3 * i] = pixel_red(canvas[i]);
    rgb[3 * i + 1] = pixel_green(canvas[i]);
    rgb[3 * i + 2] = pixel_blue(canvas[i]);
  }
  return write_jpeg(screenshot_file_name(current_page).c_str(), kScreenshotQuality, rgb.data(), kCanvasWidth, rows);
}
