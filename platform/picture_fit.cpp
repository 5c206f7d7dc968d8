/*
 * Computes where a picture lies in an output and takes pointer positions back through the same
 * geometry. place_picture yields the rectangle, which map_to_picture must receive with the same
 * layout and picture size to invert it. Products are taken in 64 bits before dividing, so large
 * sizes do not overflow.
 */
#include "platform/picture_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

int whole_factor(int output_width, int output_height, int picture_width, int picture_height) {
  if (picture_width <= 0 || picture_height <= 0) return 1;
  // A 640 x 400 picture in 1920 x 1080 allows 3 across but 2 down, so 2. A picture larger than the
  // output divides to 0 and is raised to 1.
  return std::max(1, std::min(output_width / picture_width, output_height / picture_height));
}

PictureRect place_picture(PictureLayout layout, int output_width, int output_height, int picture_width,
                          int picture_height) {
  switch (layout) {
    case PictureLayout::top_left:
      return {0, 0, picture_width, picture_height};
    case PictureLayout::stretched:
      return {0, 0, output_width, output_height};
    case PictureLayout::scaled: {
      int factor = whole_factor(output_width, output_height, picture_width, picture_height);
      return {0, 0, picture_width * factor, picture_height * factor};
    }
    case PictureLayout::fitted:
      break;
  }
  if (picture_width <= 0 || picture_height <= 0 || output_width <= 0 || output_height <= 0) return {};
  // Compare the aspects in 64 bits: output_w / output_h against picture_w / picture_h.
  int64_t wide = int64_t(output_width) * picture_height;
  int64_t tall = int64_t(output_height) * picture_width;
  PictureRect rect;
  // For 640 x 400 in 1024 x 768, wide is 409600 and tall 491520, so the width fills: 1024 x 640
  // with y = 64.
  if (wide >= tall) {  // bars at the sides
    rect.height = output_height;
    rect.width = int(int64_t(output_height) * picture_width / picture_height);
  } else {
    rect.width = output_width;
    rect.height = int(int64_t(output_width) * picture_height / picture_width);
  }
  rect.x = (output_width - rect.width) / 2;
  rect.y = (output_height - rect.height) / 2;
  return rect;
}

void map_to_picture(PictureLayout layout, const PictureRect& rect, int picture_width, int picture_height,
                    int& x, int& y) {
  if (layout == PictureLayout::top_left) return;
  if (layout == PictureLayout::scaled) {
    // Whole blocks, and beyond the picture as unscaled positions are: not held inside it.
    int factor = picture_width > 0 ? std::max(1, rect.width / picture_width) : 1;
    // Plain division rounds toward zero and would put -1 at factor 2 on pixel 0, inside the
    // picture; rounding down gives -1.
    auto floor_divide = [](int value, int by) { return value >= 0 ? value / by : -((-value + by - 1) / by); };
    x = floor_divide(x, factor);
    y = floor_divide(y, factor);
    return;
  }
  if (rect.width <= 0 || rect.height <= 0 || picture_width <= 0 || picture_height <= 0) {
    x = 0;
    y = 0;
    return;
  }
  auto scale = [](int position, int origin, int size, int picture) {
    // With that 1024 x 640 rectangle at y = 64, pointer y 384 becomes 320 * 400 / 640 = 200, and a
    // pointer on the top bar is held at 0.
    int64_t value = int64_t(position - origin) * picture / size;
    return int(std::clamp<int64_t>(value, 0, picture - 1));
  };
  x = scale(x, rect.x, rect.width, picture_width);
  y = scale(y, rect.y, rect.height, picture_height);
}

int wheel_delta(float notches, bool flipped) {
  if (!std::isfinite(notches)) return 0;
  double delta = std::round(double(notches) * kWheelNotch);
  if (flipped) delta = -delta;
  // Clamped while still a double, since converting an out-of-range value to int is undefined: 300
  // notches make 36000, held to 32767.
  return int(std::clamp(delta, -32768.0, 32767.0));
}
