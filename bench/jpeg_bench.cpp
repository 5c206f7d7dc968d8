// Decoding a full-screen JPEG into a picture slot, with a copy of the slot's
// bytes as the reference for this machine.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "image/jpeg.h"
#include "image/picture.h"
#include "bench/must.h"

namespace {

// Times three jobs on 640 x 480 pixels: loading a JPEG from an archive into a slot, copying a
// slot's bytes, and a keyed blit. Fixture writes the JPEG, wraps it as the single entry of an
// archive and makes its temporary folder the working directory, which the relative file names
// depend on. It must therefore exist before the archive is opened and outlast its use.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

// A folder of its own holding "b.dat" with one photo-like 640 x 480 JPEG "p.jpg".
struct Fixture {
  std::string folder;
  Fixture() {
    char pattern[] = "/tmp/jpeg_bench_XXXXXX";
    folder = mkdtemp(pattern);
    if (chdir(folder.c_str()) != 0) std::abort();
    std::vector<uint8_t> rows(size_t(kWidth) * kHeight * 3);
    uint32_t noise = 12345;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        // The fixed seed and the wrapping 32-bit arithmetic give the same picture on every run.
        // The top four bits make a grain of 0 to 15, so the channels stay within a byte: red peaks
        // at 128 + 100 + 15 = 243.
        noise = noise * 1103515245u + 12345u;
        const int grain = int(noise >> 28);
        uint8_t* p = &rows[(size_t(y) * kWidth + size_t(x)) * 3];
        p[0] = uint8_t(128 + 100 * std::sin(x / 40.0) + grain);
        p[1] = uint8_t(128 + 100 * std::cos(y / 30.0) + grain);
        p[2] = uint8_t((x + y) / 5 + grain);
      }
    }
    bench::must(write_jpeg("p.jpg", 85, rows.data(), kWidth, kHeight));
    std::FILE* in = std::fopen("p.jpg", "rb");
    std::vector<char> jpeg(1 << 22);
    const size_t size = std::fread(jpeg.data(), 1, jpeg.size(), in);
    std::fclose(in);
    std::FILE* out = std::fopen("b.dat", "wb");
    // The entry's name ends in a zero byte, then come four size bytes, lowest first: 70,000 would
    // be 0x70, 0x11, 0x01, 0. The last can be a constant 0 because the read buffer caps the size
    // at 4 MiB.
    const uint8_t header[] = {'p', '.', 'j', 'p', 'g', 0, uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), 0};
    std::fwrite(header, 1, sizeof header, out);
    std::fwrite(jpeg.data(), 1, size, out);
    std::fclose(out);
  }
  ~Fixture() {
    std::remove("p.jpg");
    std::remove("b.dat");
    // rmdir takes only an empty folder, so both files go first, while their relative names still
    // resolve.
    if (chdir("/") == 0) rmdir(folder.c_str());
  }
};

void BM_JpegEntryIntoSlot(benchmark::State& state) {
  Fixture fixture;
  ResourceArchive archive;
  bench::must(archive.open_archive("b.dat"));
  std::vector<Pixel> slot(size_t(kWidth) * kHeight);
  std::string messages;
  for (auto _ : state) {
    bench::must(load_jpeg_entry("p.jpg", slot.data(), kWidth, kHeight, archive, messages));
    benchmark::DoNotOptimize(slot.data());
  }
  archive.close_archive();
}
BENCHMARK(BM_JpegEntryIntoSlot)->Unit(benchmark::kMillisecond);

// Reference: copying the 1,228,800 bytes of a 640 x 480 slot.
void BM_CopySlotBytes(benchmark::State& state) {
  // Both vectors are filled before the loop, which keeps first-touch page faults out of the
  // timing.
  std::vector<Pixel> from(size_t(kWidth) * kHeight, 1), to(size_t(kWidth) * kHeight);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size() * sizeof(Pixel));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopySlotBytes)->Unit(benchmark::kMillisecond);

// A full-screen keyed blit, a third of it key-coloured.
void BM_BlitKeyedFullScreen(benchmark::State& state) {
  std::vector<Pixel> pixels(size_t(kWidth) * kHeight);
  // Key pixels fall at every third index, so no more than two others ever stand side by side.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = i % 3 == 0 ? make_pixel(255, 0, 255) : Pixel(i);
  ImageSlot slot;
  slot.width = kWidth;
  slot.height = kHeight;
  slot.pixels = pixels.data();
  std::vector<Pixel> canvas(size_t(kWidth) * kHeight);
  for (auto _ : state) {
    blit_keyed(slot, Canvas{canvas.data(), int64_t(canvas.size())}, 0, 0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BlitKeyedFullScreen)->Unit(benchmark::kMillisecond);

}  // namespace
