// The true-colour PCX decoder over arbitrary bytes, into fixed destinations of
// exactly their size (the loading picture's and a small odd slot). A header the
// decoder refuses must be refused with the text the header check gives; a
// decoded picture never writes a fourth byte nor a pixel outside its own size.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "image/pcx.h"

namespace {

constexpr Pixel kUntouched = 0xA5C3E1F7;

void decode_into(const uint8_t* data, size_t size, int32_t width, int32_t height) {
  std::FILE* stream = fuzz::open_bytes(data, size);
  if (stream == nullptr) return;
  const size_t count = size_t(width) * size_t(height);
  std::unique_ptr<Pixel[]> dest(new Pixel[count]);
  for (size_t i = 0; i < count; ++i) dest[i] = kUntouched;

  const char* problem = nullptr;
  int32_t picture_width = 0, picture_height = 0;
  if (size >= size_t(kPcxHeaderBytes)) {
    PcxHeader header = parse_pcx_header(data);
    problem = pcx_header_problem(header, PcxDecoder::rgb);
    picture_width = pcx_width(header);
    picture_height = pcx_height(header);
  }
  ResourceArchive archive;
  try {
    decode_pcx_rgb(archive, stream, dest.get(), width, height);
  } catch (const fuzz::FatalExit& fatal) {
    std::fclose(stream);
    // A cut-off header may be refused; a whole one only as the check says.
    if (size >= size_t(kPcxHeaderBytes) && (problem == nullptr || fatal.text != problem)) std::abort();
    return;
  }
  std::fclose(stream);
  if (problem != nullptr) std::abort();
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      Pixel p = dest[size_t(y) * size_t(width) + size_t(x)];
      if (pixel_fourth(p) != pixel_fourth(kUntouched)) std::abort();
      bool reached = size >= size_t(kPcxHeaderBytes) && x < picture_width && y < picture_height;
      if (!reached && p != kUntouched) std::abort();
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
