#include "font/font.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

Failure too_many_markers() {
  // Told as raw bytes: the line is in code page 437 and is not a message box.
  static constexpr char kLine[10] = {0x6A, char(0x84), 0x74, 0x74, 0x65, 0x20, 0x66, 0x65, 0x6C, 0x0A};
  return Failure{"", std::string(kLine, sizeof kLine), 0, FailureOutput::standard_output};
}

#if defined(__SSE2__)
// Four pixels at a time. A row's last partial group is done as the row's last
// four pixels, computed from their values before any store, so pixels shared
// with the previous group are not processed twice. Rows below four pixels go
// through the scalar `one`.
template <class Four, class One>
void by_fours(Pixel* dst, const uint8_t* coverage, int64_t count, Four four, One one) {
  if (count < 4) {
    for (int64_t i = 0; i < count; ++i) dst[i] = one(dst[i], coverage[i]);
    return;
  }
  auto group = [&](int64_t i) {
    int32_t v;
    std::memcpy(&v, coverage + i, 4);
    return four(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i)), v);
  };
  const int64_t last = count - 4;
  const __m128i last_group = group(last);
  for (int64_t i = 0; i < last; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), group(i));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + last), last_group);
}
#endif

// new = floor(old * (255 - v) / 256) + floor(ink * v / 256) for blue, green
// and red; the fourth byte becomes 0. Every pixel is rewritten, also at v = 0.
inline Pixel blend_pixel(Pixel old, uint32_t v, Pixel ink) {
  const uint32_t blue = ((pixel_blue(old) * (255 - v)) >> 8) + ((pixel_blue(ink) * v) >> 8);
  const uint32_t green = ((pixel_green(old) * (255 - v)) >> 8) + ((pixel_green(ink) * v) >> 8);
  const uint32_t red = ((pixel_red(old) * (255 - v)) >> 8) + ((pixel_red(ink) * v) >> 8);
  return (red << 16) | (green << 8) | blue;
}

void blend_row(Pixel* dst, const uint8_t* coverage, int64_t count, Pixel ink) {
#if defined(__SSE2__)
  // 16-bit lanes with the byte in the high half: the high word of the product
  // with (255 - v) or v is the floored quotient by 256. With the fourth bytes
  // of the old pixels and of the ink cleared, the fourth byte comes out 0.
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(255);
  const __m128i colour_bytes = _mm_set1_epi32(0x00FFFFFF);
  const __m128i ink_high = _mm_unpacklo_epi8(zero, _mm_set1_epi32(int(ink & 0x00FFFFFF)));
  by_fours(dst, coverage, count, [&](__m128i old_pixels, int32_t four) {
    const __m128i old = _mm_and_si128(old_pixels, colour_bytes);
    __m128i v = _mm_cvtsi32_si128(four);
    v = _mm_unpacklo_epi8(v, v);
    v = _mm_unpacklo_epi16(v, v);  // each coverage byte repeated over its pixel's four bytes
    const __m128i v_lo = _mm_unpacklo_epi8(v, zero);
    const __m128i v_hi = _mm_unpackhi_epi8(v, zero);
    const __m128i lo = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(zero, old), _mm_sub_epi16(full, v_lo)),
                                     _mm_mulhi_epu16(ink_high, v_lo));
    const __m128i hi = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpackhi_epi8(zero, old), _mm_sub_epi16(full, v_hi)),
                                     _mm_mulhi_epu16(ink_high, v_hi));
    return _mm_packus_epi16(lo, hi);
  }, [&](Pixel old, uint8_t v) { return blend_pixel(old, v, ink); });
#else
  for (int64_t i = 0; i < count; ++i) dst[i] = blend_pixel(dst[i], coverage[i], ink);
#endif
}

// Every non-zero strip byte becomes the whole ink word, fourth byte included.
void solid_row(Pixel* dst, const uint8_t* coverage, int64_t count, Pixel ink) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i ink4 = _mm_set1_epi32(int(ink));
  by_fours(dst, coverage, count, [&](__m128i old, int32_t four) {
    const __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero), zero);
    const __m128i keep = _mm_cmpeq_epi32(v, zero);
    return _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, ink4));
  }, [&](Pixel old, uint8_t v) { return v != 0 ? ink : old; });
#else
  for (int64_t i = 0; i < count; ++i) {
    if (coverage[i] != 0) dst[i] = ink;
  }
#endif
}

}  // namespace

int64_t strip_bytes(const FontRecord& font) {
  if (font.pixels == nullptr || font.stride <= 0 || font.strip_rows <= 0) return 0;
  return int64_t(font.stride) * font.strip_rows;
}

