// A followed link in an issue whose page archive holds 100,000 entries: the
// main page first, the linked page and its 100 pictures after all the others.
// Timed from the click's work (follow_link's road, as in reader_bench) to the
// target's first presented frame, beside a ScreenBuffer copy. The first follow
// is also reported alone (first_us): it is the one that scans the archive.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/headless_levels.h"
#include "bench/paired.h"
#include "bench/sample_issue.h"
#include "page/conventions.h"
#include "platform/headless.h"
#include "reader/startup.h"
#include "reader/viewer.h"
#include "archive/archive_file.h"

namespace {

constexpr int kFillerEntries = 100000;
constexpr int kPictures = 100;
constexpr int kPictureSide = 8;
constexpr const char* kFarPage = "far.tvr";

// An 8 x 8 one-plane PCX of one colour index, with a grey palette.
std::string small_pcx(uint8_t index) {
  std::string pcx(128, '\0');
  pcx[0] = 10;  // maker
  pcx[1] = 5;   // version
  pcx[2] = 1;   // run-length encoded
  pcx[3] = 8;   // bits a plane
  pcx[8] = kPictureSide - 1;   // x max
  pcx[10] = kPictureSide - 1;  // y max
  pcx[65] = 1;                 // planes
  pcx[66] = kPictureSide;      // bytes a line
  pcx[68] = 1;                 // palette kind
  for (int i = 0; i < kPictureSide * kPictureSide; ++i) {
    pcx += char(0xC1);
    pcx += char(index);
  }
  pcx += char(12);
  for (int i = 0; i < 256; ++i) pcx.append(3, char(i));
  return pcx;
}

std::string far_page() {
  std::string page = "<font>Arial Large<>A page at the end of the archive\r";
  for (int i = 0; i < kPictures; ++i) {
    page += "<img>8,8,pic" + std::to_string(i) + ".pcx,LEFT>picture " + std::to_string(i) + "\r";
  }
  return page;
}

// A folder with the sample issue's library and the large page archive.
std::string make_issue() {
  std::string folder = "/tmp/tavro-large-archive-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) std::abort();
  std::filesystem::copy_file(std::string(kIssueDir) + "/library.dat", folder + "/library.dat");
  std::string archive;
  append_archive_entry(archive, kMainPage, std::string("<link=") + kFarPage + ">The far page</link>\r");
  const std::string filler(200, 'x');
  for (int i = 0; i < kFillerEntries; ++i) append_archive_entry(archive, "filler" + std::to_string(i) + ".tvr", filler);
  append_archive_entry(archive, kFarPage, far_page());
  for (int i = 0; i < kPictures; ++i) append_archive_entry(archive, "pic" + std::to_string(i) + ".pcx", small_pcx(uint8_t(i)));
  std::FILE* file = std::fopen((folder + "/articles.dat").c_str(), "wb");
  if (file == nullptr || std::fwrite(archive.data(), 1, archive.size(), file) != archive.size()) std::abort();
  std::fclose(file);
  return folder;
}

const char bench_instance = 0;

void BM_FollowLinkAtEndOf100000Entries(benchmark::State& state) {
  const std::string folder = make_issue();
  if (chdir(folder.c_str()) != 0) std::abort();
  headless::reset();
  headless::set_dry_peek_limit(INT64_MAX);
  ReaderProgram program;
  program.start(&bench_instance);
  ViewerLevel level, nested;
  enter_level(level, kMainPage);
  bool presented = bench::run_to_first_present(level);
  bool first = true;
  double first_us = 0;
  bench::ScreenCopyReference reference;
  bench::run_paired(
      state,
      [&] {
        const auto t0 = std::chrono::steady_clock::now();
        presented = bench::follow_to_first_present(nested, kFarPage) && presented;
        if (first) {
          first_us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
          first = false;
        }
      },
      [&] { presented = bench::back_to_main_page(level) && presented; }, reference);
  state.counters["first_us"] = first_us;
  if (!presented) state.SkipWithError("a level did not present");
  if (chdir("/") == 0) std::filesystem::remove_all(folder);
}
BENCHMARK(BM_FollowLinkAtEndOf100000Entries)->Unit(benchmark::kMillisecond);

}  // namespace
