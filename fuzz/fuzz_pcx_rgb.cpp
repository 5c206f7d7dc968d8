// The true-colour PCX decoder over arbitrary bytes, into fixed destinations of
// exactly their size (the loading picture's and a small odd slot). A header the
// decoder refuses must be refused with the text the header check gives, the
// destination untouched; a decoded picture never writes a fourth byte nor a
// pixel outside its own size.
#include <cstdlib>
#include <memory>

#include "fuzz/pcx_checked.h"

namespace {

constexpr Pixel kUntouched = 0xA5C3E1F7;

TAVRO_FUZZ_UNTRACED void decode_into(const uint8_t* data, size_t size, int32_t width, int32_t height) {
  const size_t count = size_t(width) * size_t(height);
  std::unique_ptr<Pixel[]> dest(new Pixel[count]);
  for (size_t i = 0; i < count; ++i) dest[i] = kUntouched;
  const bool decoded = fuzz::decode_pcx_checked(data, size, PcxDecoder::rgb, [&](std::FILE* stream) {
    return decode_pcx_rgb(stream, dest.get(), width, height);
  });
  if (!decoded) {
    for (size_t i = 0; i < count; ++i) {
      if (dest[i] != kUntouched) std::abort();
    }
    return;
  }
  const PcxHeader header = fuzz::pcx_header_of(data, size);
  const int32_t picture_width = pcx_width(header), picture_height = pcx_height(header);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      Pixel p = dest[size_t(y) * size_t(width) + size_t(x)];
      if (pixel_fourth(p) != pixel_fourth(kUntouched)) std::abort();
      if ((x >= picture_width || y >= picture_height) && p != kUntouched) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::set_up();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  decode_into(data, size, 320, 200);
  decode_into(data, size, 17, 9);
  return 0;
}
