/*
 * Lets the decoder picked by the picture's name fill the slot's pixels, width and height directly,
 * so both formats leave their result in the same place.
 */
#include "page/page_picture.h"

#include "image/jpeg.h"
#include "image/pcx.h"
#include "page/conventions.h"

Status load_picture(ImageSlot& slot, const char* name, ResourceArchive& archive, std::string& messages,
                    PictureShortfall* shortfall, JpegCache* cache) {
  switch (picture_kind(name)) {
    case PictureKind::pcx: {
      uint64_t missing = 0;
      TAVRO_TRY(load_pcx_rgb(archive, name, slot.pixels, slot.width, slot.height, &missing));
      // The PCX decoder gives only a byte count; zero leaves the caller's shortfall untouched.
      if (shortfall != nullptr && missing != 0) {
        shortfall->short_data = true;
        shortfall->missing_bytes = missing;
      }
      return {};
    }
    case PictureKind::jpeg:
      return load_jpeg_entry(name, slot.pixels, slot.width, slot.height, archive, messages, shortfall, cache);
    case PictureKind::none:
      break;
  }
  return {};
}
