#include "image/jpeg.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "system/replace_file.h"
#include "base/sizes.h"
#include "image/jpeg_cache.h"

// After jpeglib.h (through image/jpeg.h): the library's own message codes.
#include <jerror.h>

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

namespace {

constexpr size_t kSourceBlock = 4096;

// The library's source manager over the stream, no further than a byte limit.
// At the limit it does what the library's stdio source does at a file's end.
// Once the scan budget is spent it ends the same way, without the warning.
struct EntrySource {
  jpeg_source_mgr manager;  // first: the library's pointer to it is the source's address
  std::FILE* stream;      // the bytes come from the stream,
  const uint8_t* memory;  // or from memory when this is not null
  uint64_t left;
  bool filled_once;
  bool scans_spent;
  int one_scan;  // -1 until the header is read
  JpegErrorTrap* trap;
  PictureShortfall shortfall;
  JOCTET buffer[kSourceBlock];
};

EntrySource& source_of(j_decompress_ptr info) { return *reinterpret_cast<EntrySource*>(info->src); }

void start_source(j_decompress_ptr) {}
void end_source(j_decompress_ptr) {}

// Where a picture of one scan stands, each iMCU row being whole rows of it.
int32_t rows_through(j_decompress_ptr info) {
  const uint64_t rows = uint64_t(info->input_iMCU_row) * uint64_t(info->max_v_samp_factor) * DCTSIZE;
  return int32_t(std::min<uint64_t>(rows, info->image_height));
}

boolean fill_source(j_decompress_ptr info) {
  EntrySource& source = source_of(info);
  size_t got = 0;
  if (!source.scans_spent) {
    const size_t wanted = size_t(std::min<uint64_t>(source.left, kSourceBlock));
    if (source.memory != nullptr) {
      std::memcpy(source.buffer, source.memory, wanted);
      source.memory += wanted;
      got = wanted;
    } else {
      got = std::fread(source.buffer, 1, wanted, source.stream);
    }
    source.left -= got;
  }
  if (got == 0) {
    if (!source.scans_spent) {
      if (!source.filled_once) ERREXIT(info, JERR_INPUT_EMPTY);
      WARNMS(info, JWRN_JPEG_EOF);
    }
    source.buffer[0] = JOCTET(0xFF);
    source.buffer[1] = JOCTET(JPEG_EOI);
    got = 2;
  }
  source.filled_once = true;
  source.manager.next_input_byte = source.buffer;
  source.manager.bytes_in_buffer = got;
  return TRUE;
}

void skip_source(j_decompress_ptr info, long count) {
  jpeg_source_mgr& manager = *info->src;
  if (count <= 0) return;
  while (count > long(manager.bytes_in_buffer)) {
    count -= long(manager.bytes_in_buffer);
    fill_source(info);  // never suspends
  }
  manager.next_input_byte += count;
  manager.bytes_in_buffer -= size_t(count);
}

// The library's emit_message as it stands (a warning is told when it is the
// first, others by trace level), noting where the data ran out: at the end of
// the source, or at a marker in the middle of a scan.
void emit_noting_shortfall(j_common_ptr common, int level) {
  jpeg_error_mgr& errors = *common->err;
  const bool data_ended = level < 0 && common->is_decompressor &&
                          (errors.msg_code == JWRN_JPEG_EOF || errors.msg_code == JWRN_HIT_MARKER);
  j_decompress_ptr info = reinterpret_cast<j_decompress_ptr>(common);
  // Past the scan budget the source ends on purpose: the data itself is not
  // short, and the scan it ends in is no corrupt one.
  if (data_ended && info->src != nullptr && source_of(info).scans_spent) return;
  if (level < 0) {
    if (errors.num_warnings == 0 || errors.trace_level >= 3) (*errors.output_message)(common);
    ++errors.num_warnings;
  } else if (errors.trace_level >= level) {
    (*errors.output_message)(common);
  }
  if (!data_ended || info->src == nullptr) return;
  PictureShortfall& shortfall = source_of(info).shortfall;
  if (shortfall.short_data) return;
  shortfall.short_data = true;
  shortfall.rows = int32_t(info->image_height);
  shortfall.scan = info->input_scan_number;
  const int one_scan = source_of(info).one_scan;
  shortfall.whole_rows = one_scan < 0 ? 0 : one_scan == 1 ? rows_through(info) : -1;
}

// The library's progress monitor, called between its steps of reading input:
// past the last scan allowed, the source ends at once, dropping what it holds.
void watch_scans(j_common_ptr common) {
  if (!common->is_decompressor) return;
  j_decompress_ptr info = reinterpret_cast<j_decompress_ptr>(common);
  EntrySource& source = source_of(info);
  if (source.scans_spent || info->input_scan_number <= kMaxJpegScans) return;
  source.scans_spent = true;
  source.manager.bytes_in_buffer = 0;
  char text[JMSG_LENGTH_MAX];
  std::snprintf(text, sizeof text, "JPEG picture has more than %d scans; those after the %dth are left out",
                kMaxJpegScans, kMaxJpegScans);
  gather(*source.trap, text);
}

}  // namespace

