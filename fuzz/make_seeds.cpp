// Writes the seed corpora of the fuzz targets, one folder a target, from inputs
// our own code makes: archives packed the way the tools pack them, PCX pictures
// encoded here, JPEG pictures written by the screenshot writer, and pages like
// the test fixtures'. Usage: fuzz_seeds CORPUS_FOLDER
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/seeds.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds CORPUS_FOLDER\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  for (const auto& [target, seeds] : fuzz::all_seeds()) {
    std::filesystem::create_directories(root / target);
    int n = 0;
    for (const auto& seed : seeds) {
      const std::string path = (root / target / ("seed-" + std::to_string(n++))).string();
      std::FILE* file = std::fopen(path.c_str(), "wb");
      if (file == nullptr || std::fwrite(seed.data(), 1, seed.size(), file) != seed.size()) {
        std::perror(path.c_str());
        return 1;
      }
      std::fclose(file);
    }
    std::printf("%s: %d seeds\n", target.c_str(), n);
  }
  return 0;
}
