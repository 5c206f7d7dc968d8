// What the reader would make of a picture entry: whether it is there, whether
// the reader's decoder accepts it, and the picture's own size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "archive/archive.h"

enum class PictureKind { pcx_rgb, pcx_indexed, jpeg };

struct PictureFacts {
  bool found = false;
  std::string problem;  // why the reader would refuse it; empty when it is accepted
  int32_t width = 0;
  int32_t height = 0;
};

// How a page picture of this name is loaded: by the last three letters in any
// case, PCX or JPG; nothing for any other ending (the reader then loads nothing).
std::optional<PictureKind> page_picture_kind(const std::string& name);

// Looks the entry up with the reader's own lookup and reads as much of it as
// the check needs; never ends the program. Moves the archive's stream.
PictureFacts examine_picture(ResourceArchive& archive, const std::string& name, PictureKind kind);
