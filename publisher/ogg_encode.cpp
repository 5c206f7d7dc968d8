/*
 * Encodes sound into an Ogg stream held in memory. Frames pass from add into libvorbis's analysis
 * buffer, analyse turns the blocks that are ready into packets, and write_pages moves completed
 * pages to the end of out_, which finish returns. The constructor has already put the header pages
 * there, so they precede any audio.
 */
#include "publisher/ogg_encode.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace {
constexpr int kSerialNumber = 1;
constexpr size_t kChunkFrames = 1024;
}  // namespace

OggVorbisEncoder::OggVorbisEncoder(int rate, float quality) {
  vorbis_info_init(&info_);
  // On refusal ok_ stays false: add does nothing, finish returns an empty string, and the
  // destructor clears info_ alone.
  if (vorbis_encode_init_vbr(&info_, 2, rate, quality) != 0) return;
  vorbis_comment_init(&comment_);
  vorbis_comment_add_tag(&comment_, "ENCODER", "tavro-tool");
  vorbis_analysis_init(&dsp_, &info_);
  vorbis_block_init(&dsp_, &block_);
  ogg_stream_init(&stream_, kSerialNumber);
  ogg_packet identification, comments, codebooks;
  vorbis_analysis_headerout(&dsp_, &comment_, &identification, &comments, &codebooks);
  ogg_stream_packetin(&stream_, &identification);
  ogg_stream_packetin(&stream_, &comments);
  ogg_stream_packetin(&stream_, &codebooks);
  write_pages(true);  // the first audio page starts a page of its own, as decoders expect
  ok_ = true;
}

OggVorbisEncoder::~OggVorbisEncoder() {
  if (ok_) {
    // Cleared in the reverse order of the set-up, as the block refers to dsp_ and dsp_ to info_.
    ogg_stream_clear(&stream_);
    vorbis_block_clear(&block_);
    vorbis_dsp_clear(&dsp_);
    vorbis_comment_clear(&comment_);
  }
  vorbis_info_clear(&info_);
}

void OggVorbisEncoder::write_pages(bool flush) {
  ogg_page page;
  // Pageout waits until a page is reasonably full; flush forces out whatever packets are left,
  // however few.
  while (flush ? ogg_stream_flush(&stream_, &page) != 0 : ogg_stream_pageout(&stream_, &page) != 0) {
    out_.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
    out_.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
  }
}

void OggVorbisEncoder::analyse() {
  // One chunk may complete no block or several; samples left over wait in dsp_ for the next call.
  while (vorbis_analysis_blockout(&dsp_, &block_) == 1) {
    vorbis_analysis(&block_, nullptr);
    vorbis_bitrate_addblock(&block_);
    ogg_packet packet;
    while (vorbis_bitrate_flushpacket(&dsp_, &packet) == 1) {
      ogg_stream_packetin(&stream_, &packet);
      write_pages(false);
    }
  }
}

void OggVorbisEncoder::add(const int16_t* stereo, size_t frames) {
  if (!ok_ || finished_) return;
  while (frames > 0) {
    // 2500 frames go in as 1024, 1024 and 452.
    const size_t count = std::min(frames, kChunkFrames);
    float** buffer = vorbis_analysis_buffer(&dsp_, int(count));
    for (size_t i = 0; i < count; ++i) {
      // Maps -32768 to -1.0 and 32767 to just under 1.0, the range libvorbis works in.
      buffer[0][i] = float(stereo[2 * i]) / 32768.0f;
      buffer[1][i] = float(stereo[2 * i + 1]) / 32768.0f;
    }
    vorbis_analysis_wrote(&dsp_, int(count));
    analyse();
    stereo += 2 * count;
    frames -= count;
  }
}

std::string OggVorbisEncoder::finish() {
  if (ok_ && !finished_) {
    // A count of zero tells libvorbis that the input is over, so the last blocks come out and the
    // final packet is marked as the stream's end.
    vorbis_analysis_wrote(&dsp_, 0);
    analyse();
    write_pages(true);
    finished_ = true;
  }
  return out_;
}
