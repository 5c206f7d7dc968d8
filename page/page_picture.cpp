#include "page/page_picture.h"

#include "image/jpeg.h"
#include "image/pcx.h"
#include "page/conventions.h"

Status load_picture(ImageSlot& slot, const char* name, ResourceArchive& archive, std::string& messages) {
  switch (picture_kind(name)) {
    case PictureKind::pcx:
      return load_pcx_rgb(archive, name, slot.pixels, slot.width, slot.height);
    case PictureKind::jpeg:
      return load_jpeg_entry(name, slot.pixels, slot.width, slot.height, archive, messages);
    case PictureKind::none:
      break;
  }
  return {};
}
