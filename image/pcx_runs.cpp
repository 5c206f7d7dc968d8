#include "image/pcx_runs.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#include <tmmintrin.h>
#define TAVRO_PCX_SHUFFLE 1
#endif

namespace {

// The fewest run-length bytes that can produce `remaining` bytes.
inline uint64_t fewest_bytes_for(uint64_t remaining) {
  uint64_t rest = remaining % 63;
  return remaining / 63 * 2 + (rest == 0 ? 0 : rest == 1 ? 1 : 2);
}

// The run-length data is scanned 64 bytes at a time; a count byte at the last
// position needs its value, one byte more.
constexpr size_t kScan = 64;
constexpr size_t kScanNeeds = kScan + 1;

// Bit i is set when byte i of the 64 at p is 0xC0 or above.
inline uint64_t high_bytes(const uint8_t* p) {
  uint64_t mask = 0;
#if defined(__SSE2__)
  for (int i = 0; i < 4; ++i) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    // Bit 6 of each byte moves to bit 7 of the same byte, which movemask takes.
    __m128i tops = _mm_and_si128(bytes, _mm_slli_epi16(bytes, 1));
    mask |= uint64_t(uint32_t(_mm_movemask_epi8(tops))) << (16 * i);
  }
#else
  for (int i = 0; i < 8; ++i) {
    uint64_t word;
    std::memcpy(&word, p + 8 * i, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    uint64_t tops = word & (word << 1) & 0x8080808080808080u;  // bits 7 and 6 of each byte
    mask |= (((tops >> 7) * 0x0102040810204080u) >> 56) << (8 * i);
  }
#endif
  return mask;
}

// Of the high bytes, those that are count bytes when a run starts at bit 0: in
// every stretch of high bytes the first is a count, the next its value, and so
// on alternately.
inline uint64_t count_bytes(uint64_t high) {
  constexpr uint64_t kEven = 0x5555555555555555u;
  uint64_t starts = high & ~(high << 1);
  uint64_t from_even = high & ~(high + (starts & kEven));  // adding clears the stretches that start even
  return (from_even & kEven) | (high & ~from_even & ~kEven);
}

// A stretch of literals within a 64-byte block, and a run, are at most 64
// bytes long: literals are stored 32 or 64 bytes at a time, runs 16 or 64.
inline void copy_short(uint8_t* out, const uint8_t* from, size_t count) {
  std::memcpy(out, from, 32);
  if (count > 32) std::memcpy(out + 32, from + 32, 32);
}

inline void fill_short(uint8_t* out, uint8_t value, size_t count) {
  uint64_t word = value * 0x0101010101010101u;
  std::memcpy(out, &word, 8);
  std::memcpy(out + 8, &word, 8);
  if (count > 16) {
    for (int i = 2; i < 8; ++i) std::memcpy(out + 8 * i, &word, 8);
  }
}

#if defined(TAVRO_PCX_SHUFFLE)
// For each mask of 8 bits, the positions of the clear bits in order: a byte
// shuffle that keeps those bytes of a group of 8 and drops the others.
struct KeepOrder {
  uint8_t order[256][8];
  uint8_t kept[256];
};

constexpr KeepOrder make_keep_order() {
  KeepOrder table{};
  for (int mask = 0; mask < 256; ++mask) {
    int kept = 0;
    for (int bit = 0; bit < 8; ++bit) {
      if ((mask >> bit & 1) == 0) table.order[mask][kept++] = uint8_t(bit);
    }
    for (int rest = kept; rest < 8; ++rest) table.order[mask][rest] = 0x80;
    table.kept[mask] = uint8_t(kept);
  }
  return table;
}

constexpr KeepOrder kKeepOrder = make_keep_order();

// A block whose runs all have a count of 1 (bright pictures store every byte
// of 0xC0 and above so) decodes to its bytes without the count bytes: they
// are dropped 8 at a time with byte shuffles. A count byte in the last
// position is left for the next block. Returns the bytes consumed, or 0 when
// the block holds a longer run.
__attribute__((target("ssse3"))) size_t drop_counts_of_one(const uint8_t* block, uint64_t counts, uint8_t*& out) {
  uint64_t ones = 0;
  for (int i = 0; i < 4; ++i) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
    ones |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(char(0xC1)))))) << (16 * i);
  }
  constexpr uint64_t kLast = uint64_t(1) << 63;
  if ((counts & ~ones & ~kLast) != 0) return 0;
  uint8_t* to = out;
  for (int i = 0; i < 8; ++i) {
    unsigned mask = unsigned(counts >> (8 * i)) & 0xFF;
    __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(block + 8 * i));
    __m128i order = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kKeepOrder.order[mask]));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(bytes, order));
    to += kKeepOrder.kept[mask];
  }
  out = to;
  return (counts & kLast) != 0 ? kScan - 1 : kScan;
}

