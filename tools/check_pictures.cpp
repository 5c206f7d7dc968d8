/*
 * Finds out whether a picture entry exists, whether its decoder accepts it and how large it is.
 * examine_picture looks the name up, and the helper for the format reads on from where that leaves
 * the archive's stream, filling in either the problem or the size. A PCX is judged by its header
 * alone, a JPEG by decoding it.
 */
#include "tools/check_pictures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "image/jpeg.h"
#include "image/pcx.h"

namespace {

// The first line of a library message, without its line end.
std::string first_line(const std::string& text) {
  const size_t end = text.find('\n');
  return text.substr(0, end);
}

void examine_pcx(ResourceArchive& archive, PcxDecoder decoder, PictureFacts& facts) {
  // A header cut short reads as zeros, as the decoders read it.
  uint8_t bytes[kPcxHeaderBytes] = {};
  // A negative entry size counts as 0, and the cap keeps a short entry from taking in bytes that
  // follow it.
  const size_t wanted = std::min<size_t>(sizeof bytes, size_t(std::max(archive.entry_size, 0)));
  const size_t got = std::fread(bytes, 1, wanted, archive.stream);
  (void)got;
  const PcxHeader header = parse_pcx_header(bytes);
  if (const char* problem = pcx_header_problem(header, decoder)) {
    facts.problem = std::string("the reader stops with \"") + problem + "\"";
    return;
  }
  facts.width = pcx_width(header);
  facts.height = pcx_height(header);
}

void examine_jpeg(ResourceArchive& archive, PictureFacts& facts) {
  JpegPicture picture;
  const int decoded = read_jpeg_stream(archive.stream, &picture);
  // Freed before the result is tested, so both outcomes release the samples.
  std::free(picture.samples);
  if (decoded == 0) {
    const std::string why = first_line(picture.messages);
    facts.problem = "the reader cannot decode it" + (why.empty() ? std::string() : " (" + why + ")");
    return;
  }
  facts.width = picture.width;
  facts.height = picture.height;
}

}  // namespace

Result<PictureFacts> examine_picture(ResourceArchive& archive, const std::string& name, PictureDecoder decoder) {
  PictureFacts facts;
  Result<bool> found = archive.has_entry(name.c_str());
  if (!found.ok()) return found.failure();
  facts.found = *found;
  // A missing entry is a normal answer, not a failure.
  if (!facts.found) return facts;
  if (decoder == PictureDecoder::jpeg) {
    examine_jpeg(archive, facts);
  } else {
    examine_pcx(archive, decoder == PictureDecoder::pcx_indexed ? PcxDecoder::indexed : PcxDecoder::rgb, facts);
  }
  return facts;
}
