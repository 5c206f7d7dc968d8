// `tavro-tool check` and `tavro-tool publish` on a generated issue of 2,000
// pages, with -j 1, 2, 4 and 8: the walk's own time as the tool runs it (a
// process a run, its output thrown away, the fastest of a few runs).
// scripts/bench.sh reads the speed-up of each -j N against -j 1 where the
// machine has N cores.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "bench/sample_issue.h"
#include "bench/tool_run.h"
#include "archive/archive_file.h"
#include "system/file_io.h"

namespace {

constexpr int kSections = 40;
constexpr int kPagesPerSection = 49;  // one fewer in the last: with the sections and the main page, 2,000 pages

// Pieces joined by appending, which GCC 12's -Wrestrict does not misread as
// "literal" + std::string does.
std::string join(std::initializer_list<std::string> pieces) {
  std::string text;
  for (const std::string& piece : pieces) text += piece;
  return text;
}

// The sample's picture the pages show, and its tag.
std::string picture_tag;

// A page of about two screens of text in a few styles, with a picture from the sample.
std::string text_page(int number, const std::vector<std::string>& links) {
  const std::string style = join({"head", std::to_string(number % 7)});
  std::string page = join({"<newstyle=", style, ",Arial Large,240,200,90><style=", style, "><center>Page ",
                           std::to_string(number), "\r", picture_tag, "\r<font>Arial<>"});
  for (int line = 0; line < 60; ++line) {
    page += join({"Line ", std::to_string(line), " of page ", std::to_string(number),
                  ": <col>200,220,255>the quick brown fox<col>255,255,255> jumps over the lazy dog, again.\r"});
  }
  for (const std::string& link : links) page += join({"<link=", link, ">", link, "</link>\r"});
  return page;
}

// A folder with the sample's library and a 2,000-page articles.dat.
std::string make_issue() {
  std::string folder = "/tmp/tavro-walk-bench-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) std::abort();
  std::filesystem::copy_file(join({kIssueDir, "/library.dat"}), join({folder, "/library.dat"}));
  // A picture of the sample issue, under a name of our own.
  std::string sample_bytes, problem;
  if (!read_whole_file(join({kIssueDir, "/articles.dat"}), &sample_bytes, &problem)) std::abort();
  std::string pcx;
  for (const ArchiveFileEntry& entry : walk_archive(sample_bytes).entries) {
    if (entry.name.size() > 4 && entry.name.compare(entry.name.size() - 4, 4, ".pcx") == 0) {
      pcx = sample_bytes.substr(size_t(entry.data_offset), entry.size);
      break;
    }
  }
  if (pcx.empty()) std::abort();
  // Declared at its own size, so the check finds nothing.
  auto le16 = [&](size_t at) { return int(uint8_t(pcx[at])) | int(uint8_t(pcx[at + 1])) << 8; };
  picture_tag = join({"<img>", std::to_string(le16(8) - le16(4) + 1), ",", std::to_string(le16(10) - le16(6) + 1),
                      ",eye.pcx,RIGHT>"});
  std::string archive;
  std::vector<std::string> sections;
  for (int s = 0; s < kSections; ++s) sections.push_back(join({"s", std::to_string(s), ".tvr"}));
  append_archive_entry(archive, "main.tvr", text_page(0, sections));
  int number = 1;
  for (int s = 0; s < kSections; ++s) {
    std::vector<std::string> pages;
    for (int p = 0; p < kPagesPerSection - (s == kSections - 1 ? 1 : 0); ++p) {
      pages.push_back(join({"s", std::to_string(s), "p", std::to_string(p), ".tvr"}));
    }
    append_archive_entry(archive, sections[size_t(s)], text_page(number++, pages));
    for (const std::string& page : pages) append_archive_entry(archive, page, text_page(number++, {"main.tvr"}));
  }
  append_archive_entry(archive, "eye.pcx", pcx);
  std::FILE* file = std::fopen(join({folder, "/articles.dat"}).c_str(), "wb");
  if (file == nullptr || std::fwrite(archive.data(), 1, archive.size(), file) != archive.size()) std::abort();
  std::fclose(file);
  return folder;
}

// Made once for every run, removed when the program ends.
const std::string& issue() {
  struct Folder {
    std::string path = make_issue();
    ~Folder() { std::filesystem::remove_all(path); }
  };
  static const Folder folder;
  return folder.path;
}

// Each iteration the fastest of `runs` runs: what the walk costs without the
// machine's other work.
void time_runs(benchmark::State& state, const std::vector<std::string>& args, int runs) {
  for (auto _ : state) {
    double fastest = -1;
    for (int run = 0; run < runs; ++run) {
      const double seconds = bench::run_tool(args);
      if (seconds < 0) {
        state.SkipWithError("the tool failed");
        return;
      }
      if (fastest < 0 || seconds < fastest) fastest = seconds;
    }
    state.SetIterationTime(fastest);
  }
  state.counters["jobs"] = double(state.range(0));
  state.counters["cores"] = double(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

void BM_Check2000Pages(benchmark::State& state) {
  time_runs(state, {"check", "--dir", issue(), "-j", std::to_string(state.range(0))}, 7);
}
BENCHMARK(BM_Check2000Pages)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Publish2000Pages(benchmark::State& state) {
  const std::string site = join({issue(), "/site"});
  time_runs(state, {"publish", "--dir", issue(), "--out", site, "-j", std::to_string(state.range(0))}, 2);
}
BENCHMARK(BM_Publish2000Pages)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
