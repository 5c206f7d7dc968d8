// What both PCX targets hold their decoder to: a stream over the input, and a
// header refused exactly when pcx_header_problem says so, as a failure of the
// library family with its text. A header cut off by the end of the input reads
// as zeros from there on.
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

// Runs decode(stream), a decoder call returning its Status, over the bytes;
// true when it decoded the picture.
template <class Decode>
bool decode_pcx_checked(const uint8_t* data, size_t size, PcxDecoder decoder, Decode decode) {
  std::FILE* stream = open_bytes(data, size);
  if (stream == nullptr) return false;
  const char* problem = pcx_header_problem(pcx_header_of(data, size), decoder);
  const Status status = decode(stream);
  std::fclose(stream);
  if (status.ok()) {
    if (problem != nullptr) std::abort();
    return true;
  }
  if (problem == nullptr || !(status.failure() == library_failure(problem))) std::abort();
  return false;
}

}  // namespace fuzz
