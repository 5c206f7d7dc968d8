// Writes the sample issue's soundtrack (issue/art/tracker_module.h). Usage: make_music OUT_FILE
#include <cstdio>
#include <string>

#include "issue/art/tracker_module.h"

// Builds the whole module in memory before opening the output, then writes it in one call and
// closes it even after a short write, exiting with 1 when either step fails.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_music OUT_FILE\n");
    return 2;
  }
  const std::string bytes = sample_soundtrack_module();
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
