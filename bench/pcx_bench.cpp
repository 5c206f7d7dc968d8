// Decoding a 640 x 480 PCX picture from an in-memory stream, one and three
// planes, beside a plain copy of a 640 x 480 pixel picture for reference.
//
// Content 0 is the worst case for the decoder: every byte differs from its
// neighbour, so each is a literal or a run of one. Content 1 has runs of 8.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "image/pcx.h"
#include "bench/must.h"

namespace {

// Builds a complete PCX file in memory before each timed loop, then decodes the same bytes over
// and over through one stdio stream. File building and buffer allocation stay outside the timing,
// and output buffers are reused between iterations. The three-channel decoder and the plain copy
// both report throughput in output bytes, four a pixel, so their rates compare directly however
// long the encoded file is.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

std::string make_pcx(int planes, int content) {
  std::string out(kPcxHeaderBytes, '\0');
  out[0] = 10;
  out[1] = 5;
  out[2] = 1;
  out[3] = 8;
  // The header stores the last column and row, low byte first: 639 is 0x27F, so 0x7F then 0x02.
  // The first column and row stay 0 from the fill.
  out[8] = char((kWidth - 1) & 0xFF);
  out[9] = char((kWidth - 1) >> 8);
  out[10] = char((kHeight - 1) & 0xFF);
  out[11] = char((kHeight - 1) >> 8);
  out[65] = char(planes);
  out[66] = char(kWidth & 0xFF);
  out[67] = char(kWidth >> 8);
  for (int y = 0; y < kHeight; ++y) {
    for (int plane = 0; plane < planes; ++plane) {
      if (content == 0) {
        for (int x = 0; x < kWidth; ++x) {
          uint8_t value = uint8_t(x * 7 + y * 3 + plane * 11);
          // A byte with both top bits set reads as a run count, so such a value needs a run of
          // one: 0xC4 is written as 0xC1 0xC4.
          if (value >= 0xC0) out += char(0xC1);
          out += char(value);
        }
      } else {
        for (int x = 0; x < kWidth; x += 8) {
          // 0xC0 plus a count of 8; 80 such pairs make 640 columns, so no run crosses a row.
          out += char(0xC8);
          out += char(uint8_t(x / 8 + y + plane * 40));
        }
      }
    }
  }
  if (planes == 1) {
    out += char(12);
    for (int i = 0; i < kPcxPaletteBytes; ++i) out += char(i * 5);
  }
  return out;
}

void decode_rgb(benchmark::State& state) {
  std::string file = make_pcx(int(state.range(0)), int(state.range(1)));
  // The stream reads the string's own storage, so the string must stay alive and unresized until
  // fclose.
  std::FILE* stream = fmemopen(file.data(), file.size(), "rb");
  std::vector<Pixel> pixels(size_t(kWidth) * kHeight);
  for (auto _ : state) {
    std::rewind(stream);
    bench::must(decode_pcx_rgb(stream, pixels.data(), kWidth, kHeight));
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  std::fclose(stream);
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(decode_rgb)->ArgNames({"planes", "content"})->ArgsProduct({{1, 3}, {0, 1}})->Unit(benchmark::kMicrosecond);

void decode_indexed(benchmark::State& state) {
  std::string file = make_pcx(1, int(state.range(0)));
  std::FILE* stream = fmemopen(file.data(), file.size(), "rb");
  std::vector<uint8_t> indices(size_t(kWidth) * kHeight);
  uint8_t palette[kPcxPaletteBytes];
  for (auto _ : state) {
    std::rewind(stream);
    bench::must(decode_pcx_indexed(stream, indices.data(), indices.size(), palette));
    benchmark::DoNotOptimize(indices.data());
    benchmark::ClobberMemory();
  }
  std::fclose(stream);
}
BENCHMARK(decode_indexed)->ArgName("content")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void copy_reference(benchmark::State& state) {
  std::vector<Pixel> from(size_t(kWidth) * kHeight, 0x00123456);
  std::vector<Pixel> to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(Pixel));  // 1,228,800 bytes
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(copy_reference)->Unit(benchmark::kMicrosecond);

}  // namespace
