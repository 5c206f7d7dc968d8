#include "image/jpeg.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/replace_file.h"
#include "base/sizes.h"

namespace {

void gather(JpegErrorTrap& trap, const char* text) {
  // A message that does not fit whole is left out, so none is cut.
  const size_t length = std::strlen(text);
  if (length + 1 > kJpegMessagesBytes - trap.message_bytes) return;
  std::memcpy(trap.messages + trap.message_bytes, text, length);
  trap.message_bytes += length;
  trap.messages[trap.message_bytes++] = '\n';
}

void gather_library_message(j_common_ptr info) {
  char text[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, text);
  // The manager is the trap's first member, so its address is the trap's.
  gather(*reinterpret_cast<JpegErrorTrap*>(info->err), text);
}

std::string gathered(const JpegErrorTrap& trap) { return std::string(trap.messages, trap.message_bytes); }

// Our own refusal, told after what the library said before it.
int refuse(jpeg_decompress_struct& info, JpegErrorTrap& trap, const char* why, JpegPicture* picture) {
  gather(trap, why);
  picture->refused = true;
  jpeg_destroy_decompress(&info);
  picture->messages += gathered(trap);
  return 0;
}

}  // namespace

void set_jpeg_error_trap(JpegErrorTrap& trap) {
  jpeg_std_error(&trap.manager);
  trap.manager.error_exit = on_jpeg_error;
  trap.manager.output_message = gather_library_message;
  trap.message_bytes = 0;
}

void on_jpeg_error(j_common_ptr info) {
  (*info->err->output_message)(info);
  std::longjmp(reinterpret_cast<JpegErrorTrap*>(info->err)->jump, 1);
}

namespace {

// Compresses the rows into the stream: true, or false with the library's
// messages. Kept free of objects with destructors: on_jpeg_error jumps back
// into it.
bool compress_jpeg(std::FILE* file, int quality, const uint8_t* rows, int width, int height, std::string& messages) {
  jpeg_compress_struct info;
  std::memset(&info, 0, sizeof info);
  JpegErrorTrap trap;
  set_jpeg_error_trap(trap);
  info.err = &trap.manager;
  if (setjmp(trap.jump) != 0) {
    jpeg_destroy_compress(&info);
    messages = gathered(trap);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const size_t row_length = size_t(width) * 3;
  while (info.next_scanline < info.image_height) {
    // The library only reads through the row pointer.
    JSAMPROW row = const_cast<JSAMPLE*>(rows + size_t(info.next_scanline) * row_length);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

Status write_jpeg(const char* path, int quality, const uint8_t* rows, int width, int height) {
  const auto cannot_open = [path] {
    return Failure{"", std::string("can't open ") + path + "\n", 1, FailureOutput::standard_error};
  };
  FileReplacement file;
  if (file.begin(path) != 0) return cannot_open();
  std::string messages;
  if (!compress_jpeg(file.stream(), quality, rows, width, height, messages)) {
    // The library stops on a failed write too: that is the file's failure, not the picture's.
    if (std::ferror(file.stream())) return cannot_open();
    return Failure{"", messages, 1, FailureOutput::standard_error};
  }
  if (file.commit() != 0) return cannot_open();
  return {};
}

// Kept free of objects with destructors: on_jpeg_error jumps back into it.
int read_jpeg_stream(std::FILE* stream, JpegPicture* picture) {
  jpeg_decompress_struct info;
  std::memset(&info, 0, sizeof info);
  JpegErrorTrap trap;
  set_jpeg_error_trap(trap);
  info.err = &trap.manager;
  if (setjmp(trap.jump) != 0) {
    jpeg_destroy_decompress(&info);
    picture->messages += gathered(trap);
    return 0;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, stream);
  jpeg_read_header(&info, TRUE);
  char text[JMSG_LENGTH_MAX];
  // Checked before the library sizes its own buffers for the picture.
  if (picture_pixel_count(info.image_width, info.image_height) < 0) {
    std::snprintf(text, sizeof text, "JPEG picture of %u x %u pixels is too large", info.image_width,
                  info.image_height);
    return refuse(info, trap, text, picture);
  }
  jpeg_start_decompress(&info);
  if (info.output_components != 1 && info.output_components != 3) {
    std::snprintf(text, sizeof text, "JPEG picture with %d components is not supported", info.output_components);
    return refuse(info, trap, text, picture);
  }
  const size_t row_length = size_t(info.output_width) * size_t(info.output_components);
  uint8_t* samples = static_cast<uint8_t*>(std::calloc(size_t(info.output_height), row_length));
  if (samples == nullptr) {
    std::snprintf(text, sizeof text, "no memory for a JPEG picture of %u x %u pixels", info.output_width,
                  info.output_height);
    return refuse(info, trap, text, picture);
  }
  picture->samples = samples;
  picture->width = int32_t(info.output_width);
  picture->height = int32_t(info.output_height);
  picture->components = info.output_components;
  JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                             JDIMENSION(row_length), 1);
  while (info.output_scanline < info.output_height) {
    uint8_t* out = samples + size_t(info.output_scanline) * row_length;
    if (jpeg_read_scanlines(&info, row, 1) != 1) break;  // a stdio source never suspends; no endless loop
    std::memcpy(out, row[0], row_length);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  picture->messages += gathered(trap);
  return 1;
}

namespace {

constexpr Pixel kFourthByte = 0xFF000000u;

void fill_black(Pixel* dest, int64_t count) {
  for (int64_t i = 0; i < count; ++i) dest[i] &= kFourthByte;
}

// Picture pixel (x, y) to slot pixel (x, y) wherever both exist.
void fill_slot(const JpegPicture& picture, Pixel* dest, int32_t width, int32_t height) {
  const int32_t rows = std::min(height, picture.height);
  const int32_t columns = std::min(width, picture.width);
  const size_t row_length = size_t(picture.width) * size_t(picture.components);
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* in = picture.samples + size_t(y) * row_length;
    Pixel* out = dest + size_t(y) * size_t(width);
    if (picture.components == 3) {
      for (int32_t x = 0; x < columns; ++x, in += 3) {
        out[x] = (out[x] & kFourthByte) | make_pixel(in[0], in[1], in[2]);
      }
    } else {
      for (int32_t x = 0; x < columns; ++x) out[x] = (out[x] & kFourthByte) | make_pixel(in[x], in[x], in[x]);
    }
  }
}

}  // namespace

Status load_jpeg_entry(const char* name, Pixel* dest, int32_t width, int32_t height, ResourceArchive& archive,
                       std::string& messages) {
  TAVRO_TRY(archive.find_entry(name));
  const int64_t count = picture_pixel_count(width, height);
  if (count <= 0 || dest == nullptr) return {};
  JpegPicture picture;
  read_jpeg_stream(archive.stream, &picture);
  messages += picture.messages;
  if (picture.refused) return {};
  if (picture.samples == nullptr) {
    fill_black(dest, count);  // failed before any row could be decoded
    return {};
  }
  fill_slot(picture, dest, width, height);
  std::free(picture.samples);
  return {};
}
