// Finding the last of 1,000 entries: the lookup reopens the archive and reads
// every name before it, skipping the data between. Beside a ScreenBuffer copy.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/format.h"
#include "bench/paired.h"
#include "bench/must.h"

namespace {

constexpr int kEntries = 1000;

std::string entry_name_of(int index) {
  char name[kArchiveNameField];
  std::snprintf(name, sizeof name, "picture%04d.pcx", index);
  return name;
}

// Entries of 512 bytes to about 16 KB, as pictures and pages have (about 8 MB).
void write_archive(const char* path) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) std::abort();
  std::vector<char> data(20000, 'x');
  for (int i = 0; i < kEntries; ++i) {
    const std::string name = entry_name_of(i);
    const uint32_t size = 512 + uint32_t(i * 7919) % 16384;
    uint8_t size_bytes[kArchiveSizeBytes];
    encode_archive_size(size, size_bytes);
    std::fwrite(name.c_str(), 1, name.size() + 1, file);
    std::fwrite(size_bytes, 1, sizeof size_bytes, file);
    std::fwrite(data.data(), 1, size, file);
  }
  std::fclose(file);
}

void BM_FindLastOf1000Entries(benchmark::State& state) {
  char folder[] = "/tmp/tavro-archive-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr || chdir(folder) != 0) {
    state.SkipWithError("no temporary folder");
    return;
  }
  write_archive("articles.dat");
  ResourceArchive archive;
  bench::must(archive.open_archive("articles.dat"));
  const std::string last = entry_name_of(kEntries - 1);
  bench::ScreenCopyReference reference;
  bench::run_paired(
      state, [&] { bench::must(archive.find_entry(last.c_str())); }, [] {}, reference);
  archive.close_archive();
  std::remove("articles.dat");
  if (chdir("/") == 0) rmdir(folder);
}
BENCHMARK(BM_FindLastOf1000Entries)->Unit(benchmark::kMicrosecond);

}  // namespace
