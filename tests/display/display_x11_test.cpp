// The display on a real X server: the windows the window system shows and
// the pixels that reach the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

#include "display/display.h"
#include "tests/display/bring_up.h"
#include "tests/display/x_server.h"

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// How long the window system may take to show what was asked before it
// counts as never: far longer than it takes on a loaded machine, as a wait
// ends as soon as what it waits for is on screen.
constexpr auto kPatience = std::chrono::seconds(30);

// Hands the window system's messages to the window procedure until the
// condition holds; whether it held in time.
bool pump_until(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + kPatience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Message message;
    if (peek_message(message)) {
      translate_message(message);
      dispatch_message(message);
    }
  }
  return true;
}

// The one window of the display on screen once it is there with that size.
test::XWindowState shown_window(int width, int height) {
  test::XWindowState found;
  pump_until([&] {
    const std::vector<test::XWindowState> shown = test::viewable_windows_titled("brindlemoor");
    if (shown.size() != 1 || shown[0].width != width || shown[0].height != height) return false;
    found = shown[0];
    return true;
  });
  return found;
}

struct Probe {
  int x, y;
};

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

// Presents the picture and waits until the screen shows, at each probe, the
// picture pixel `source` maps it to.
void present_and_wait(const std::vector<Pixel>& picture, const std::vector<Probe>& probes,
                      const std::function<Pixel(Probe)>& source) {
  display.present(picture.data());
  pump_until([&] {
    for (Probe p : probes) {
      if (test::screen_pixel(p.x, p.y) != source(p)) return false;
    }
    return true;
  });
  for (Probe p : probes) EXPECT_EQ(test::screen_pixel(p.x, p.y), source(p)) << "at " << p.x << "," << p.y;
}

TEST(DisplayUnderX, ShowsTheFramedWindowAndItsPicturesAndSwitchesBackToIt) {
  test::XServer server(kScreenWidth, kScreenHeight);
  ASSERT_TRUE(server.started()) << "Xvfb or openbox did not start";
  test::bring_up_display();

  const test::XWindowState framed = shown_window(640, 480);
  ASSERT_TRUE(framed.viewable) << "no framed window of 640 x 480";

  std::vector<Pixel> picture = quadrants();
  std::vector<Probe> in_window;
  for (Probe p : {Probe{5, 5}, Probe{630, 5}, Probe{5, 470}, Probe{630, 470}, Probe{319, 239}, Probe{320, 240}}) {
    in_window.push_back({framed.x + p.x, framed.y + p.y});
  }
  const auto framed_source = [&](Probe p) { return picture[size_t((p.y - framed.y) * 640 + p.x - framed.x)]; };
  present_and_wait(picture, in_window, framed_source);

  display.toggle_display_mode();
  const test::XWindowState full = shown_window(kScreenWidth, kScreenHeight);
  ASSERT_TRUE(full.viewable) << "no full-screen window";
  EXPECT_NE(full.id, framed.id);
  // 640 x 480 fills 1024 x 768 exactly: 1.6 screen pixels a picture pixel.
  present_and_wait(picture, {{0, 0}, {1023, 0}, {0, 767}, {1023, 767}, {500, 370}, {520, 400}}, [&](Probe p) {
    return picture[size_t((p.y * 480 / 768) * 640 + p.x * 640 / 1024)];
  });

  display.toggle_display_mode();
  const test::XWindowState back = shown_window(640, 480);
  ASSERT_TRUE(back.viewable) << "the framed window did not come back";
  EXPECT_EQ(back.id, framed.id);
  EXPECT_EQ(back.x, framed.x);
  EXPECT_EQ(back.y, framed.y);
  present_and_wait(picture, in_window, framed_source);
}

}  // namespace
