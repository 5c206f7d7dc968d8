// What both PCX targets hold their decoder to: a stream over the input, and a
// header refused exactly when pcx_header_problem says so, with its text. A
// header cut off by the end of the input reads as zeros from there on.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "image/pcx.h"

namespace fuzz {

inline PcxHeader pcx_header_of(const uint8_t* data, size_t size) {
  uint8_t bytes[kPcxHeaderBytes] = {};
  std::memcpy(bytes, data, std::min(size, size_t(kPcxHeaderBytes)));
  return parse_pcx_header(bytes);
}

// Runs decode(archive, stream) over the bytes; true when it decoded the picture.
template <class Decode>
bool decode_pcx_checked(const uint8_t* data, size_t size, PcxDecoder decoder, Decode decode) {
  std::FILE* stream = open_bytes(data, size);
  if (stream == nullptr) return false;
  const char* problem = pcx_header_problem(pcx_header_of(data, size), decoder);
  ResourceArchive archive;
  try {
    decode(archive, stream);
  } catch (const FatalExit& fatal) {
    std::fclose(stream);
    if (problem == nullptr || fatal.text != problem) std::abort();
    return false;
  }
  std::fclose(stream);
  if (problem != nullptr) std::abort();
  return true;
}

}  // namespace fuzz
