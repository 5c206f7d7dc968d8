/*
 * Turns a fontconfig pattern into a font file's path and tells whether a path lies in a font
 * folder. Both queries go through started(), which loads one configuration on demand and keeps it
 * until the destructor; only find() also needs the font list built. A lookup parses the pattern,
 * lets fontconfig substitute and match, then rejects a match of another family.
 */
#include "maker/font_lookup.h"

#include <fontconfig/fontconfig.h>

#include <climits>
#include <cstdlib>

#include "system/confined_folder.h"

FontLookup::~FontLookup() {
  if (config_ != nullptr) FcConfigDestroy(config_);
}

// A failed load or font build is not remembered, so the next call tries again.
bool FontLookup::started(bool fonts) {
  if (config_ == nullptr) config_ = FcInitLoadConfig();
  if (config_ == nullptr) return false;
  // The fonts are listed only for a lookup: the folders alone are told without.
  if (fonts && !fonts_built_) fonts_built_ = FcConfigBuildFonts(config_) == FcTrue;
  return !fonts || fonts_built_;
}

bool FontLookup::in_font_folder(const std::string& placed) {
  if (!started(false)) return false;
  FcStrList* folders = FcConfigGetFontDirs(config_);
  if (folders == nullptr) return false;
  bool found = false;
  while (FcChar8* folder = FcStrListNext(folders)) {
    const std::string real = real_path(reinterpret_cast<const char*>(folder));
    if (!real.empty() && lies_inside(placed, real)) {
      found = true;
      // Leaves the loop rather than the method, so the list is still released below.
      break;
    }
  }
  FcStrListDone(folders);
  return found;
}

bool FontLookup::find(const std::string& pattern, std::string* file, std::string* error) {
  if (!started(true)) {
    *error = "fontconfig cannot start";
    return false;
  }
  FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
  if (wanted == nullptr) {
    *error = "is not a fontconfig pattern";
    return false;
  }
  FcChar8* family = nullptr;
  // Copied before the substitutions, which add fallback families to the pattern, and before the
  // pattern owning the string is destroyed.
  const std::string asked =
      FcPatternGetString(wanted, FC_FAMILY, 0, &family) == FcResultMatch ? reinterpret_cast<char*>(family) : "";
  FcConfigSubstitute(config_, wanted, FcMatchPattern);
  FcDefaultSubstitute(wanted);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config_, wanted, &result);
  FcPatternDestroy(wanted);
  if (match == nullptr) {
    *error = "matches no installed font";
    return false;
  }
  // A pattern naming no family, such as ":bold", accepts whatever matches.
  bool same_family = asked.empty();
  std::string found_family;
  // A font may carry several family names; one equal to the asked name, ignoring case, is enough.
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
    if (i == 0) found_family = reinterpret_cast<char*>(family);
    same_family = same_family || FcStrCmpIgnoreCase(family, reinterpret_cast<const FcChar8*>(asked.c_str())) == 0;
  }
  FcChar8* path = nullptr;
  const bool has_file = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch;
  // Copied because the path belongs to the match, destroyed next.
  const std::string found_file = has_file ? reinterpret_cast<char*>(path) : "";
  FcPatternDestroy(match);
  if (!has_file) {
    *error = "matches no font file";
    return false;
  }
  if (!same_family) {
    *error = "matches no installed font of the family \"" + asked + "\" (the nearest is \"" + found_family +
             "\", " + found_file + "); install the font, or write the name or file of one that is there";
    return false;
  }
  *file = found_file;
  return true;
}
