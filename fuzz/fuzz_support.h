// What the fuzz targets share: a private working folder (archive paths are at
// most 19 characters, so archives are written there under short names). The
// core returns its failures, so a failure is an ordinary answer to an input;
// the targets hold it to what the input calls for, and abort where it is not.
//
// Every target keeps each input cheap, so that it runs a thousand inputs a
// second or more: pictures are small (kFuzzPicturePixels), pages are laid out
// under a budget of their own (kFuzzPageBudget), and an input that would have
// the code decode a large picture is run no further (the edges of the limits
// are held by the hostile tables in tests/hardening, not by the fuzzer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "page/document.h"

// On the targets' own checks of what the code made: their loops over pixels
// and bytes need no coverage, and tracing them would cost more than the code.
#define TAVRO_FUZZ_UNTRACED __attribute__((no_sanitize("coverage")))

namespace fuzz {

// The most pixels a picture of a fuzz input may have: pictures the code
// decodes, or converts, at their own size are refused above it. Small: every
// picture of a page is drawn for each of its slots, up to 100 of them.
inline constexpr int64_t kFuzzPicturePixels = 64 * 64;

// A page's budget in the targets that lay pages out: four pictures of the
// largest size, as the reader's budget holds four of its largest, and a canvas
// of 768 rows.
inline constexpr PageMemoryBudget kFuzzPageBudget{4 * kFuzzPicturePixels * int64_t(sizeof(Pixel)),
                                                  int64_t(kCanvasWidth) * 768 * int64_t(sizeof(Pixel))};

// Makes a fresh temporary folder the current one (removed at exit). Call once
// from LLVMFuzzerInitialize.
void set_up();

// Writes bytes to path (relative to the working folder), replacing the file.
void write_file(const char* path, const uint8_t* data, size_t size);
void write_file(const char* path, const std::string& bytes);

// The bytes of an archive entry: name, NUL, 32-bit little-endian size, data.
std::string archive_entry(const std::string& name, const uint8_t* data, size_t size);

// A read-only stream over the bytes (nullptr for none, as fmemopen refuses 0 bytes).
std::FILE* open_bytes(const uint8_t* data, size_t size);

// Whether the bytes could make a JPEG decoder decode more than
// kFuzzPicturePixels pixels: some frame header among them (any bytes that read
// as one) claims more, and no more than kMaxPicturePixels, which the decoder
// refuses from its header alone.
bool jpeg_claims_too_many(std::string_view bytes);

// The same of a PNG: its header claims more than kFuzzPicturePixels pixels,
// and no more than kMaxPicturePixels.
bool png_claims_too_many(std::string_view bytes);

}  // namespace fuzz
