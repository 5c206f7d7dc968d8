// Archive lookups, beside a ScreenBuffer copy:
//   - the last entry of archives of 100 to 100,000 entries once the archive has
//     met it (every later lookup of a name: the reopen and one seek), which
//     must not grow with the archive;
//   - the first lookup of that entry in a freshly opened archive, the one scan
//     over every name before it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/format.h"
#include "bench/must.h"
#include "bench/paired.h"

namespace {

std::string entry_name_of(int index) {
  char name[32];
  std::snprintf(name, sizeof name, "picture%06d.pcx", index % 1000000);
  return name;
}

// Entries of 64 bytes to about 1 KB: small pictures and pages.
void write_archive(const char* path, int entries) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) std::abort();
  std::vector<char> data(2048, 'x');
  for (int i = 0; i < entries; ++i) {
    const std::string name = entry_name_of(i);
    const uint32_t size = 64 + uint32_t(i * 7919) % 960;
    uint8_t size_bytes[kArchiveSizeBytes];
    encode_archive_size(size, size_bytes);
    std::fwrite(name.c_str(), 1, name.size() + 1, file);
    std::fwrite(size_bytes, 1, sizeof size_bytes, file);
    std::fwrite(data.data(), 1, size, file);
  }
  std::fclose(file);
}

// A temporary folder holding an archive of `entries` entries, the working directory meanwhile.
class ArchiveFolder {
 public:
  explicit ArchiveFolder(int entries) {
    if (mkdtemp(folder_) == nullptr || chdir(folder_) != 0) std::abort();
    write_archive("articles.dat", entries);
  }
  ~ArchiveFolder() {
    std::remove("articles.dat");
    if (chdir("/") == 0) rmdir(folder_);
  }

 private:
  char folder_[40] = "/tmp/tavro-archive-bench-XXXXXX";
};

void BM_FindLastEntry(benchmark::State& state) {
  const int entries = int(state.range(0));
  ArchiveFolder folder(entries);
  ResourceArchive archive;
  bench::must(archive.open_archive("articles.dat"));
  const std::string last = entry_name_of(entries - 1);
  bench::must(archive.find_entry(last.c_str()));
  bench::ScreenCopyReference reference;
  bench::run_paired(
      state, [&] { bench::must(archive.find_entry(last.c_str())); }, [] {}, reference);
}
BENCHMARK(BM_FindLastEntry)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_FirstFindOfLastEntry(benchmark::State& state) {
  const int entries = int(state.range(0));
  ArchiveFolder folder(entries);
  const std::string last = entry_name_of(entries - 1);
  bench::ScreenCopyReference reference;
  ResourceArchive archive;
  bench::must(archive.open_archive("articles.dat"));
  bench::run_paired(
      state, [&] { bench::must(archive.find_entry(last.c_str())); },
      [&] { bench::must(archive.open_archive("articles.dat")); }, reference);
}
BENCHMARK(BM_FirstFindOfLastEntry)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
