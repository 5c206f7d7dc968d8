/*
 * Decodes an Ogg Vorbis stream held whole in memory into interleaved 16-bit stereo.
 * open_ogg_vorbis moves the bytes into a decoder and opens it; from then on vorbisfile pulls data
 * through the memory callbacks, and render converts its float output to samples. Chained links may
 * differ in rate, so render gives frames of one rate per call and holds a block at a new rate back
 * for the next call, where rate() changes along with it.
 */
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "music/decoders.h"

namespace music_internal {

namespace {

// The entry in memory, read through vorbisfile's callbacks.
struct MemoryStream {
  std::vector<uint8_t> bytes;
  size_t position = 0;
};

// Works like fread and hands out whole items only: with 10 bytes left and a size of 4 it copies 2
// items and leaves 2 bytes. The subtraction cannot wrap, because reads and seeks both keep
// position within the bytes.
size_t read_memory(void* into, size_t size, size_t count, void* source) {
  auto* stream = static_cast<MemoryStream*>(source);
  if (size == 0) return 0;
  const size_t items = std::min(count, (stream->bytes.size() - stream->position) / size);
  std::memcpy(into, stream->bytes.data() + stream->position, items * size);
  stream->position += items * size;
  return items;
}

int seek_memory(void* source, ogg_int64_t offset, int whence) {
  auto* stream = static_cast<MemoryStream*>(source);
  const auto size = ogg_int64_t(stream->bytes.size());
  ogg_int64_t base = 0;
  if (whence == SEEK_CUR) base = ogg_int64_t(stream->position);
  if (whence == SEEK_END) base = size;
  // Checked before adding, so an extreme offset cannot overflow. At position 40 of 100 bytes,
  // SEEK_CUR takes offsets from -40 to 60; a refused seek leaves the position as it was.
  if (offset < -base || offset > size - base) return -1;
  stream->position = size_t(base + offset);
  return 0;
}

long tell_memory(void* source) { return long(static_cast<MemoryStream*>(source)->position); }

// The null entry is the close callback: the decoder owns the bytes, so vorbisfile has nothing to
// close.
const ov_callbacks kMemoryCallbacks = {read_memory, seek_memory, nullptr, tell_memory};

// A run of stream errors this long ends the piece: what follows is not sound.
constexpr int kMaxErrorsInARow = 64;

// Rates an output can be asked to convert from.
bool usable(const vorbis_info* info) {
  return info != nullptr && info->rate >= 8000 && info->rate <= 192000 && info->channels > 0;
}

int16_t to_sample(float value) {
  // Clamping first keeps the product within int16_t; the range is symmetric, so -1.0 gives -32767
  // and not -32768.
  return int16_t(std::lrint(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
}

class OggVorbisDecoder final : public MusicDecoder {
 public:
  explicit OggVorbisDecoder(std::vector<uint8_t> bytes) { stream_.bytes = std::move(bytes); }
  ~OggVorbisDecoder() override {
    if (opened_) ov_clear(&file_);
  }
  // file_ holds the address of stream_ once opened, so the object must stay where it was built.
  OggVorbisDecoder(const OggVorbisDecoder&) = delete;
  OggVorbisDecoder& operator=(const OggVorbisDecoder&) = delete;

  bool open() {
    opened_ = ov_open_callbacks(&stream_, &file_, nullptr, 0, kMemoryCallbacks) == 0;
    if (!opened_) return false;
    const vorbis_info* info = ov_info(&file_, -1);
    // opened_ is already true here, so the destructor still clears a stream refused for its rate
    // or channels.
    if (!usable(info)) return false;
    rate_ = int(info->rate);
    return true;
  }

  size_t render(int16_t* stereo, size_t max_frames) override {
    // Held-back frames go out alone, even when they fill less than max_frames, since newly decoded
    // ones might have another rate.
    if (!kept_.empty()) return take_kept(stereo, max_frames);
    size_t done = 0;
    int errors = 0;
    while (done < max_frames && !ended_) {
      float** pcm = nullptr;
      int link = 0;
      const long got = ov_read_float(&file_, &pcm, int(std::min<size_t>(max_frames - done, 4096)), &link);
      if (got == 0) {
        ended_ = true;
      } else if (got < 0) {
        // A hole is a gap that decoding can continue after, so only a long run of them ends the
        // piece; other errors end it at once.
        if (++errors >= kMaxErrorsInARow || got != OV_HOLE) ended_ = true;
      } else {
        errors = 0;
        const vorbis_info* info = ov_info(&file_, link);
        if (!usable(info)) {
          ended_ = true;
        } else if (int(info->rate) != rate_ && done > 0) {
          // A call's frames share one rate; vorbisfile cannot take frames back, so they wait here.
          kept_rate_ = int(info->rate);
          // If 1000 frames at 44100 are done and 512 arrive at 48000, this call returns the 1000
          // and the next returns the 512.
          kept_.resize(2 * size_t(got));
          write_frames(pcm, info->channels, size_t(got), kept_.data());
          break;
        } else {
          rate_ = int(info->rate);
          write_frames(pcm, info->channels, size_t(got), stereo + 2 * done);
          done += size_t(got);
        }
      }
    }
    return done;
  }
  int rate() const override { return rate_; }

 private:
  size_t take_kept(int16_t* stereo, size_t max_frames) {
    rate_ = kept_rate_;
    const size_t count = std::min(max_frames, kept_.size() / 2);
    std::copy_n(kept_.begin(), 2 * count, stereo);
    kept_.erase(kept_.begin(), kept_.begin() + std::ptrdiff_t(2 * count));
    return count;
  }

  // Vorbis channel order puts the centre second for 3, 5 and more channels:
  // left is channel 0, right channel 2 there, channel 1 for 2 and 4.
  static void write_frames(float** pcm, int channels, size_t count, int16_t* out) {
    const int right = channels == 1 ? 0 : (channels == 2 || channels == 4) ? 1 : 2;
    for (size_t i = 0; i < count; ++i) {
      out[2 * i] = to_sample(pcm[0][i]);
      out[2 * i + 1] = to_sample(pcm[right][i]);
    }
  }

  MemoryStream stream_;
  OggVorbis_File file_{};
  bool opened_ = false;
  bool ended_ = false;
  int rate_ = 0;
  std::vector<int16_t> kept_;
  int kept_rate_ = 0;
};

}  // namespace

Result<std::unique_ptr<MusicDecoder>> open_ogg_vorbis(std::vector<uint8_t> bytes) {
  if (bytes.empty()) return unreadable(kNotOggVorbis);
  auto decoder = std::make_unique<OggVorbisDecoder>(std::move(bytes));
  if (!decoder->open()) return unreadable(kNotOggVorbis);
  return std::unique_ptr<MusicDecoder>(std::move(decoder));
}

}  // namespace music_internal
