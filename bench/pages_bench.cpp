// load_page + render_page as the reader runs them, with the sample issue's
// fonts, each beside a memset of the page's own canvas size (bench/paired.h):
//   - every page of the sample issue, the main page first for its styles;
//   - a dense text page: 300 lines of body text over the sample's 64 x 64 tile;
//   - a page of 100 pictures: the sample's keyed 120 x 120 PCX badge, 5 a row.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "bench/paired.h"
#include "bench/sample_issue.h"
#include "page/conventions.h"
#include "page/document.h"
#include "page/library_fonts.h"
#include "reader/viewer.h"
#include "bench/must.h"
#include "archive/archive_file.h"

namespace {

// The sample's fonts registered into a Document over the page archive of a
// folder; the folder stays the working directory, as archive paths are relative.
struct PageSetup {
  ResourceArchive pages;
  LibraryFontStrips strips;
  std::unique_ptr<Document> document = std::make_unique<Document>();

  explicit PageSetup(const std::string& folder) {
    if (chdir(kIssueDir) != 0) std::abort();
    ResourceArchive library;
    bench::must(library.open_archive("library.dat"));
    bench::must(read_font_strips(library, strips));
    if (chdir(folder.c_str()) != 0) std::abort();
    bench::must(pages.open_archive("articles.dat"));
    document->init_document(kCanvasWidth, kWhite, pages);
    bench::must(register_library_fonts(*document, strips));
  }

  void show(const char* name) {
    bench::must(document->load_page(name, pages));
    document->render_page(kPageRenderOffset);
    benchmark::DoNotOptimize(document->canvas);
  }
};

void measure_page(benchmark::State& state, PageSetup& setup, const char* name) {
  setup.show(name);
  const int32_t rows = setup.document->canvas_rows;
  setup.document->release_page();
  bench::MemsetReference reference(size_t(kCanvasWidth) * size_t(rows) * sizeof(Pixel));
  bench::run_paired(
      state, [&] { setup.show(name); }, [&] { setup.document->release_page(); }, reference);
  state.counters["canvas_rows"] = rows;
}

void BM_SamplePage(benchmark::State& state, const std::string& name) {
  static PageSetup* setup = nullptr;
  if (setup == nullptr) {
    setup = new PageSetup(kIssueDir);
    setup->show("main.tvr");  // the styles every other page uses
    setup->document->release_page();
  }
  measure_page(state, *setup, name.c_str());
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) std::abort();
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A picture entry of the sample's page archive.
std::string sample_picture(const std::string& name) {
  static const std::string articles = read_file(std::string(kIssueDir) + "/articles.dat");
  static const ArchiveFile listing = walk_archive(articles);
  const ArchiveFileEntry* entry = find_archive_entry(listing, name);
  if (entry == nullptr) std::abort();
  return articles.substr(size_t(entry->data_offset), entry->size);
}

// A folder of its own holding "articles.dat" with the page and the sample pictures it names.
class PageFolder {
 public:
  PageFolder(const std::string& page_name, const std::string& page, const std::vector<std::string>& pictures) {
    char pattern[] = "/tmp/tavro-pages-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    path_ = pattern;
    std::string bytes;
    append_archive_entry(bytes, page_name, page);
    for (const std::string& picture : pictures) append_archive_entry(bytes, picture, sample_picture(picture));
    std::ofstream(path_ + "/articles.dat", std::ios::binary) << bytes;
  }
  ~PageFolder() {
    std::remove((path_ + "/articles.dat").c_str());
    rmdir(path_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void BM_DenseTextPage(benchmark::State& state) {
  std::string page = "<background>64,64,tile.pcx<><col>225,228,235><font>Arial<>";
  const char* text =
      "  Every line of this page is body text in the blended font, drawn over a tiled picture.";
  for (int i = 0; i < 300; ++i) page += std::string(text) + "\r";
  PageFolder folder("dense.tvr", page, {"tile.pcx"});
  PageSetup setup(folder.path());
  measure_page(state, setup, "dense.tvr");
}

void BM_HundredPicturePage(benchmark::State& state) {
  // Pictures never move the text: a row of five, then blank lines of the
  // 12-row font down to the next row.
  std::ostringstream page;
  page << "<bcol>20,30,40><font>Dos<>";
  for (int row = 0; row < 20; ++row) {
    for (int column = 0; column < 5; ++column) page << "<pos=" << 4 + column * 126 << "><img>120,120,badge.pcx,-1>";
    page << "\r";
    for (int blank = 0; blank < 9; ++blank) page << "\r";
  }
  PageFolder folder("hundred.tvr", page.str(), {"badge.pcx"});
  PageSetup setup(folder.path());
  measure_page(state, setup, "hundred.tvr");
}

const int registered = [] {
  std::stringstream pages(kIssuePages);
  for (std::string name; std::getline(pages, name, ',');) {
    benchmark::RegisterBenchmark(("BM_SamplePage/" + name).c_str(), BM_SamplePage, name)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("BM_DenseTextPage", BM_DenseTextPage)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_HundredPicturePage", BM_HundredPicturePage)->Unit(benchmark::kMicrosecond);
  return 0;
}();

}  // namespace