Status scan_glyphs(FontRecord& font) {
  std::fill(std::begin(font.glyph_start), std::end(font.glyph_start), 0);
  std::fill(std::begin(font.glyph_end), std::end(font.glyph_end), 0);
  const int64_t limit = std::min<int64_t>(kMarkerColumns, strip_bytes(font));
  int code = kFirstMarkedCode;
  for (int64_t p = 0; p < limit; ++p) {
    if (font.pixels[p] != 1) continue;
    ++code;
    if (code > 255) return too_many_markers();
    font.glyph_start[code] = int32_t(p + 1);
    font.glyph_end[code - 1] = int32_t(p);
  }
  return {};
}

int32_t run_length(const uint8_t* text) {
  if (text == nullptr) return 0;
  int32_t n = 0;
  while (text[n] != '\n' && text[n] != '\r' && text[n] != '<' && text[n] != 0) ++n;
  return n;
}

Status FontTable::add_font(const char* name, const uint8_t* pixels, int32_t height, int32_t spacing,
                           int32_t space_width, uint8_t alpha, int32_t stride, int32_t strip_rows) {
  if (font_count < 0 || font_count >= kMaxFonts) return {};
  FontRecord& f = fonts[font_count];
  f = FontRecord{};
  if (name != nullptr) std::strncpy(f.name, name, kFontNameField - 1);
  f.pixels = pixels;
  f.height = height;
  f.stride = stride;
  f.strip_rows = strip_rows;
  TAVRO_TRY(scan_glyphs(f));
  f.alpha = alpha;
  f.spacing = spacing;
  f.space_width = space_width;
  current_font = font_count;
  ++font_count;
  return {};
}

void FontTable::select_font(const char* name) {
  if (name == nullptr) return;
  for (int32_t i = 0; i < font_count; ++i) {
    if (std::strcmp(fonts[i].name, name) == 0) {
      current_font = i;
      return;
    }
  }
}

int32_t FontTable::measure_run(const uint8_t* text) const {
  const FontRecord& f = font();
  const int32_t n = run_length(text);
  // Unsigned sums: a run's width wraps like the pen position instead of overflowing.
  uint32_t width = 0;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t c = text[i];
    const uint32_t w = c == ' ' ? uint32_t(f.space_width) : uint32_t(f.glyph_end[c]) - uint32_t(f.glyph_start[c]);
    width += w + uint32_t(f.spacing);
  }
  return int32_t(width);
}

int32_t FontTable::draw_glyph(Canvas canvas, int64_t x, int64_t y, uint8_t code, Pixel colour) const {
  const FontRecord& f = font();
  const int64_t start = f.glyph_start[code];
  const int64_t width = int64_t(f.glyph_end[code]) - start;
  const int32_t result = int32_t(width);
  const int64_t strip = strip_bytes(f);
  if (width <= 0 || f.height <= 0 || strip == 0 || canvas.pixels == nullptr || canvas.pixel_count <= 0) {
    return result;
  }
  // A position whose index does not fit in 64 bits lies far outside any canvas.
  int64_t base = 0;
  if (__builtin_mul_overflow(y, int64_t(kCanvasWidth), &base) || __builtin_add_overflow(base, x, &base)) {
    return result;
  }
  // Rows past the strip's end are not drawn; every row's offsets then stay
  // below 2^41, so nothing below overflows once base < pixel_count.
  const int64_t stride = f.stride;
  int64_t rows = f.height;
  if (start + (rows - 1) * stride >= strip) rows = start >= strip ? 0 : (strip - start + stride - 1) / stride;
  if (rows <= 0 || base >= canvas.pixel_count) return result;
  const int64_t last_row = rows - 1;
  if (base + last_row * kCanvasWidth + width <= 0) return result;

  auto draw_rows = [&](auto row_function) {
    const bool inside = start >= 0 && last_row * stride + start + width <= strip && base >= 0 &&
                        base + last_row * kCanvasWidth + width <= canvas.pixel_count;
    for (int64_t r = 0; r < rows; ++r) {
      const int64_t source = r * stride + start;
      const int64_t target = base + r * kCanvasWidth;
      int64_t from = 0, to = width;
      if (!inside) {
        from = std::max({from, -source, -target});
        to = std::min({to, strip - source, canvas.pixel_count - target});
        if (from >= to) continue;
      }
      row_function(canvas.pixels + target + from, f.pixels + source + from, to - from, colour);
    }
  };
  if (f.alpha != 0) {
    draw_rows(blend_row);
  } else {
    draw_rows(solid_row);
  }
  return result;
}

void FontTable::set_fixed_advance(int32_t n) { fixed_advance = int8_t(uint8_t(n)); }
