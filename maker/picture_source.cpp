/*
 * Turns a picture file into the bytes its archive entry holds, choosing the path by the file's
 * name, not its contents. convert_picture hands PNG data to be decoded, keyed for transparency and
 * encoded again as PCX; JPEG and PCX data are only checked and then moved through unchanged. The
 * helpers share one ConvertedPicture: a refusal sets its error and returns with no bytes, while a
 * warning leaves the entry usable.
 */
#include "maker/picture_source.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "base/sizes.h"
#include "image/jpeg.h"
#include "image/pcx.h"
#include "page/conventions.h"
#include "image/pcx_encode.h"
#include "image/png_io.h"

namespace {

// The reader's key colour, as drawn: magenta.
constexpr uint8_t kKey[3] = {255, 0, 255};
// Opacity 0 to 127 becomes the key colour and 128 to 255 is drawn opaque. The warning in
// convert_png spells out 128, so the two change together.
constexpr uint8_t kOpaqueFrom = 128;

enum class SourceKind { none, png, jpeg, pcx };

// A name shorter than count gives an empty ending, which matches none of those asked for. Only
// ASCII letters are folded, so the locale plays no part.
std::string lower_ending(const std::string& name, size_t count) {
  std::string ending = name.size() >= count ? name.substr(name.size() - count) : "";
  for (char& c : ending) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  return ending;
}

SourceKind kind_of(const std::string& name) {
  if (lower_ending(name, 4) == ".png") return SourceKind::png;
  if (picture_kind(name) == PictureKind::jpeg) return SourceKind::jpeg;
  if (picture_kind(name) == PictureKind::pcx) return SourceKind::pcx;
  return SourceKind::none;
}

std::string size_text(int64_t width, int64_t height) { return std::to_string(width) + " x " + std::to_string(height); }

std::string too_large(int64_t width, int64_t height) {
  return "is " + size_text(width, height) + ", larger than the reader takes (at most " +
         std::to_string(kMaxPicturePixels) + " pixels, as 4096 x 4096)";
}

void check_jpeg(std::string& bytes, ConvertedPicture& out) {
  if (bytes.empty()) {
    out.error = "is empty";
    return;
  }
  JpegPicture picture;
  const int decoded = read_jpeg_bytes(bytes, &picture);
  // The decode is run for its verdict, size and messages alone; freeing the samples before the
  // result is looked at covers both outcomes.
  std::free(picture.samples);
  // Only the first line is reported. Without a line end find gives npos, and substr then takes the
  // whole text.
  const std::string said = picture.messages.substr(0, picture.messages.find('\n'));
  if (decoded == 0) {
    out.error = "is a JPEG the reader cannot show" + (said.empty() ? std::string() : " (" + said + ")");
    return;
  }
  if (!said.empty()) out.warnings.push_back("the reader's JPEG decoder says: " + said);
  out.width = picture.width;
  out.height = picture.height;
  out.bytes = std::move(bytes);
}

// Judges the file by its header; the pixel data behind it is not decoded here.
void check_pcx(std::string& bytes, ConvertedPicture& out) {
  uint8_t header_bytes[kPcxHeaderBytes] = {};
  if (bytes.size() < size_t(kPcxHeaderBytes)) {
    out.error = "ends inside its PCX header";
    return;
  }
  std::copy(bytes.begin(), bytes.begin() + kPcxHeaderBytes, header_bytes);
  const PcxHeader header = parse_pcx_header(header_bytes);
  if (const char* problem = pcx_header_problem(header, PcxDecoder::rgb)) {
    out.error = std::string("is a PCX the reader refuses (\"") + problem + "\")";
    return;
  }
  const int64_t width = pcx_width(header), height = pcx_height(header);
  if (width <= 0 || height <= 0) {
    out.error = "is an empty PCX picture (its last column or row lies before its first)";
  } else if (picture_pixel_count(width, height) < 0) {
    out.error = too_large(width, height);
  } else {
    // Width and height stay in 64 bits until the pixel count has been accepted, and are narrowed
    // only then.
    out.width = int32_t(width);
    out.height = int32_t(height);
    out.bytes = std::move(bytes);
  }
}

// The width and height a PNG's header declares, or false.
bool png_size(const std::string& bytes, int64_t* width, int64_t* height) {
  // The 8-byte signature, a 4-byte chunk length and a 4-byte chunk type come before the width at
  // byte 16 and the height at byte 20, so 24 bytes are enough. The bytes 00 00 01 2C read as 300.
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return false;
  auto be32 = [&](size_t at) {
    return int64_t(uint8_t(bytes[at])) << 24 | int64_t(uint8_t(bytes[at + 1])) << 16 |
           int64_t(uint8_t(bytes[at + 2])) << 8 | int64_t(uint8_t(bytes[at + 3]));
  };
  *width = be32(16);
  *height = be32(20);
  return true;
}

void convert_png(const std::string& bytes, ConvertedPicture& out) {
  int64_t declared_width = 0, declared_height = 0;
  // Judging the declared size first keeps a small file that claims a huge picture from being
  // decoded at all. Data too short or without the signature skips this and is left to the decoder
  // to refuse.
  if (png_size(bytes, &declared_width, &declared_height)) {
    if (declared_width == 0 || declared_height == 0) {
      out.error = "has no pixels (" + size_text(declared_width, declared_height) + ")";
      return;
    }
    // The order matters: the casts to int are reached only for sizes the pixel count accepted, and
    // a declared width of 3000000000 would not fit one.
    if (picture_pixel_count(declared_width, declared_height) < 0 ||
        !pcx_size_encodable(int(declared_width), int(declared_height))) {
      out.error = too_large(declared_width, declared_height);
      return;
    }
  }
  PngImage png;
  std::string error;
  if (!decode_png_keeping_alpha(bytes, &png, &error)) {
    out.error = "is not a PNG that can be read (" + error + ")";
    return;
  }
  bool partial = false;
  if (png.paletted) {
    if (!png.alpha.empty()) {
      // Opacity belongs to palette entries here, so a see-through entry is recoloured once for all
      // its pixels. The warning looks at used entries only, since an unused one changes nothing on
      // the page.
      bool used[256] = {};
      for (const uint8_t index : png.indices) used[index] = true;
      // Relies on a non-empty alpha holding 256 values and the palette 768 bytes; entry 5 has its
      // colour at bytes 15 to 17.
      for (size_t i = 0; i < 256; ++i) {
        if (png.alpha[i] < kOpaqueFrom) {
          std::copy(kKey, kKey + 3, png.palette.begin() + long(i) * 3);
        } else if (png.alpha[i] < 255 && used[i]) {
          partial = true;
        }
      }
    }
    out.bytes = encode_pcx_indexed(png.width, png.height, png.indices.data(), png.palette.data());
  } else {
    for (size_t i = 0; i < png.alpha.size(); ++i) {
      // Alpha 127 is keyed, 128 to 254 keeps its colour and raises the warning, and 255 passes
      // untouched. Without alpha the loop does not run.
      if (png.alpha[i] < kOpaqueFrom) {
        std::copy(kKey, kKey + 3, png.rgb.begin() + long(i) * 3);
      } else if (png.alpha[i] < 255) {
        partial = true;
      }
    }
    out.bytes = encode_pcx_rgb(png.width, png.height, png.rgb.data());
  }
  if (partial) {
    out.warnings.push_back(
        "has partly transparent pixels; the reader has no partial transparency, so those with opacity of 128 or "
        "more are drawn opaque and the others see-through");
  }
  out.width = png.width;
  out.height = png.height;
}

// A JPEG by a name the reader does not decode as one.
bool misnamed_jpeg(const std::string& file_name) {
  return lower_ending(file_name, 5) == ".jpeg" || lower_ending(file_name, 4) == ".jpe";
}

}  // namespace