// Kept free of objects with destructors: on_jpeg_error jumps back into it.
namespace {

int read_jpeg(std::FILE* stream, const uint8_t* memory, JpegPicture* picture, JpegLimits limits) {
  jpeg_decompress_struct info;
  std::memset(&info, 0, sizeof info);
  JpegErrorTrap trap;
  set_jpeg_error_trap(trap);
  trap.manager.emit_message = emit_noting_shortfall;
  info.err = &trap.manager;
  EntrySource source;
  std::memset(&source.manager, 0, sizeof source.manager);
  source.manager.init_source = start_source;
  source.manager.fill_input_buffer = fill_source;
  source.manager.skip_input_data = skip_source;
  source.manager.resync_to_restart = jpeg_resync_to_restart;
  source.manager.term_source = end_source;
  source.stream = stream;
  source.memory = memory;
  source.left = limits.bytes;
  source.filled_once = false;
  source.scans_spent = false;
  source.one_scan = -1;
  source.trap = &trap;
  source.shortfall = PictureShortfall{};
  jpeg_progress_mgr progress;
  std::memset(&progress, 0, sizeof progress);
  progress.progress_monitor = watch_scans;
  if (setjmp(trap.jump) != 0) {
    picture->shortfall = source.shortfall;
    jpeg_destroy_decompress(&info);
    picture->messages += gathered(trap);
    return 0;
  }
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = kJpegWorkingBytes;
  info.src = &source.manager;
  info.progress = &progress;
  jpeg_read_header(&info, TRUE);
  source.one_scan = jpeg_has_multiple_scans(&info) ? 0 : 1;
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
  // A picture of several scans was read whole by jpeg_start_decompress; only
  // one of a single scan is still to be read, row by row.
  const JDIMENSION rows = source.one_scan == 0 ? info.output_height
                                               : JDIMENSION(std::clamp<int64_t>(limits.rows, 1, info.output_height));
  const size_t row_length = size_t(info.output_width) * size_t(info.output_components);
  uint8_t* samples = nullptr;
  if (limits.keep) {
    samples = static_cast<uint8_t*>(std::calloc(size_t(rows), row_length));
    if (samples == nullptr) {
      std::snprintf(text, sizeof text, "no memory for a JPEG picture of %u x %u pixels", info.output_width,
                    info.output_height);
      return refuse(info, trap, text, picture);
    }
    picture->sample_rows = int32_t(rows);
  }
  picture->samples = samples;
  picture->width = int32_t(info.output_width);
  picture->height = int32_t(info.output_height);
  picture->components = info.output_components;
  JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                             JDIMENSION(row_length), 1);
  while (info.output_scanline < rows) {
    const size_t at = size_t(info.output_scanline) * row_length;
    if (jpeg_read_scanlines(&info, row, 1) != 1) break;  // our source never suspends; no endless loop
    if (samples != nullptr) std::memcpy(samples + at, row[0], row_length);
  }
  // Finishing reads on to the end marker; a picture stopped short is dropped as it stands.
  if (info.output_scanline == info.output_height) jpeg_finish_decompress(&info);
  picture->shortfall = source.shortfall;
  jpeg_destroy_decompress(&info);
  picture->messages += gathered(trap);
  return 1;
}

}  // namespace

int read_jpeg_stream(std::FILE* stream, JpegPicture* picture, JpegLimits limits) {
  return read_jpeg(stream, nullptr, picture, limits);
}

int read_jpeg_bytes(std::string_view bytes, JpegPicture* picture, JpegLimits limits) {
  limits.bytes = std::min<uint64_t>(limits.bytes, bytes.size());
  return read_jpeg(nullptr, reinterpret_cast<const uint8_t*>(bytes.data()), picture, limits);
}

namespace {

constexpr Pixel kFourthByte = 0xFF000000u;

void fill_black(Pixel* dest, int64_t count) {
  for (int64_t i = 0; i < count; ++i) dest[i] &= kFourthByte;
}

// Picture pixel (x, y) to slot pixel (x, y) wherever both exist.
void fill_slot(const JpegPicture& picture, Pixel* dest, int32_t width, int32_t height) {
  const int32_t rows = std::min(height, picture.sample_rows);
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
                       std::string& messages, PictureShortfall* shortfall, JpegCache* cache) {
  TAVRO_TRY(archive.find_entry(name));
  const int64_t count = picture_pixel_count(width, height);
  if (count <= 0 || dest == nullptr) return {};
  JpegPicture decoded;
  const JpegPicture* picture = cache != nullptr ? cache->find(name, height) : nullptr;
  if (picture == nullptr) {
    // Decoded before for fewer rows: now whole, so that no slot decodes it again.
    const bool again = cache != nullptr && cache->holds(name);
    read_jpeg_stream(archive.stream, &decoded,
                     JpegLimits{uint64_t(std::max(archive.entry_size, 0)), again ? INT64_MAX : int64_t(height)});
    picture = cache != nullptr ? cache->keep(name, decoded) : nullptr;
    if (picture == nullptr) picture = &decoded;
  }
  messages += picture->messages;
  if (shortfall != nullptr) *shortfall = picture->shortfall;
  if (picture->refused) return {};
  if (picture->samples == nullptr) {
    fill_black(dest, count);  // failed before any row could be decoded
    return {};
  }
  fill_slot(*picture, dest, width, height);
  std::free(decoded.samples);
  return {};
}
