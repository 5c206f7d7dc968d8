// Where the picture lands in a window and how pointer positions map back.
#include <gtest/gtest.h>

#include "platform/picture_fit.h"

namespace {

TEST(PlacePicture, FittedKeepsTheAspectWithBarsAndUnscaledStaysAtTheTopLeft) {
  struct Case {
    int output_width, output_height;
    PictureRect expected;
  };
  // The smaller of width / 640 and height / 480 sets the scale, and the space left over is halved.
  // 1920 x 1080: the height decides, 1080 * 640 / 480 = 1440 wide, and (1920 - 1440) / 2 = 240.
  // 100 x 600: 75 high, and 525 / 2 rounds down to 262.
  const Case cases[] = {
      {640, 480, {0, 0, 640, 480}},     {1024, 768, {0, 0, 1024, 768}},   {1920, 1080, {240, 0, 1440, 1080}},
      {1280, 1024, {0, 32, 1280, 960}}, {2560, 1080, {560, 0, 1440, 1080}}, {100, 600, {0, 262, 100, 75}},
  };
  for (const Case& c : cases) {
    PictureRect r = place_picture(PictureLayout::fitted, c.output_width, c.output_height, 640, 480);
    EXPECT_EQ(r.x, c.expected.x) << c.output_width << "x" << c.output_height;
    EXPECT_EQ(r.y, c.expected.y) << c.output_width << "x" << c.output_height;
    EXPECT_EQ(r.width, c.expected.width) << c.output_width << "x" << c.output_height;
    EXPECT_EQ(r.height, c.expected.height) << c.output_width << "x" << c.output_height;
  }
  PictureRect unscaled = place_picture(PictureLayout::top_left, 1920, 1080, 640, 480);
  EXPECT_EQ(unscaled.x, 0);
  EXPECT_EQ(unscaled.width, 640);
  // An output without any area must give an empty rectangle and no division by zero.
  PictureRect none = place_picture(PictureLayout::fitted, 0, 0, 640, 480);
  EXPECT_EQ(none.width, 0);
}

TEST(MapToPicture, ScaledPositionsComeBackAsPicturePixelsHeldInsideThePicture) {
  PictureRect rect = place_picture(PictureLayout::fitted, 1920, 1080, 640, 480);  // 240, 0, 1440 x 1080
  struct Case {
    int x, y, picture_x, picture_y;
  };
  // One picture pixel covers 2.25 window pixels here. x 242 is 2 past the bar, 2 / 2.25 rounds
  // down to 0, while 243 gives 3 / 2.25 and so 1. Positions on the bars or outside the window are
  // held to the nearest edge, such as 1919 to 639.
  const Case cases[] = {
      {240, 0, 0, 0}, {1679, 1079, 639, 479}, {960, 540, 320, 240}, {0, 500, 0, 222}, {1919, -5, 639, 0},
      {242, 2, 0, 0}, {243, 3, 1, 1},
  };
  for (const Case& c : cases) {
    // map_to_picture rewrites its last two arguments, so it gets copies and the case keeps the
    // input for the messages.
    int x = c.x;
    int y = c.y;
    map_to_picture(PictureLayout::fitted, rect, 640, 480, x, y);
    EXPECT_EQ(x, c.picture_x) << c.x << "," << c.y;
    EXPECT_EQ(y, c.picture_y) << c.x << "," << c.y;
  }
  int x = 700;
  int y = 500;
  map_to_picture(PictureLayout::top_left, place_picture(PictureLayout::top_left, 800, 600, 640, 480), 640, 480, x, y);
  EXPECT_EQ(x, 700);  // an unscaled window reports its own pixels, past the picture too
  EXPECT_EQ(y, 500);
}

TEST(ScaledLayout, TakesTheLargestWholeFactorThatFitsAndDividesPointerPositionsByIt) {
  struct Case {
    int output_width, output_height, factor;
  };
  // Never below 1, whichever side is short; a client grown on one side only keeps its factor.
  const Case cases[] = {{640, 480, 1}, {1280, 960, 2}, {1919, 1439, 2}, {1920, 1440, 3}, {2560, 960, 2},
                        {300, 200, 1}, {2560, 1920, 4}};
  // The factor is the smaller whole quotient: 1919 x 1439 gives 2 and 2, one pixel more on each
  // side gives 3, and 2560 x 960 gives 4 and 2, so 2. 300 x 200 would give 0 and is raised to 1.
  // Unlike the fitted layout, nothing is centred.
  for (const Case& c : cases) {
    PictureRect r = place_picture(PictureLayout::scaled, c.output_width, c.output_height, 640, 480);
    EXPECT_EQ(r.x, 0) << c.output_width << "x" << c.output_height;
    EXPECT_EQ(r.y, 0) << c.output_width << "x" << c.output_height;
    EXPECT_EQ(r.width, 640 * c.factor) << c.output_width << "x" << c.output_height;
    EXPECT_EQ(r.height, 480 * c.factor) << c.output_width << "x" << c.output_height;
  }
  PictureRect doubled = place_picture(PictureLayout::scaled, 1280, 960, 640, 480);
  struct Position {
    int x, y, picture_x, picture_y;
  };
  // Each picture pixel is a 2 x 2 block; positions past the picture stay past it, as unscaled ones do.
  const Position positions[] = {{0, 0, 0, 0},       {1, 1, 0, 0},       {2, 3, 1, 1},   {1279, 959, 639, 479},
                                {1300, 970, 650, 485}, {-1, -2, -1, -1}};
  // The last position needs division that rounds down: plain C++ division turns -1 / 2 into 0,
  // which would count a pointer left of the picture as being on its first column.
  for (const Position& p : positions) {
    int x = p.x;
    int y = p.y;
    map_to_picture(PictureLayout::scaled, doubled, 640, 480, x, y);
    EXPECT_EQ(x, p.picture_x) << p.x << "," << p.y;
    EXPECT_EQ(y, p.picture_y) << p.x << "," << p.y;
  }
}

TEST(WheelDelta, ANotchIs120AwayFromTheUserAndFineWheelsGiveLess) {
  struct Case {
    float notches;
    bool flipped;
    int delta;
  };
  const Case cases[] = {{1.0f, false, 120}, {-1.0f, false, -120}, {1.0f, true, -120}, {0.25f, false, 30},
                        {3.0f, false, 360}, {1000.0f, false, 32767}, {-1000.0f, false, -32768}, {0.0f, false, 0}};
  // Notches times 120, negated when flipped, then held to the range of a signed 16-bit number:
  // 1000 notches would be 120000 and give 32767.
  for (const Case& c : cases) EXPECT_EQ(wheel_delta(c.notches, c.flipped), c.delta) << c.notches;
}

}  // namespace
