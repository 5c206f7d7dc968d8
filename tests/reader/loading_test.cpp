// The loading picture: composited into the ScreenBuffer and handed to the present seam.
#include "reader/loading.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Calls show_loading_image on small test buffers and checks the pixels and what the present
// function received. Magenta is the key colour: where the loading picture has it, the screen keeps
// its own pixel.
constexpr Pixel kMagenta = make_pixel(255, 0, 255);

// The members are static because the recorder is installed as a plain function, with no object to
// hold its state.
struct Presented {
  static inline int count = 0;
  static inline const Pixel* picture = nullptr;
  static void record(const Pixel* p) {
    ++count;
    picture = p;
  }
};

TEST(LoadingImage, CompositedAtCentreOverThePreviousFrameAndPresented) {
  std::vector<Pixel> screen(640 * 480, make_pixel(3, 3, 3));
  std::vector<Pixel> loading(320 * 200, make_pixel(200, 100, 50, 0x42));
  loading[5 * 320 + 7] = kMagenta;
  screen_buffer = screen.data();
  loading_image = loading.data();
  Presented::count = 0;

  set_present_function(nullptr);
  show_loading_image();  // no display yet: composited, nothing presented
  EXPECT_EQ(Presented::count, 0);

  set_present_function(Presented::record);
  show_loading_image();
  EXPECT_EQ(Presented::count, 1);
  EXPECT_EQ(Presented::picture, screen.data());
  // The picture starts at column (640 - 320) / 2 = 160 and row (480 - 200) / 2 = 140, so it ends
  // at 479 and 339. Its key pixel at (7, 5) falls on (167, 145).
  EXPECT_EQ(screen[140 * 640 + 160], make_pixel(200, 100, 50, 0x42));
  EXPECT_EQ(screen[339 * 640 + 479], make_pixel(200, 100, 50, 0x42));
  EXPECT_EQ(screen[145 * 640 + 167], make_pixel(3, 3, 3));  // through the key pixel
  for (int index : {140 * 640 + 159, 140 * 640 + 480, 139 * 640 + 160, 340 * 640 + 479, 0, 640 * 480 - 1}) {
    EXPECT_EQ(screen[size_t(index)], make_pixel(3, 3, 3)) << index;
  }
  // The globals point into this test's vectors, so they are cleared before those are destroyed.
  set_present_function(nullptr);
  screen_buffer = nullptr;
  loading_image = nullptr;
}

}  // namespace
