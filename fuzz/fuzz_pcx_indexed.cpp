// The 8-bit PCX decoder over arbitrary bytes, into fixed destinations of exactly
// their size (a font strip buffer and a small one) and a 768-byte palette. A
// header the decoder refuses must be refused with the text the header check gives.
#include <cstdlib>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "image/pcx.h"

namespace {

void decode_into(const uint8_t* data, size_t size, size_t dest_bytes) {
  std::FILE* stream = fuzz::open_bytes(data, size);
  if (stream == nullptr) return;
  std::unique_ptr<uint8_t[]> dest(new uint8_t[dest_bytes]());
  std::unique_ptr<uint8_t[]> palette(new uint8_t[kPcxPaletteBytes]());
  const char* problem = nullptr;
  if (size >= size_t(kPcxHeaderBytes)) {
    problem = pcx_header_problem(parse_pcx_header(data), PcxDecoder::indexed);
  }
  ResourceArchive archive;
  try {
    decode_pcx_indexed(archive, stream, dest.get(), dest_bytes, palette.get());
  } catch (const fuzz::FatalExit& fatal) {
    std::fclose(stream);
    if (size >= size_t(kPcxHeaderBytes) && (problem == nullptr || fatal.text != problem)) std::abort();
    return;
  }
  std::fclose(stream);
  if (problem != nullptr) std::abort();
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
