// Ogg Vorbis files from stereo signed 16-bit frames, through libvorbisenc.
// The same frames always give the same bytes: the stream's serial number is fixed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <ogg/ogg.h>
#include <vorbis/codec.h>

class OggVorbisEncoder {
 public:
  // quality from -0.1 to 1 (libvorbisenc's variable bit rate scale; 0.4 is about 128 kbit/s).
  OggVorbisEncoder(int rate, float quality);
  ~OggVorbisEncoder();
  OggVorbisEncoder(const OggVorbisEncoder&) = delete;
  OggVorbisEncoder& operator=(const OggVorbisEncoder&) = delete;

  // False when libvorbisenc refused the rate or quality.
  bool ok() const { return ok_; }
  void add(const int16_t* stereo, size_t frames);
  // Ends the stream; the bytes of the whole file.
  std::string finish();

 private:
  void write_pages(bool flush);
  void analyse();

  vorbis_info info_{};
  vorbis_comment comment_{};
  vorbis_dsp_state dsp_{};
  vorbis_block block_{};
  ogg_stream_state stream_{};
  bool ok_ = false;
  bool finished_ = false;
  std::string out_;
};
