/*
 * Checks the library archive for what the reader's start-up needs and fills the strips that the
 * pages are later checked with. The loading picture is examined first, then each name in
 * kLibraryStrips, and whatever is wrong goes into the shared CheckReport as an error against the
 * library file. If all strips pass they are read from the given archive, otherwise from a
 * temporary copy with tiny strips placed in front. Markers are counted last, because that needs
 * the strips as read_font_strips left them.
 */
#include "tools/check_library.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "font/font.h"
#include "image/pcx.h"
#include "tools/archive_file.h"
#include "tools/check_pictures.h"
#include "tools/command.h"
#include "tools/pcx_encode.h"

namespace {

constexpr const char* kLibraryFile = "library.dat";
constexpr int32_t kLoadingWidth = 320;
constexpr int32_t kLoadingHeight = 200;
constexpr int32_t kMostMarkers = 255 - kFirstMarkedCode;  // codes 21 to 255

void library_error(CheckReport& report, const std::string& message) {
  report.add(Finding{0, kLibraryFile, 0, 0, Severity::error, message});
}

// Gives at most one finding. The size is compared only once the picture is found and accepted,
// since until then width and height are still 0 and would add a misleading size error.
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

// Whether the strip is there with a header the indexed decoder accepts.
bool strip_readable(ResourceArchive& library, const char* name, CheckReport& report) {
  const std::string what = std::string("font strip ") + quoted(name);
  const PictureFacts facts = examine_picture(library, name, PictureKind::pcx_indexed);
  if (!facts.found) {
    library_error(report, "no " + what);
  } else if (!facts.problem.empty()) {
    library_error(report, what + ": " + facts.problem);
  }
  return facts.found && facts.problem.empty();
}

// read_font_strips on a copy of the library in which an empty strip comes
// before each of the named ones: a lookup finds the first entry of a name.
void read_strips_with_stand_ins(const std::string& library_bytes, const std::vector<std::string>& names,
                                LibraryFontStrips& strips) {
  // The only pixel is 0, and a marker is a pixel of value 1, so this strip holds no glyphs.
  const uint8_t index = 0;
  const uint8_t palette[kPcxPaletteBytes] = {};
  const std::string empty_strip = encode_pcx_indexed(1, 1, &index, palette);
  std::string bytes;
  for (const std::string& name : names) append_archive_entry(bytes, name, empty_strip);
  bytes += library_bytes;

  // The flush matters because the copy is read back through another stream, which cannot see bytes
  // still held in this one's buffer.
  std::FILE* copy = std::tmpfile();
  if (copy == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), copy) != bytes.size() || std::fflush(copy) != 0) {
    tool_fail(2, std::string("cannot make a temporary copy of the library: ") + std::strerror(errno));
  }
  // The archive reopens its file by path at every lookup; the copy's own
  // descriptor gives it one that lasts as long as the copy.
  const std::string path = "/dev/fd/" + std::to_string(fileno(copy));
  if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
    std::fclose(probe);
  } else {
    tool_fail(2, "cannot reopen the temporary copy of the library as " + path);
  }
  ResourceArchive stand_in;
  stand_in.open_archive(path.c_str());
  read_font_strips(stand_in, strips);
  std::fclose(stand_in.stream);
  // Closed last: a tmpfile is deleted when it is closed, and the path made from its descriptor
  // ends with it.
  std::fclose(copy);
}

}  // namespace

void check_library(ResourceArchive& library, const std::string& library_bytes, LibraryFontStrips& strips,
                   CheckReport& report) {
  check_loading_picture(library, report);
  std::vector<std::string> unreadable;
  for (const LibraryStrip& strip : kLibraryStrips) {
    if (!strip_readable(library, strip.name, report)) unreadable.push_back(strip.name);
  }
  if (unreadable.empty()) {
    read_font_strips(library, strips);
  } else {
    read_strips_with_stand_ins(library_bytes, unreadable, strips);
  }
  for (int i = 0; i < kLibraryFontCount; ++i) {
    std::vector<uint8_t>& strip = strips.strips[i];
    // The smaller of the two lengths keeps the end of the count inside a strip that has fewer than
    // kMarkerColumns bytes.
    const auto marked = strip.begin() + std::min<ptrdiff_t>(kMarkerColumns, ptrdiff_t(strip.size()));
    const auto markers = int32_t(std::count(strip.begin(), marked, uint8_t(1)));
    // With 235 as the limit, 235 markers pass and 236 are reported as stopping the reader at the
    // 236th.
    if (markers <= kMostMarkers) continue;
    library_error(report, std::string("font strip ") + quoted(kLibraryStrips[i].name) + " has " +
                              std::to_string(markers) + " glyph markers; the reader stops at the " +
                              std::to_string(kMostMarkers + 1) + "th");
    std::fill(strip.begin(), strip.end(), 0);  // registering it would end the check
  }
}
