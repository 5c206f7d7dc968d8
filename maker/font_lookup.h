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
  // first call.
  bool find(const std::string& pattern, std::string* file, std::string* error);

 private:
  _FcConfig* config_ = nullptr;  // fontconfig's FcConfig
};
