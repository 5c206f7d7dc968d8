// A picture source as the build takes it: the first byte picks the file's
// name (a PNG, a JPEG or a PCX), the rest is the file. An error leaves no
// entry; a picture accepted has a size the reader takes. A JPEG or PCX is
// stored as it is; a PNG becomes a PCX that the reader's decoder reads whole
// into a slot of the picture's size, every pixel the PNG's own colour, or the
// key colour where the PNG is less than half opaque. A PNG or JPEG claiming
// more than kFuzzPicturePixels is run no further.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/sizes.h"
#include "fuzz/fuzz_support.h"
#include "image/pcx.h"
#include "image/png_io.h"
#include "maker/picture_source.h"

namespace {

struct Source {
  const char* name;
  bool png;
};
constexpr Source kSources[] = {{"p.png", true}, {"p.jpg", false}, {"p.pcx", false}, {"P.PNG", true}};
constexpr Pixel kKey = make_pixel(255, 0, 255);
constexpr uint8_t kOpaqueFrom = 128;

// The colour the reader should draw at pixel i of the PNG.
Pixel expected_colour(const PngImage& png, size_t i) {
  if (png.paletted) {
    const uint8_t index = png.indices[i];
    if (!png.alpha.empty() && png.alpha[index] < kOpaqueFrom) return kKey;
    const uint8_t* c = png.palette.data() + size_t(index) * 3;
    return make_pixel(c[0], c[1], c[2]);
  }
  if (!png.alpha.empty() && png.alpha[i] < kOpaqueFrom) return kKey;
  const uint8_t* c = png.rgb.data() + i * 3;
  return make_pixel(c[0], c[1], c[2]);
}

TAVRO_FUZZ_UNTRACED void check_pixels(const PngImage& png, const std::vector<Pixel>& slot) {
  for (size_t i = 0; i < slot.size(); ++i) {
    if ((slot[i] & 0x00FFFFFFu) != expected_colour(png, i)) std::abort();
  }
}

void check_png_made(const std::string& source, const ConvertedPicture& made) {
  PngImage png;
  std::string error;
  if (!decode_png_keeping_alpha(source, &png, &error)) std::abort();
  if (png.width != made.width || png.height != made.height) std::abort();
  if (made.bytes.size() < size_t(kPcxHeaderBytes)) std::abort();
  const PcxHeader header = parse_pcx_header(reinterpret_cast<const uint8_t*>(made.bytes.data()));
  if (pcx_header_problem(header, PcxDecoder::rgb) != nullptr) std::abort();
  if (pcx_width(header) != made.width || pcx_height(header) != made.height) std::abort();
  std::FILE* stream = fuzz::open_bytes(reinterpret_cast<const uint8_t*>(made.bytes.data()), made.bytes.size());
  if (stream == nullptr) std::abort();
  std::vector<Pixel> slot(size_t(made.width) * size_t(made.height));
  uint64_t missing = 0;
  const Status decoded = decode_pcx_rgb(stream, slot.data(), made.width, made.height, &missing);
  std::fclose(stream);
  if (!decoded.ok() || missing != 0) std::abort();
  check_pixels(png, slot);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Source& source = kSources[data[0] % 4];
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (fuzz::png_claims_too_many(bytes) || fuzz::jpeg_claims_too_many(bytes)) return -1;
  const ConvertedPicture made = convert_picture(source.name, bytes);
  if (!made.error.empty()) {
    if (!made.bytes.empty()) std::abort();
    return 0;
  }
  if (made.bytes.empty() || picture_pixel_count(made.width, made.height) <= 0) std::abort();
  if (!source.png) {
    if (made.bytes != bytes) std::abort();
    return 0;
  }
  check_png_made(bytes, made);
  return 0;
}
