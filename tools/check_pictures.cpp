#include "tools/check_pictures.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "image/jpeg.h"
#include "image/pcx.h"

namespace {

// Runs body with standard error going to a temporary file, and returns what it wrote.
template <class Body>
std::string captured_stderr(Body body) {
  std::fflush(stderr);
  std::FILE* sink = std::tmpfile();
  const int saved = dup(STDERR_FILENO);
  if (sink == nullptr || saved < 0 || dup2(fileno(sink), STDERR_FILENO) < 0) {
    if (sink != nullptr) std::fclose(sink);
    if (saved >= 0) close(saved);
    body();
    return "";
  }
  body();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::string text;
  std::rewind(sink);
  for (int c; (c = std::fgetc(sink)) != EOF;) text += char(c);
  std::fclose(sink);
  return text;
}

// The first line of a library message, without its line end.
std::string first_line(const std::string& text) {
  const size_t end = text.find('\n');
  return text.substr(0, end);
}

void examine_pcx(ResourceArchive& archive, PcxDecoder decoder, PictureFacts& facts) {
  // A header cut short reads as zeros, as the decoders read it.
  uint8_t bytes[kPcxHeaderBytes] = {};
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
  int decoded = 0;
  const std::string said = captured_stderr([&] { decoded = read_jpeg_stream(archive.stream, &picture); });
  std::free(picture.samples);
  if (decoded == 0) {
    const std::string why = first_line(said);
    facts.problem = "the reader cannot decode it" + (why.empty() ? std::string() : " (" + why + ")");
    return;
  }
  facts.width = picture.width;
  facts.height = picture.height;
}

}  // namespace

std::optional<PictureKind> page_picture_kind(const std::string& name) {
  if (name.size() < 3) return std::nullopt;
  std::string ending = name.substr(name.size() - 3);
  for (char& c : ending) c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  if (ending == "PCX") return PictureKind::pcx_rgb;
  if (ending == "JPG") return PictureKind::jpeg;
  return std::nullopt;
}

PictureFacts examine_picture(ResourceArchive& archive, const std::string& name, PictureKind kind) {
  PictureFacts facts;
  facts.found = archive.has_entry(name.c_str());
  if (!facts.found) return facts;
  if (kind == PictureKind::jpeg) {
    examine_jpeg(archive, facts);
  } else {
    examine_pcx(archive, kind == PictureKind::pcx_indexed ? PcxDecoder::indexed : PcxDecoder::rgb, facts);
  }
  return facts;
}
