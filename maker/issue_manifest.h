// An issue's manifest, "issue.toml": the title, the six fonts by the names
// pages use, the loading picture, the folders of pages, pictures and music, and the
// entries packed first. Read with toml++; keys it does not know are warned about.
#pragma once

#include <string>
#include <vector>

#include "page/library_fonts.h"
#include "checker/check_report.h"
#include "maker/font_strip.h"

inline constexpr const char* kManifestFile = "issue.toml";

struct ManifestPlace {
  int32_t line = 1;
  int32_t column = 1;
};

struct ManifestFont {
  bool given = false;
  // A font file inside the folder (relative to it) or in a font folder
  // of the system (absolute), or a fontconfig pattern.
  std::string font;
  StripOptions strip;
  ManifestPlace place;  // of its table, or of its font when given
  ManifestPlace pixels_place;  // of its pixels
};

struct ManifestEntry {
  std::string name;
  ManifestPlace place;
};

// Every folder and file named is relative to the folder and inside
// it: a path that is absolute or leads out (through "..") is an error at its
// place.
struct Manifest {
  std::string title;
  std::string loading = "loading.png";
  ManifestPlace loading_place;
  std::string pages = "pages";
  ManifestPlace pages_place;
  std::string pictures = "pictures";
  ManifestPlace pictures_place;
  std::string music = "music";  // the soundtrack's files; the folder may be missing unless named
  bool music_named = false;
  ManifestPlace music_place;
  std::vector<ManifestEntry> first;  // entries packed before the others, in this order
  ManifestFont fonts[kLibraryFontCount];  // in the order of kLibraryFonts
};

// Reads the manifest's text. Problems become findings at their place in
// `shown_path` (group 0); the manifest is usable when none is an error.
Manifest read_manifest(const std::string& text, const std::string& shown_path, std::vector<Finding>& findings);

// Whether a manifest's font names a file (it ends in .ttf, .otf or .ttc, in any
// letter case, or holds a '/') rather than a fontconfig pattern.
bool names_font_file(const std::string& font);
