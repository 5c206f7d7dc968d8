// JPEG pictures through libjpeg's public interface: page pictures decoded from
// the page archive, and page screenshots written to files.
//
// Byte orders: the rows handed to write_jpeg and the rows read_jpeg_stream
// produces are red, green, blue a pixel (one byte a pixel for grey pictures);
// slot pixels are blue, green, red, fourth in memory.
//
// Bounds of a decoded picture against its slot (the picture never learns the
// slot's size, and the slot never trusts the picture's):
// - The picture is decoded into a buffer sized from its own header, after the
//   size is checked: more than kMaxPicturePixels pixels is refused.
// - The slot is then filled row by row matched by position: picture pixel
//   (x, y) lands at slot pixel (x, y) when x and y lie inside the slot. A wider
//   picture is cut at the slot's right edge; a narrower or shorter one leaves
//   the rest of the slot as it was.
// - One component (grey) fills red, green and blue alike. Any other count than
//   1 or 3, and a refused size, leave the slot as it was, with a message.
// - After a decoding error (with the library's message) the picture rows not
//   decoded are black; an error before any row could be decoded (not a JPEG, a
//   damaged header) makes the whole slot black.
// - The fourth byte of a slot pixel is never written.
// - Loaded from an archive, the decoder reads no further than the picture's
//   entry (JpegLimits below), and spends no more than 64 scans on it.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "archive/archive.h"
#include "base/canvas.h"
#include "base/failure.h"
#include "base/sizes.h"
#include "image/picture.h"

class JpegCache;

// Writes rows (height rows of width x 3 bytes, red green blue, packed) as a
// baseline JPEG of the given quality (0 to 100), replacing the file at the path
// whole (system/replace_file.h: a link there is replaced, never followed). A file
// that cannot be created or written whole fails with "can't open %s\n", a
// library error while compressing with its message and a line end; both are
// told on standard error, exit status 1, and leave the old file as it was.
Status write_jpeg(const char* path, int quality, const uint8_t* rows, int width, int height);

// Room for the messages of one picture: what fits of them is kept, each
// ending in '\n'.
inline constexpr size_t kJpegMessagesBytes = 1024;

// The library's standard error manager followed by the jump target that
// on_jpeg_error returns to and the messages gathered so far.
struct JpegErrorTrap {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char messages[kJpegMessagesBytes];
  size_t message_bytes;
};

// Points the library's error manager at the trap: its messages are gathered
// there, never written, and a fatal error jumps back to the jump target.
void set_jpeg_error_trap(JpegErrorTrap& trap);

// Installed as the trap's error_exit: the library's message gathered, then back
// to the call that set the jump target.
[[noreturn]] void on_jpeg_error(j_common_ptr info);

// What read_jpeg_stream produced. `samples` is allocated with malloc once the
// picture's size is known and accepted (zero-filled, so rows not decoded are
// black) and belongs to the caller, who releases it with free.
struct JpegPicture {
  uint8_t* samples = nullptr;  // sample_rows rows of width x components bytes
  int32_t width = 0;
  int32_t height = 0;
  int32_t sample_rows = 0;  // the rows asked for: height, or fewer for a picture of one scan
  int32_t components = 0;
  bool refused = false;  // size, component count or memory not there; a message says why
  std::string messages;  // the library's messages and ours, each ending in '\n'
  PictureShortfall shortfall;  // the data ended (entry or stream) before the picture did
};

// What the decoder may spend on one picture.
// - bytes: the source ends after them (an archive entry's size), as at the end
//   of a file: the library's fake end marker and its "Premature end of JPEG
//   file" warning.
// - rows: a picture of one scan stops once they are decoded (it is not read to
//   its end); one of several scans is read whole anyway, and decoded whole.
// - Always: no more than kMaxJpegScans scans are read (the picture keeps what
//   they hold, with a message), and the library's own working memory is at
//   most kJpegWorkingBytes (more is its "Backing store not supported" error).
// - keep false: every row is decoded and dropped, no samples are kept (a look
//   at the picture: its size, its messages, whether it decodes).
struct JpegLimits {
  uint64_t bytes = UINT64_MAX;
  int64_t rows = INT64_MAX;
  bool keep = true;
};
inline constexpr int kMaxJpegScans = 64;
// The coefficients of the largest picture of three full-size components
// (a picture of several scans keeps them all), and room for the rest.
inline constexpr long kJpegWorkingBytes = long(kMaxPicturePixels) * 3 * 2 + (16l << 20);

// Decodes the JPEG at the stream's position with the library's defaults.
// Returns 1 when the picture was decoded, 0 when the library reported a fatal
// error or the picture was refused. The stream stays open and belongs to the
// caller; the library may have read ahead of what it decoded, within the limit.
int read_jpeg_stream(std::FILE* stream, JpegPicture* picture, JpegLimits limits = {});
// The same for a JPEG held in memory, which ends where the bytes do.
int read_jpeg_bytes(std::string_view bytes, JpegPicture* picture, JpegLimits limits = {});

// find_entry (a missing entry is a failure), decode no further than the entry,
// and fill the width x height slot at dest by the rules above; the decoder's
// messages are added to `messages`, and how the data fell short (if it did)
// to `shortfall`. An empty slot (width or height 0 or less) is looked up and
// not decoded. With a cache, a picture decoded for an earlier slot is taken
// from it, with its messages again.
Status load_jpeg_entry(const char* name, Pixel* dest, int32_t width, int32_t height, ResourceArchive& archive,
                       std::string& messages, PictureShortfall* shortfall = nullptr, JpegCache* cache = nullptr);
