// The 8-bit PCX decoder over arbitrary bytes, into fixed destinations of exactly
// their size (a font strip buffer and a small one) and a 768-byte palette. A
// header the decoder refuses must be refused with the text the header check
// gives, the destination and the palette untouched.
#include <cstdlib>
#include <memory>

#include "fuzz/pcx_checked.h"

namespace {

TAVRO_FUZZ_UNTRACED void decode_into(const uint8_t* data, size_t size, size_t dest_bytes) {
  std::unique_ptr<uint8_t[]> dest(new uint8_t[dest_bytes]());
  std::unique_ptr<uint8_t[]> palette(new uint8_t[kPcxPaletteBytes]());
  const bool decoded = fuzz::decode_pcx_checked(data, size, PcxDecoder::indexed, [&](std::FILE* stream) {
    return decode_pcx_indexed(stream, dest.get(), dest_bytes, palette.get());
  });
  if (decoded) return;
  for (size_t i = 0; i < dest_bytes; ++i) {
    if (dest[i] != 0) std::abort();
  }
  for (int i = 0; i < kPcxPaletteBytes; ++i) {
    if (palette[size_t(i)] != 0) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::set_up();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  decode_into(data, size, 2048 * 60);
  decode_into(data, size, 37);
  return 0;
}
