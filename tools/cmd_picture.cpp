// tavro-tool topng and pcx: pictures between PNG and the forms the reader decodes.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/sizes.h"
#include "image/jpeg.h"
#include "image/pcx.h"
#include "tools/command.h"
#include "image/pcx_encode.h"
#include "image/png_io.h"
#include "system/file_names.h"

namespace {

struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // height rows of width * 3 bytes
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// What the decoder produced; `warning` is set when the picture was decoded but
// not all of it (the reader shows it the same way).
struct DecodeResult {
  bool ok = false;
  std::string error;
  std::string warning;
};

// A PCX of one or three planes, decoded at its header's size through the
// reader's own decoder, into zero-filled pixels as the reader's slots are.
DecodeResult decode_pcx_file(std::FILE* file, RgbPicture* out) {
  DecodeResult result;
  uint8_t bytes[kPcxHeaderBytes] = {};
  size_t got = std::fread(bytes, 1, sizeof bytes, file);
  (void)got;  // a short header reads as zeros, as in the decoder
  PcxHeader header = parse_pcx_header(bytes);
  if (const char* problem = pcx_header_problem(header, PcxDecoder::rgb)) {
    result.error = problem;
    return result;
  }
  int32_t width = pcx_width(header);
  int32_t height = pcx_height(header);
  if (width == 0 || height == 0) {
    result.error = "the picture is empty (its maximum coordinates lie below its minimum ones)";
    return result;
  }
  int64_t count = picture_pixel_count(width, height);
  if (count < 0) {
    result.error = "the picture is too large (" + std::to_string(width) + " x " + std::to_string(height) + ")";
    return result;
  }
  std::rewind(file);
  std::vector<Pixel> pixels(size_t(count), 0);
  if (Status decoded = decode_pcx_rgb(file, pixels.data(), width, height); !decoded) {
    result.error = decoded.failure().text;
    return result;
  }
  if (std::feof(file)) result.warning = "the file ends before the picture does";

  out->width = width;
  out->height = height;
  out->rgb.resize(size_t(count) * 3);
  for (size_t i = 0; i < pixels.size(); ++i) {
    out->rgb[i * 3] = pixel_red(pixels[i]);
    out->rgb[i * 3 + 1] = pixel_green(pixels[i]);
    out->rgb[i * 3 + 2] = pixel_blue(pixels[i]);
  }
  result.ok = true;
  return result;
}

// A JPEG through the reader's own decoding, at the size its header gives; grey
// becomes red, green and blue alike. The library's messages go to standard error.
DecodeResult decode_jpeg_file(std::FILE* file, RgbPicture* out) {
  DecodeResult result;
  JpegPicture picture;
  const int decoded = read_jpeg_stream(file, &picture);
  std::fputs(picture.messages.c_str(), stderr);
  if (picture.samples == nullptr) {
    result.error = picture.refused ? "the picture is not one the reader shows" : "the picture cannot be decoded";
    return result;
  }
  if (decoded == 0) result.warning = "the picture is damaged; the rows not decoded are black";
  out->width = picture.width;
  out->height = picture.height;
  const size_t count = size_t(picture.width) * size_t(picture.height);
  out->rgb.resize(count * 3);
  for (size_t i = 0; i < count; ++i) {
    for (size_t c = 0; c < 3; ++c) {
      out->rgb[i * 3 + c] = picture.samples[picture.components == 3 ? i * 3 + c : i];
    }
  }
  std::free(picture.samples);
  result.ok = true;
  return result;
}

using PictureDecoder = DecodeResult (*)(std::FILE* file, RgbPicture* out);

// The decoder for a picture file, chosen by its first bytes. Anything that is
// not another known format goes to the PCX decoder, whose header check names
// the problem.
PictureDecoder decoder_for(const uint8_t* first, size_t count) {
  if (count >= 2 && first[0] == 0xFF && first[1] == 0xD8) return decode_jpeg_file;
  return decode_pcx_file;
}

std::string error_text(const std::string& path) { return path + ": " + std::strerror(errno); }

int run_topng(const std::vector<std::string>& args) {
  if (args.size() != 2) tool_fail(2, "usage: tavro-tool topng IN OUT.png");
  const std::string& in = args[0];
  const std::string& out = args[1];
  File file(open_stream(in, "rb"));
  if (!file) tool_fail(1, "cannot open " + error_text(in));
  uint8_t first[4] = {};
  size_t count = std::fread(first, 1, sizeof first, file.get());
  std::rewind(file.get());

  RgbPicture picture;
  DecodeResult result = decoder_for(first, count)(file.get(), &picture);
  if (!result.ok) tool_fail(1, in + ": " + result.error);
  if (!result.warning.empty()) std::fprintf(stderr, "tavro-tool: %s: %s\n", in.c_str(), result.warning.c_str());
  std::string error;
  if (!write_png_rgb(out, picture.width, picture.height, picture.rgb.data(), &error)) tool_fail(1, error);
  return 0;
}

int run_pcx(const std::vector<std::string>& args) {
  if (args.size() != 2) tool_fail(2, "usage: tavro-tool pcx IN.png OUT.pcx");
  const std::string& in = args[0];
  const std::string& out = args[1];
  PngImage png;
  std::string error;
  if (!read_png(in, &png, &error)) tool_fail(1, error);
  if (!pcx_size_encodable(png.width, png.height)) {
    tool_fail(1, in + ": " + std::to_string(png.width) + " x " + std::to_string(png.height) +
                     " is too large for a PCX picture (at most " + std::to_string(kPcxMaxWidth) + " x " +
                     std::to_string(kPcxMaxHeight) + ")");
  }
  std::string bytes = png.paletted ? encode_pcx_indexed(png.width, png.height, png.indices.data(),
                                                        png.palette.data())
                                   : encode_pcx_rgb(png.width, png.height, png.rgb.data());
  if (!write_file_atomically(out, bytes)) tool_fail(1, "cannot write " + error_text(out));
  return 0;
}

const CommandRegistration topng_command({
    "topng",
    "decode a PCX or JPEG picture to a PNG, as the reader sees it",
    "usage: tavro-tool topng IN OUT.png\n"
    "Decodes the PCX picture IN (one plane with a 256-colour palette, or three\n"
    "planes of true colour) or the JPEG picture IN (colour or grey) with the\n"
    "reader's own decoder, at the size its header gives, and writes it to OUT.png\n"
    "as an RGB PNG.\n"
    "A picture whose file ends early is written as the reader would show it, with\n"
    "a warning; a header the reader refuses is an error.\n",
    run_topng,
});

const CommandRegistration pcx_command({
    "pcx",
    "convert a PNG to a PCX picture",
    "usage: tavro-tool pcx IN.png OUT.pcx\n"
    "Writes the PNG IN.png as a PCX picture (version 5, 8 bits a plane,\n"
    "run-length encoded). A paletted PNG becomes one plane of 256 colours\n"
    "carrying its palette; any other PNG (grey, RGB, RGBA with the alpha dropped)\n"
    "becomes three planes of true colour. 'tavro-tool topng' gives the pixels back.\n",
    run_pcx,
});

}  // namespace
