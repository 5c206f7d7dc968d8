// An issue's manifest, "issue.toml", as the build reads it: any text, parsed
// by toml++ and read for our keys. Nothing but findings comes out of a bad
// manifest (an exception escaping is a finding): each at a place inside the
// text, with a message. A manifest without errors is usable as it stands:
// every font given, its options in the ranges the strip maker takes.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "font/font.h"
#include "fuzz/fuzz_support.h"
#include "maker/issue_manifest.h"

namespace {

constexpr const char* kShownPath = "issue.toml";

void check_font(const ManifestFont& font, int index) {
  const LibraryFont& library_font = kLibraryFonts[index];
  const StripOptions& o = font.strip;
  if (!font.given || font.font.empty()) std::abort();
  if (o.pixels < 1 || o.pixels > 255) std::abort();
  if (o.height < 2 || o.height > library_font.height) std::abort();
  if (o.baseline != -1 && (o.baseline < 1 || o.baseline > o.height)) std::abort();
  if (o.stride != kLibraryStrips[library_font.strip].stride) std::abort();
  if (o.first < kFirstMarkedCode || o.first > 255) std::abort();
  names_font_file(font.font);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<Finding> findings;
  const Manifest manifest = read_manifest(text, kShownPath, findings);
  const int32_t lines = int32_t(std::count(text.begin(), text.end(), '\n')) + 1;
  bool errors = false;
  for (const Finding& finding : findings) {
    if (finding.entry != kShownPath || finding.message.empty()) std::abort();
    if (finding.line < 1 || finding.line > lines || finding.column < 1) std::abort();
    errors = errors || finding.severity == Severity::error;
  }
  if (errors) return 0;
  for (int i = 0; i < kLibraryFontCount; ++i) check_font(manifest.fonts[i], i);
  for (const ManifestEntry& entry : manifest.first) {
    if (entry.place.line < 1 || entry.place.line > lines) std::abort();
  }
  return 0;
}
