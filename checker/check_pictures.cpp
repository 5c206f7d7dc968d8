/*
 * Finds out whether the reader would accept a picture and how large it is, and words the messages
 * for pictures that fall short or do not fit. examine_picture looks the entry up first, since the
 * helpers read from the archive's stream and entry_size as the lookup leaves them. A PCX is judged
 * by its header alone, a JPEG by the JPEG reader. A refusal goes into the facts as a problem, with
 * width and height still 0, and is not a failure.
 */
#include "checker/check_pictures.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>

#include "image/jpeg.h"
#include "image/pcx.h"

namespace {

// The first line of a library message, without its line end.
std::string first_line(const std::string& text) {
  // Without a line end, find gives npos and substr takes the whole text.
  const size_t end = text.find('\n');
  return text.substr(0, end);
}

void examine_pcx(ResourceArchive& archive, PcxDecoder decoder, PictureFacts& facts) {
  // A header cut short reads as zeros, as the decoders read it.
  uint8_t bytes[kPcxHeaderBytes] = {};
  // A negative entry_size counts as 0, and a long entry is read no further than the header, so the
  // read stays inside both the buffer and the entry.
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
  const int decoded =
      read_jpeg_stream(archive.stream, &picture, JpegLimits{uint64_t(std::max(archive.entry_size, 0)), INT64_MAX, false});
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
  if (!facts.found) return facts;
  if (decoder == PictureDecoder::jpeg) {
    examine_jpeg(archive, facts);
  } else {
    examine_pcx(archive, decoder == PictureDecoder::pcx_indexed ? PcxDecoder::indexed : PcxDecoder::rgb, facts);
  }
  return facts;
}

namespace {

// Bytes as megabytes (of 1,048,576 bytes) with one decimal, rounded up, so a
// need just past the budget never reads as the budget itself.
std::string megabytes(int64_t bytes) {
  // Adding 2^20 - 1 before the shift is what rounds up: 1,048,576 bytes give 10 tenths, "1 MB",
  // and one byte more gives 11, "1.1 MB".
  const int64_t tenths = (bytes * 10 + (int64_t(1) << 20) - 1) >> 20;
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) {
    text += '.';
    text += char('0' + tenths % 10);
  }
  return text + " MB";
}

}  // namespace

std::string shortfall_message(const std::string& what, const PictureShortfall& shortfall) {
  std::string text = what + ": its data ends before the picture does; ";
  // The first measure that is set decides the wording: a count of missing bytes, then whole rows,
  // where 0 is a real count and a negative number means none was made, and last the scan.
  if (shortfall.missing_bytes != 0) {
    text += "at least ";
    text += std::to_string(shortfall.missing_bytes);
    text += shortfall.missing_bytes == 1 ? " byte is" : " bytes are";
    text += " missing";
    return text;
  }
  if (shortfall.whole_rows >= 0) {
    text += "the reader decodes ";
    text += std::to_string(shortfall.whole_rows);
    text += " of its ";
    text += std::to_string(shortfall.rows);
    text += " rows whole (a few more may be), the rest grey";
    return text;
  }
  text += "the data stops inside scan ";
  text += std::to_string(shortfall.scan);
  text += ", and the reader shows what the scans before it hold";
  return text;
}

std::string over_budget_message(const std::string& what, int64_t needed, int64_t budget) {
  std::string text = what + " is left out: the page's pictures need ";
  text += megabytes(needed);
  text += " in all, more than the ";
  text += megabytes(budget);
  text += " the reader gives a page; it shows nothing of this one";
  return text;
}
