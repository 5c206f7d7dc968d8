// Loading and rendering a 300-line text page over a background tile, against
// writing the page's canvas bytes once (a memset of the same size, same run).
// The counter ratio_to_memset is the figure to watch: at most 8.
//
// Laying out a page whose ten slots, each of its own size, show one
// progressive JPEG of 1,000 scans (2048 x 2048, about 60 KB), against decoding
// that picture whole once with the library alone. The counter layout_ms is the
// figure to watch: at most 200.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/format.h"
#include "page/document.h"
#include "page/observer.h"
#include "bench/must.h"
#include "tests/hardening/fixtures.h"

namespace {

constexpr int kLines = 300;

// A coverage strip of glyphs 6 to 9 columns wide, as body text has.
std::vector<uint8_t> make_strip() {
  std::vector<uint8_t> strip(size_t(2048) * kStripRows, 0);
  int column = 0;
  for (int code = 20; code < 127; ++code) {
    const int width = 6 + code % 4;
    for (int r = 1; r < 14; ++r) {
      for (int j = 0; j < width; ++j) strip[size_t(r) * 2048 + size_t(column + j)] = uint8_t((r * 37 + j * 71) % 256);
    }
    column += width;
    strip[size_t(column++)] = 1;
  }
  return strip;
}

std::string entry(const std::string& name, const std::string& data) {
  uint8_t size[kArchiveSizeBytes];
  encode_archive_size(uint32_t(data.size()), size);
  return name + '\0' + std::string(reinterpret_cast<const char*>(size), kArchiveSizeBytes) + data;
}

// The tile's ending loads nothing, so its block stays zero-filled: tiling
// costs the same whatever the tile shows.
std::string make_page() {
  std::string page = "<background>64,64,tile.bin<>";
  const std::string text = "The page engine lays out a line of body text, about eighty characters wide.";
  for (int i = 0; i < kLines; ++i) page += text + "\r";
  page.pop_back();
  return page;
}

// A temporary folder holding "articles.dat" with the given bytes, and a
// Document over it with "Arial" drawn from the strip.
struct PageSetUp {
  char folder[32] = "/tmp/tavro-page-bench-XXXXXX";
  bool ready = false;
  ResourceArchive archive;
  std::vector<uint8_t> strip = make_strip();
  std::unique_ptr<Document> document = std::make_unique<Document>();

  explicit PageSetUp(const std::string& archive_bytes) {
    if (mkdtemp(folder) == nullptr || chdir(folder) != 0) return;
    std::FILE* file = std::fopen("articles.dat", "wb");
    std::fwrite(archive_bytes.data(), 1, archive_bytes.size(), file);
    std::fclose(file);
    bench::must(archive.open_archive("articles.dat"));
    document->init_document(640, kWhite, archive);
    bench::must(document->add_font("Arial", strip.data(), 14, 1, 8, 1, 2048));
    ready = true;
  }
  ~PageSetUp() {
    archive.close_archive();
    std::remove("articles.dat");
    if (chdir("/") == 0) rmdir(folder);
  }
};

void BM_PageLoadAndRender(benchmark::State& state) {
  PageSetUp set_up(entry("page", make_page()));
  if (!set_up.ready) {
    state.SkipWithError("no temporary folder");
    return;
  }
  ResourceArchive& archive = set_up.archive;
  Document* document = set_up.document.get();

  const size_t canvas_bytes = size_t(kCanvasWidth) * size_t(kLines * 14) * sizeof(Pixel);
  std::vector<uint8_t> target(canvas_bytes, 1);
  double page_seconds = 0, memset_seconds = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    bench::must(document->load_page("page", archive));
    document->render_page(2.0f);
    benchmark::DoNotOptimize(document->canvas);
    const auto t1 = Clock::now();
    document->release_page();
    const auto t2 = Clock::now();
    std::memset(target.data(), int(t2.time_since_epoch().count() & 0x7F), canvas_bytes);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
    const auto t3 = Clock::now();
    page_seconds += std::chrono::duration<double>(t1 - t0).count();
    memset_seconds += std::chrono::duration<double>(t3 - t2).count();
  }
  state.counters["ratio_to_memset"] = page_seconds / memset_seconds;
  state.counters["page_ms"] = benchmark::Counter(page_seconds * 1000, benchmark::Counter::kAvgIterations);
  state.counters["memset_ms"] = benchmark::Counter(memset_seconds * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PageLoadAndRender)->Unit(benchmark::kMillisecond);

void BM_PageOfAThousandScanJpeg(benchmark::State& state) {
  std::string page;
  for (int i = 1; i <= 10; ++i) page += "<img>" + std::to_string(i) + "," + std::to_string(i) + ",s.jpg,LEFT>\r";
  PageSetUp set_up(fixture::archive({{"page", page}, {"s.jpg", fixture::many_scan_jpeg(2048, 2048, 1000)}}));
  if (!set_up.ready) {
    state.SkipWithError("no temporary folder");
    return;
  }
  ResourceArchive& archive = set_up.archive;
  Document* document = set_up.document.get();
  // Its messages (the scan budget, the progression) are told on standard error
  // by the reader; here they are gathered and dropped.
  struct Quiet final : PageObserver {
    void picture_messages(const uint8_t*, const char*, const std::string&) override {}
  } quiet;
  document->observer = &quiet;

  using Clock = std::chrono::steady_clock;
  double layout_seconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    bench::must(document->load_page("page", archive));
    benchmark::DoNotOptimize(document->images[9].pixels);
    layout_seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    document->release_page();
  }
  state.counters["layout_ms"] = benchmark::Counter(layout_seconds * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PageOfAThousandScanJpeg)->Unit(benchmark::kMillisecond);

}  // namespace