// Taken only where the processor has the shuffle. Until this is set, as
// during other files' static start-up, blocks take the general path.
const auto kDropCountsOfOne = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3") ? drop_counts_of_one : nullptr;
}();
#endif

// The most a 64-byte block can produce: 32 runs of 63.
constexpr size_t kScanMostOut = kScan / 2 * 63;

// Decodes the tokens that start in the 64 bytes at block (whose last count
// byte may take its value from the 65th) into out; counts marks the count
// bytes. Stops early once out reaches stop unless `checked` is false, when the
// caller has made sure that stop lies kScanMostOut bytes or more ahead.
// Returns the bytes consumed; out may pass stop only by a run, whose value is
// left in value.
template <bool checked>
inline size_t decode_tokens(const uint8_t* block, uint64_t counts, uint8_t*& out, uint8_t* stop, uint8_t& value) {
  size_t at = 0;  // the next token in the block
  while (counts != 0) {
    size_t count_at = size_t(std::countr_zero(counts));
    counts &= counts - 1;
    size_t literals = count_at - at;
    if (checked && literals >= size_t(stop - out)) {
      size_t room = size_t(stop - out);
      std::memcpy(out, block + at, room);
      out = stop;
      return at + room;
    }
    copy_short(out, block + at, literals);
    out += literals;
    size_t count = block[count_at] & 0x3F;
    value = block[count_at + 1];
    fill_short(out, value, count);
    out += count;
    at = count_at + 2;
    if (checked && out >= stop) return at;
  }
  if (at < kScan) {
    size_t literals = kScan - at;
    if (checked) literals = std::min(literals, size_t(stop - out));
    copy_short(out, block + at, literals);
    out += literals;
    at += literals;
  }
  return at;
}

// Topping up for fewer bytes than this would read the stream in slivers; the
// last bytes of a picture are read as whole blocks run out instead.
constexpr uint64_t kTopUpLeast = 256;

}  // namespace

size_t PcxRuns::read(uint8_t* to, size_t count) {
  const size_t got = std::fread(to, 1, size_t(std::min<uint64_t>(count, left_)), stream_);
  left_ -= got;
  return got;
}

// Reads up to allowed (at least 1) bytes into the empty buffer; false at the
// end of the stream.
bool PcxRuns::refill(uint64_t allowed) {
  size_t got = read(buffer_, size_t(std::min<uint64_t>(allowed, kCapacity)));
  pos_ = buffer_;
  end_ = buffer_ + got;
  return got != 0;
}

// Moves what is left to the front and reads on, up to allowed bytes held.
void PcxRuns::top_up(uint64_t allowed) {
  size_t left = size_t(end_ - pos_);
  std::memmove(buffer_, pos_, left);
  size_t room = size_t(std::min<uint64_t>(allowed, kCapacity)) - left;
  size_t got = read(buffer_ + left, room);
  if (got < room) stream_short_ = true;
  pos_ = buffer_;
  end_ = buffer_ + left + got;
}

