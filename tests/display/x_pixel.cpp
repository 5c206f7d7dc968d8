// x_pixel X Y: the colour of a pixel of the X screen named by DISPLAY, as
// six hex digits (RRGGBB), for scripts that wait for what a window shows.
#include <cstdio>
#include <cstdlib>

#include "tests/display/x_server.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: x_pixel X Y\n");
    return 2;
  }
  const uint32_t pixel = test::screen_pixel(std::atoi(argv[1]), std::atoi(argv[2]));
  if (pixel == 0xFFFFFFFF) {
    std::fprintf(stderr, "x_pixel: cannot read the screen\n");
    return 1;
  }
  std::printf("%06x\n", unsigned(pixel));
  return 0;
}