bool names_picture(const std::string& file_name) {
  return kind_of(file_name) != SourceKind::none || misnamed_jpeg(file_name);
}

// A refused name writes through why_not without a test, so it must point to a string; an accepted
// name leaves it untouched.
std::string picture_entry_name(const std::string& file_name, std::string* why_not) {
  switch (kind_of(file_name)) {
    case SourceKind::png:
      // Cuts the four characters kind_of matched, in whichever letter case: cover.PNG gives
      // cover.pcx.
      return file_name.substr(0, file_name.size() - 4) + ".pcx";
    case SourceKind::jpeg:
    case SourceKind::pcx:
      return file_name;
    case SourceKind::none:
      break;
  }
  if (misnamed_jpeg(file_name)) {
    *why_not = "the reader takes a JPEG picture only by a name ending in \"jpg\": rename it";
  } else {
    *why_not = "is no picture the build takes: pictures are PNG (.png), JPEG (.jpg) or PCX (.pcx)";
  }
  return "";
}

bool stored_as_is(const std::string& file_name) {
  const SourceKind kind = kind_of(file_name);
  return kind == SourceKind::jpeg || kind == SourceKind::pcx;
}

ConvertedPicture convert_picture(const std::string& file_name, std::string bytes) {
  ConvertedPicture out;
  switch (kind_of(file_name)) {
    case SourceKind::png:
      convert_png(bytes, out);
      break;
    case SourceKind::jpeg:
      check_jpeg(bytes, out);
      break;
    case SourceKind::pcx:
      check_pcx(bytes, out);
      break;
    case SourceKind::none:
      // Called for its reason alone; the empty name it returns is dropped.
      picture_entry_name(file_name, &out.error);
      break;
  }
  return out;
}