size_t PcxRuns::produce(uint8_t* out, size_t want) {
  static_assert(kOverread >= kScan - 1 && kPcxRunSlack >= kScan, "a block's stores reach 64 bytes");
  uint8_t* const start = out;
  uint8_t* const stop = out + want;
  if (pending_ != 0) {
    size_t count = std::min<size_t>(pending_, want);
    std::memset(out, pending_value_, count);
    out += count;
    pending_ -= uint32_t(count);
  }
  // Local copies: the byte stores cannot alias them, so they stay in registers.
  const uint8_t* pos = pos_;
  const uint8_t* end = end_;
  uint8_t value = 0;
  while (out < stop) {
    if (size_t(end - pos) >= kScanNeeds) {
      size_t room = size_t(stop - out);
      uint64_t counts = count_bytes(high_bytes(pos));
      size_t consumed = 0;
#if defined(TAVRO_PCX_SHUFFLE)
      if (counts != 0 && room >= kScan && kDropCountsOfOne != nullptr) consumed = kDropCountsOfOne(pos, counts, out);
#endif
      if (consumed == 0) {
        consumed = room >= kScanMostOut ? decode_tokens<false>(pos, counts, out, stop, value)
                                        : decode_tokens<true>(pos, counts, out, stop, value);
      }
      pos += consumed;
      continue;
    }
    uint64_t committed = produced_ + uint64_t(out - start);
    if (!stream_short_) {
      uint64_t allowed = fewest_bytes_for(total_ - committed) + tail_;
      if (allowed >= kTopUpLeast && allowed > uint64_t(end - pos)) {
        pos_ = pos;
        end_ = end;
        top_up(allowed);
        pos = pos_;
        end = end_;
        if (size_t(end - pos) >= kScanNeeds) continue;
      }
    }
    // One token at a time, near the end of the picture or of the stream.
    if (pos == end) {
      if (!refill(fewest_bytes_for(total_ - committed) + tail_)) {
        ended_ = true;
        missing_ = fewest_bytes_for(total_ - committed);
        break;
      }
      pos = pos_;
      end = end_;
    }
    uint8_t byte = *pos++;
    if (byte < 0xC0) {
      *out++ = byte;
      continue;
    }
    uint64_t count = std::min(uint64_t(byte & 0x3F), total_ - committed);
    if (pos == end) {
      if (!refill(1 + fewest_bytes_for(total_ - committed - count) + tail_)) {
        ended_ = true;
        missing_ = 1 + fewest_bytes_for(total_ - committed - count);
        break;
      }
      pos = pos_;
      end = end_;
    }
    value = *pos++;
    size_t placed = size_t(std::min<uint64_t>(count, uint64_t(stop - out)));
    std::memset(out, value, placed);
    out += count;
  }
  pos_ = pos;
  end_ = end;
  if (out > stop) {
    // A run reached past the piece. What lies past the total is never asked for.
    pending_ = uint32_t(out - stop);
    pending_value_ = value;
    out = stop;
  }
  size_t got = size_t(out - start);
  produced_ += got;
  return got;
}

void PcxRuns::skip_one_run() {
  // Either byte missing leaves one byte to come: a literal, or the run's value.
  if (pos_ == end_ && !refill(1 + tail_)) {
    ended_ = true;
    missing_ = 1;
    return;
  }
  if (*pos_++ < 0xC0) return;
  if (pos_ == end_ && !refill(1 + tail_)) {
    ended_ = true;
    missing_ = 1;
    return;
  }
  ++pos_;
}

void PcxRuns::read_palette(uint8_t palette[kPcxPaletteBytes]) {
  size_t got = 0;
  bool marker = false;
  if (!ended_ && (pos_ != end_ || refill(1 + kPcxPaletteBytes))) {
    marker = true;
    ++pos_;
    got = std::min<size_t>(size_t(end_ - pos_), kPcxPaletteBytes);
    std::memcpy(palette, pos_, got);
    pos_ += got;
    got += read(palette + got, kPcxPaletteBytes - got);
  }
  std::memset(palette + got, 0, kPcxPaletteBytes - got);
  missing_ += (marker ? 0 : 1) + (kPcxPaletteBytes - got);
}
