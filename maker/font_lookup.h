// Fonts named by fontconfig patterns ("Liberation Sans:bold"), resolved to
// files the way Linux programs find their fonts.
#pragma once

#include <string>

struct _FcConfig;

class FontLookup {
 public:
  FontLookup() = default;
  ~FontLookup();
  FontLookup(const FontLookup&) = delete;
  FontLookup& operator=(const FontLookup&) = delete;

  // The file of the best match for the pattern, when its family is the one
  // the pattern names (fontconfig always offers something, often another
  // family); false with what was found instead. Fontconfig starts on the
  // first call of either.
  bool find(const std::string& pattern, std::string* file, std::string* error);

  // Whether the file of that real path lies in a folder fontconfig takes
  // fonts from (one it is configured with, or one below such a folder).
  bool in_font_folder(const std::string& real_path);

 private:
  bool started(bool fonts);

  _FcConfig* config_ = nullptr;  // fontconfig's FcConfig
  bool fonts_built_ = false;
};
