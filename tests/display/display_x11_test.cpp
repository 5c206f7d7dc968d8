// The display on a real X server: the windows the window system shows and
// the pixels that reach the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "display/display.h"
#include "tests/display/bring_up.h"
#include "tests/display/x_server.h"

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// Lets the window system and the window procedure catch up for a while.
void pump_for(int milliseconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < end) {
    Message message;
    if (peek_message(message)) {
      translate_message(message);
      dispatch_message(message);
    }
  }
}

// Four quadrants of distinct colours, and a one-pixel white corner at each end.
std::vector<Pixel> quadrants() {
  std::vector<Pixel> picture(640 * 480);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      Pixel colour = y < 240 ? (x < 320 ? 0x00C02010 : 0x0010C020) : (x < 320 ? 0x002010C0 : 0x00C0C000);
      picture[size_t(y * 640 + x)] = colour;
    }
  }
  return picture;
}

void present_and_settle(const std::vector<Pixel>& picture) {
  display.present(picture.data());
  pump_for(300);
}

TEST(DisplayUnderX, ShowsTheFramedWindowAndItsPicturesAndSwitchesBackToIt) {
  test::XServer server(kScreenWidth, kScreenHeight);
  ASSERT_TRUE(server.started()) << "Xvfb or openbox did not start";
  test::bring_up_display();
  pump_for(500);

  std::vector<test::XWindowState> shown = test::viewable_windows_titled("brindlemoor");
  ASSERT_EQ(shown.size(), 1u);
  test::XWindowState framed = shown[0];
  EXPECT_EQ(framed.width, 640);
  EXPECT_EQ(framed.height, 480);

  std::vector<Pixel> picture = quadrants();
  present_and_settle(picture);
  struct Probe {
    int x, y;
  };
  for (Probe p : {Probe{5, 5}, Probe{630, 5}, Probe{5, 470}, Probe{630, 470}, Probe{319, 239}, Probe{320, 240}}) {
    EXPECT_EQ(test::screen_pixel(framed.x + p.x, framed.y + p.y), picture[size_t(p.y * 640 + p.x)])
        << "at " << p.x << "," << p.y;
  }

  display.toggle_display_mode();
  present_and_settle(picture);
  shown = test::viewable_windows_titled("brindlemoor");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].id, framed.id);
  EXPECT_EQ(shown[0].width, kScreenWidth);
  EXPECT_EQ(shown[0].height, kScreenHeight);
  // 640 x 480 fills 1024 x 768 exactly: 1.6 screen pixels a picture pixel.
  for (Probe p : {Probe{0, 0}, Probe{1023, 0}, Probe{0, 767}, Probe{1023, 767}, Probe{500, 370}, Probe{520, 400}}) {
    EXPECT_EQ(test::screen_pixel(p.x, p.y), picture[size_t((p.y * 480 / 768) * 640 + p.x * 640 / 1024)])
        << "at " << p.x << "," << p.y;
  }

  display.toggle_display_mode();
  present_and_settle(picture);
  shown = test::viewable_windows_titled("brindlemoor");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].id, framed.id);
  EXPECT_EQ(shown[0].x, framed.x);
  EXPECT_EQ(shown[0].y, framed.y);
  EXPECT_EQ(shown[0].width, 640);
  EXPECT_EQ(shown[0].height, 480);
  EXPECT_EQ(test::screen_pixel(framed.x + 630, framed.y + 470), picture[470 * 640 + 630]);
}

}  // namespace
