// Glyph drawing throughput: a page filled edge to edge with text, against
// clearing the same page.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "font/font.h"
#include "bench/must.h"

namespace {

// Times glyph drawing over a 480-row page and a memset of an equal page. draw_page serves both
// glyph benchmarks, which differ only in the alpha passed to add_font; building the strip and
// registering it stay outside the timed loop. Each benchmark counts the whole page as its bytes
// per pass, so the three rates compare directly.
constexpr int kPageRows = 480;
constexpr int kGlyphWidth = 7;  // a typical advance at 12 to 14 pixels

// A strip with glyphs of kGlyphWidth columns for codes 21 and up, holding
// anti-aliased-looking coverage.
std::vector<uint8_t> make_strip() {
  std::vector<uint8_t> strip(size_t(2048) * kStripRows, 0);
  // Marks in row 0 stand at columns 0, 8, 16 and on to 1032, with seven glyph columns between
  // neighbours. Coverage starts at row 1 so that it can't overwrite them.
  for (int k = 0; k < 130; ++k) strip[size_t(k * (kGlyphWidth + 1))] = 1;
  for (int r = 1; r < kStripRows; ++r) {
    for (int c = 0; c < 2048; ++c) strip[size_t(r) * 2048 + size_t(c)] = uint8_t((r * 31 + c * 17) % 5 == 0 ? 0 : r * c);
  }
  return strip;
}

void draw_page(benchmark::State& state, uint8_t alpha) {
  const std::vector<uint8_t> strip = make_strip();
  FontTable table;
  bench::must(table.add_font("Arial", strip.data(), 14, 1, 8, alpha, 2048));
  std::vector<Pixel> pixels(size_t(kCanvasWidth) * kPageRows, 0x00FFFFFF);
  const Canvas canvas{pixels.data(), int64_t(pixels.size())};
  // 480 / 14 gives 34 lines, or 476 rows; the last 4 rows get no text.
  const int64_t text_rows = kPageRows / 14;
  // The page isn't cleared between passes, so later passes draw over the text already there.
  for (auto _ : state) {
    for (int64_t line = 0; line < text_rows; ++line) {
      uint8_t code = 'a';
      for (int64_t x = 0; x + kGlyphWidth <= kCanvasWidth; x += kGlyphWidth + 1) {
        table.draw_glyph(canvas, x, line * 14, code, 0x00102030);
        code = code == 'z' ? 'a' : uint8_t(code + 1);
      }
    }
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size() * sizeof(Pixel)));
}

void BM_DrawCoveragePage(benchmark::State& state) { draw_page(state, 1); }
void BM_DrawSolidPage(benchmark::State& state) { draw_page(state, 0); }

void BM_ClearPage(benchmark::State& state) {
  std::vector<Pixel> pixels(size_t(kCanvasWidth) * kPageRows, 0);
  int fill = 0;
  for (auto _ : state) {
    std::memset(pixels.data(), fill++ & 0xFF, pixels.size() * sizeof(Pixel));
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size() * sizeof(Pixel)));
}

BENCHMARK(BM_DrawCoveragePage);
BENCHMARK(BM_DrawSolidPage);
BENCHMARK(BM_ClearPage);

}  // namespace
