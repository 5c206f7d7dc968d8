// Writes the reader's test issue into the folder given: make_test_issue FOLDER.
#include <cstdio>

#include "tests/reader/test_issue.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_test_issue FOLDER\n");
    return 2;
  }
  test_issue::write_issue(argv[1], test_issue::pages());
  return 0;
}
