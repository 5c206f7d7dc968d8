/*
 * Runs what start-up needs from the library through the reader's own decoders and turns missing,
 * refused or short entries into error findings, so that one bad strip does not keep the others
 * from being looked at. check_library takes the loading picture first, then fills the strip
 * buffers, and only then counts markers, which it does on the decoded pixels.
 * register_checked_fonts works from those same buffers, so check_library has to have run on them
 * before.
 */
#include "checker/check_library.h"

#include <algorithm>
#include <string>
#include <vector>

#include "font/font.h"
#include "image/pcx.h"
#include "page/conventions.h"
#include "checker/check_pictures.h"

namespace {

constexpr const char* kLibraryFile = kLibraryArchivePath;
constexpr int32_t kMostMarkers = 255 - kFirstMarkedCode;  // codes 21 to 255

// All these findings share one place, line and column 0 of the library, so the message alone tells
// two of them apart when the report drops duplicates.
void library_error(CheckReport& report, const std::string& message) {
  report.add(Finding{0, kLibraryFile, 0, 0, Severity::error, message});
}

std::string stops_with(const std::string& text) { return "the reader stops with \"" + text + "\""; }

Status check_loading_picture(ResourceArchive& library, CheckReport& report) {
  const std::string what = std::string("loading picture \"") + kLoadingPicture + "\"";
  const Result<PictureFacts> facts = examine_picture(library, kLoadingPicture, PictureDecoder::pcx_rgb);
  if (!facts.ok()) return facts.failure();
  if (!facts->found) {
    library_error(report, "no " + what);
  } else if (!facts->problem.empty()) {
    library_error(report, what + ": " + facts->problem);
  } else {
    // A wrong size is reported and the decode below still runs, so one picture can give both a
    // size finding and a shortfall finding.
    if (facts->width != kLoadingImageWidth || facts->height != kLoadingImageHeight) {
      std::string message = what + " is " + std::to_string(facts->width) + " x " + std::to_string(facts->height);
      message += ", not " + std::to_string(kLoadingImageWidth) + " x " + std::to_string(kLoadingImageHeight);
      library_error(report, message);
    }
    // Decoded as start-up decodes it, for what its entry lacks.
    std::vector<Pixel> loading(size_t(kLoadingImageWidth) * kLoadingImageHeight);
    PictureShortfall shortfall;
    TAVRO_TRY(load_pcx_rgb(library, kLoadingPicture, loading.data(), kLoadingImageWidth, kLoadingImageHeight,
                           &shortfall.missing_bytes));
    if (shortfall.missing_bytes != 0) library_error(report, shortfall_message(what, shortfall));
  }
  return {};
}

// Reads the strip when it is there with a header the indexed decoder accepts;
// otherwise it stays zero-filled, as the reader's buffer starts.
Status read_strip(ResourceArchive& library, int index, LibraryFontStrips& strips, CheckReport& report) {
  const LibraryStrip& entry = kLibraryStrips[index];
  std::vector<uint8_t>& strip = strips.strips[index];
  // Sized before the entry is looked at, so a missing or refused strip still leaves a full buffer
  // of zeros, in which report_markers counts nothing.
  strip.assign(size_t(entry.stride) * kStripRows, 0);
  const std::string what = std::string("font strip ") + quoted(entry.name);
  const Result<PictureFacts> facts = examine_picture(library, entry.name, PictureDecoder::pcx_indexed);
  if (!facts.ok()) return facts.failure();
  if (!facts->found) {
    library_error(report, "no " + what);
  } else if (!facts->problem.empty()) {
    library_error(report, what + ": " + facts->problem);
  } else {
    PictureShortfall shortfall;
    // A header that passed does not promise that the load will. A refusal here becomes a finding
    // and the caller goes on to the next strip, unlike the loading picture, whose failed load ends
    // the check.
    if (Status read = load_pcx_indexed(library, entry.name, strip.data(), strip.size(), strips.palette,
                                       &shortfall.missing_bytes);
        !read) {
      library_error(report, what + ": " + stops_with(read.failure().text));
    } else if (shortfall.missing_bytes != 0) {
      library_error(report, shortfall_message(what, shortfall));
    }
  }
  return {};
}

void report_markers(int index, const LibraryFontStrips& strips, CheckReport& report) {
  const std::vector<uint8_t>& strip = strips.strips[index];
  // Markers are the pixels of value 1 among the first kMarkerColumns bytes of the strip; the
  // minimum keeps the range inside a shorter buffer.
  const auto marked = strip.begin() + std::min<ptrdiff_t>(kMarkerColumns, ptrdiff_t(strip.size()));
  const auto markers = int32_t(std::count(strip.begin(), marked, uint8_t(1)));
  // 235 markers still pass; with 236 the message says the strip has 236 and that the reader stops
  // at the 236th.
  if (markers <= kMostMarkers) return;
  library_error(report, std::string("font strip ") + quoted(kLibraryStrips[index].name) + " has " +
                            std::to_string(markers) + " glyph markers; the reader stops at the " +
                            std::to_string(kMostMarkers + 1) + "th");
}

}  // namespace

Status check_library(ResourceArchive& library, LibraryFontStrips& strips, CheckReport& report) {
  TAVRO_TRY(check_loading_picture(library, report));
  for (int i = 0; i < kLibraryFontCount; ++i) TAVRO_TRY(read_strip(library, i, strips, report));
  // A second loop, so the load findings of all strips are added before any marker finding. The
  // report's sort is stable and their place is the same, so they print in that order too.
  for (int i = 0; i < kLibraryFontCount; ++i) report_markers(i, strips, report);
  return {};
}

void register_checked_fonts(Document& document, const LibraryFontStrips& strips) {
  for (const LibraryFont& font : kLibraryFonts) {
    const int32_t stride = kLibraryStrips[font.strip].stride;
    const uint8_t* pixels = strips.strips[font.strip].data();
    // When the strip is refused, the font is registered again under the same name and measures but
    // without pixels, so pages that name it can still be checked.
    if (!document.add_font(font.name, pixels, font.height, font.spacing, font.space_width, font.alpha, stride)) {
      // Reported above; without its strip the font draws nothing.
      (void)document.add_font(font.name, nullptr, font.height, font.spacing, font.space_width, font.alpha, stride);
    }
  }
}
