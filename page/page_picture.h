// A page's picture decoded into its slot, the decoder chosen by the picture's
// name (picture_kind in page/conventions.h); other names load nothing and
// report nothing. The name reaches the archive lookup unchanged (the lookup is
// case-sensitive), and the decoder reads no further than the picture's entry.
#pragma once

#include <string>

#include "archive/archive.h"
#include "base/failure.h"
#include "image/jpeg_cache.h"
#include "image/picture.h"

// A missing entry and a PCX header the decoder refuses are failures; what the
// JPEG decoder says is added to `messages`, and how the entry's data fell
// short of the picture, if it did, is set in `shortfall`. JPEG pictures are
// taken from the cache when given one, and kept there.
Status load_picture(ImageSlot& slot, const char* name, ResourceArchive& archive, std::string& messages,
                    PictureShortfall* shortfall = nullptr, JpegCache* cache = nullptr);
