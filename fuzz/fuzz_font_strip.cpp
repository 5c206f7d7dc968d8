// The strip maker on font bytes, FreeType under the options the build gives it:
// the first five bytes of the input choose the options within their ranges,
// the rest is the font file. The maker either says why it cannot make the
// strip or makes one the reader takes: a 256-colour PCX of the strip's size,
// markers (and nothing else) in row 0 of the first 2040 columns, as many as
// the codes it says fit, ink only in rows 1 to height - 1 (solid: of one
// value), which start-up reads into a font.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "font/font.h"
#include "fuzz/fuzz_support.h"
#include "image/pcx.h"
#include "maker/font_strip.h"

namespace {

constexpr size_t kOptionBytes = 5;

StripOptions options_of(const uint8_t* bytes) {
  StripOptions o;
  o.pixels = 1 + bytes[0] % 255;
  o.height = 2 + bytes[1] % (kStripRows - 1);
  const int baseline = bytes[2] % (o.height + 1);
  o.baseline = baseline == 0 ? -1 : baseline;
  o.stride = (bytes[3] & 1) != 0 ? 2100 : 2048;
  o.solid = (bytes[3] & 2) != 0;
  o.cp437 = (bytes[3] & 4) != 0;
  o.first = kFirstMarkedCode + bytes[4] % (256 - kFirstMarkedCode);
  return o;
}

// The last code that fits, from "codes 20..N fit; ..." (19 when none does).
int last_fit(const std::string& fits) {
  int first = 0, last = 0;
  if (std::sscanf(fits.c_str(), "codes %d..%d fit;", &first, &last) == 2 && first == kFirstMarkedCode) return last;
  if (fits.rfind("no code fits;", 0) == 0) return kFirstMarkedCode - 1;
  std::abort();
}

TAVRO_FUZZ_UNTRACED void check_strip(const std::vector<uint8_t>& strip, const StripOptions& o, int markers) {
  int counted = 0;
  for (int x = 0; x < o.stride; ++x) {
    const uint8_t value = strip[size_t(x)];
    if (value > 1 || (value == 1 && x >= kMarkerColumns)) std::abort();
    counted += value;
  }
  if (counted != markers) std::abort();
  for (int row = 1; row < kStripRows; ++row) {
    const uint8_t* line = strip.data() + size_t(row) * size_t(o.stride);
    for (int x = 0; x < o.stride; ++x) {
      if (line[x] == 0) continue;
      if (row >= o.height || x >= kMarkerColumns) std::abort();
      if (o.solid && line[x] != 255) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kOptionBytes) return 0;
  const StripOptions o = options_of(data);
  const std::string_view font(reinterpret_cast<const char*>(data + kOptionBytes), size - kOptionBytes);
  FontStrip made;
  std::string error;
  if (!make_font_strip(font, o, &made, &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  std::vector<uint8_t> strip(size_t(o.stride) * kStripRows, 0xEE);
  uint8_t palette[kPcxPaletteBytes];
  std::FILE* stream = fuzz::open_bytes(reinterpret_cast<const uint8_t*>(made.pcx.data()), made.pcx.size());
  if (stream == nullptr) std::abort();
  uint64_t missing = 0;
  const Status decoded = decode_pcx_indexed(stream, strip.data(), strip.size(), palette, &missing);
  std::fclose(stream);
  if (!decoded.ok() || missing != 0) std::abort();
  const int fit = last_fit(made.fits);
  check_strip(strip, o, fit - kFirstMarkedCode + 1);
  FontTable table;
  if (!table.add_font("Arial", strip.data(), o.height, 1, 8, o.solid ? 0 : 1, o.stride).ok()) std::abort();
  return 0;
}
