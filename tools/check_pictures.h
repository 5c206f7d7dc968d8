// What the reader would make of a picture entry: whether it is there, whether
// the reader's decoder accepts it, and the picture's own size.
#pragma once

#include <cstdint>
#include <string>

#include "archive/archive.h"
#include "base/failure.h"

// The reader's decoders: page pictures go to the true-colour PCX decoder or the
// JPEG one by picture_kind; font strips to the indexed PCX decoder.
enum class PictureDecoder { pcx_rgb, pcx_indexed, jpeg };

struct PictureFacts {
  bool found = false;
  std::string problem;  // why the reader would refuse it; empty when it is accepted
  int32_t width = 0;
  int32_t height = 0;
};

// Looks the entry up with the reader's own lookup and reads as much of it as
// the check needs; a failure only when the archive cannot be read again. Moves
// the archive's stream.
Result<PictureFacts> examine_picture(ResourceArchive& archive, const std::string& name, PictureDecoder decoder);
