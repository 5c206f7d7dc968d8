#include "tools/check_library.h"

#include <algorithm>

#include "font/font.h"
#include "image/pcx.h"
#include "tools/check_pictures.h"

namespace {

constexpr const char* kLibraryFile = "library.dat";
constexpr int32_t kLoadingWidth = 320;
constexpr int32_t kLoadingHeight = 200;
constexpr int32_t kMostMarkers = 255 - kFirstMarkedCode;  // codes 21 to 255

struct StripEntry {
  const char* name;
  int32_t stride;
};

// The strips in the order and buffer sizes of read_font_strips (page/library_fonts.h).
constexpr StripEntry kStrips[kLibraryFontCount] = {
    {"fonts.pcx", 2048},  {"fontl.pcx", 2048},  {"arial.pcx", 2048},
    {"ariala.pcx", 2048}, {"arials.pcx", 2048}, {"ariall.pcx", 2100},
};

void library_error(CheckReport& report, const std::string& message) {
  report.add(Finding{0, kLibraryFile, 0, 0, Severity::error, message});
}

void check_loading_picture(ResourceArchive& library, CheckReport& report) {
  const std::string what = "loading picture \"loading.pcx\"";
  const PictureFacts facts = examine_picture(library, "loading.pcx", PictureKind::pcx_rgb);
  if (!facts.found) {
    library_error(report, "no " + what);
  } else if (!facts.problem.empty()) {
    library_error(report, what + ": " + facts.problem);
  } else if (facts.width != kLoadingWidth || facts.height != kLoadingHeight) {
    library_error(report, what + " is " + std::to_string(facts.width) + " x " + std::to_string(facts.height) +
                              ", not 320 x 200");
  }
}

// Reads one strip as start-up does; false (and the buffer left zero) where the reader would stop.
bool read_strip(ResourceArchive& library, const StripEntry& entry, std::vector<uint8_t>& strip,
                uint8_t palette[kPcxPaletteBytes], CheckReport& report) {
  const std::string what = std::string("font strip ") + quoted(entry.name);
  const PictureFacts facts = examine_picture(library, entry.name, PictureKind::pcx_indexed);
  if (!facts.found) {
    library_error(report, "no " + what);
    return false;
  }
  if (!facts.problem.empty()) {
    library_error(report, what + ": " + facts.problem);
    return false;
  }
  load_pcx_indexed(library, entry.name, strip.data(), strip.size(), palette);
  const auto marked = strip.begin() + std::min<ptrdiff_t>(kMarkerColumns, ptrdiff_t(strip.size()));
  const auto markers = int32_t(std::count(strip.begin(), marked, uint8_t(1)));
  if (markers > kMostMarkers) {
    library_error(report, what + " has " + std::to_string(markers) + " glyph markers; the reader stops at the " +
                              std::to_string(kMostMarkers + 1) + "th");
    return false;
  }
  return true;
}

}  // namespace

void check_library(ResourceArchive& library, LibraryFontStrips& strips, CheckReport& report) {
  check_loading_picture(library, report);
  for (int i = 0; i < kLibraryFontCount; ++i) {
    std::vector<uint8_t>& strip = strips.strips[i];
    strip.assign(size_t(kStrips[i].stride) * kStripRows, 0);
    if (!read_strip(library, kStrips[i], strip, strips.palette, report)) std::fill(strip.begin(), strip.end(), 0);
  }
}
