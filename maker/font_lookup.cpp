#include "maker/font_lookup.h"

#include <fontconfig/fontconfig.h>

FontLookup::~FontLookup() {
  if (config_ != nullptr) FcConfigDestroy(config_);
}

bool FontLookup::find(const std::string& pattern, std::string* file, std::string* error) {
  if (config_ == nullptr) config_ = FcInitLoadConfigAndFonts();
  if (config_ == nullptr) {
    *error = "fontconfig cannot start";
    return false;
  }
  FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
  if (wanted == nullptr) {
    *error = "is not a fontconfig pattern";
    return false;
  }
  FcChar8* family = nullptr;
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
  bool same_family = asked.empty();
  std::string found_family;
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
    if (i == 0) found_family = reinterpret_cast<char*>(family);
    same_family = same_family || FcStrCmpIgnoreCase(family, reinterpret_cast<const FcChar8*>(asked.c_str())) == 0;
  }
  FcChar8* path = nullptr;
  const bool has_file = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch;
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
