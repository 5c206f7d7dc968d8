// What the reader would make of a picture entry: whether it is there, whether
// the reader's decoder accepts it, and the picture's own size.
#pragma once

#include <cstdint>
#include <string>

#include "archive/archive.h"
#include "base/failure.h"
#include "image/picture.h"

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

// What the check says of a picture (`what`, e.g. "picture \"a.pcx\"") whose
// entry's data ends before the picture does, as the reader's decoder found it.
std::string shortfall_message(const std::string& what, const PictureShortfall& shortfall);

// What the check says of a picture left out because the page's pictures need
// `needed` bytes in all and may take `budget`.
std::string over_budget_message(const std::string& what, int64_t needed, int64_t budget);
