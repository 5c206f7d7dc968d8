// The published sample issue in a real headless browser: the main page shows
// exactly the canvas the reader draws, the mouse over a link underlines it as
// the reader does, a click on the link's rectangle opens its page, and the
// browser's back button brings the main page back.
#include <gtest/gtest.h>

#include "tests/publish/devtools_pipe.h"
#include "tests/publish/site_fixture.h"
#include "tests/support/support.h"

namespace sitetest {
namespace {

using devtools::Browser;
using devtools::quoted;
using devtools::string_field;

class PublishedSiteInBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    chromium_ = devtools::find_chromium();
    ASSERT_FALSE(chromium_.empty()) << "chromium is not on PATH: scripts/deps.sh installs it";
  }

  void publish(const std::string& issue) {
    const test::ProcessResult result = test::run_tool({"publish", "--dir", issue, "--out", site_.path()});
    ASSERT_EQ(result.status, 0) << result.err;
  }
  std::string url(const std::string& file) const { return "file://" + site_.file(file); }

  // The browser's window: 640 pixels wide and as high as the page, one device pixel a CSS pixel.
  static void fit_window(Browser& browser, int rows) {
    browser.call("Emulation.setDeviceMetricsOverride",
                 "{\"width\":640,\"height\":" + std::to_string(rows) + ",\"deviceScaleFactor\":1,\"mobile\":false}");
  }
  static void open(Browser& browser, const std::string& address) {
    browser.forget_events();
    browser.call("Page.navigate", "{\"url\":" + quoted(address) + "}");
    browser.wait_event("Page.loadEventFired");
  }
  static Picture screenshot(Browser& browser) {
    return decode_png(devtools::base64_decode(
        string_field(browser.call("Page.captureScreenshot", "{\"format\":\"png\"}"), "data")));
  }
  static void mouse(Browser& browser, const char* type, int x, int y) {
    browser.call("Input.dispatchMouseEvent", std::string("{\"type\":\"") + type + "\",\"x\":" + std::to_string(x) +
                                                 ",\"y\":" + std::to_string(y) +
                                                 ",\"button\":\"left\",\"clickCount\":1}");
  }
  // Clicks and waits for the page the click opens.
  static void click(Browser& browser, int x, int y) {
    mouse(browser, "mouseMoved", x, y);
    browser.forget_events();
    mouse(browser, "mousePressed", x, y);
    mouse(browser, "mouseReleased", x, y);
    browser.wait_event("Page.loadEventFired");
  }
  static std::string title(Browser& browser) {
    return string_field(
        browser.call("Runtime.evaluate", "{\"expression\":\"document.title\",\"returnByValue\":true}"), "value");
  }
  // A point over no link of the page, for the mouse to rest on.
  static std::pair<int, int> away_from_links(const Rendered& page) {
    for (const auto& [x, y] : {std::pair{639, page.canvas_rows - 1}, {0, 0}, {639, 0}, {0, page.canvas_rows - 1}}) {
      bool over = false;
      for (const Link& l : page.links) over |= l.x_start < x && x < l.x_end && l.top < y && y < l.bottom;
      if (!over) return {x, y};
    }
    ADD_FAILURE() << "every corner of the page is a link";
    return {0, 0};
  }

  std::string chromium_;
  test::TempDir site_, work_, profile_;
};

TEST_F(PublishedSiteInBrowser, SampleIssueReadsAsInTheReader) {
  publish(sample_issue());
  const Rendered main = render(sample_issue(), {"main.tvr"}, work_.file("main.png"));
  ASSERT_FALSE(main.links.empty());
  const Link& first = main.links.front();
  const Picture main_picture = decode_png(test::read_file(work_.file("main.png")));
  const Rendered target = render(sample_issue(), {"main.tvr", first.target}, work_.file("target.png"));
  const Picture target_picture = decode_png(test::read_file(work_.file("target.png")));

  Browser browser(chromium_, profile_.path());
  browser.open_page();
  fit_window(browser, main.canvas_rows);
  open(browser, url("index.html"));
  EXPECT_EQ(title(browser), "main.tvr");
  const auto [rest_x, rest_y] = away_from_links(main);
  mouse(browser, "mouseMoved", rest_x, rest_y);
  EXPECT_EQ(first_difference(screenshot(browser), main_picture), "") << "the main page as the reader shows it";

  // The reader's underline: row bottom - 2, x_start to x_end - 1, in the link colour.
  Picture underlined = main_picture;
  for (int x = std::max(first.x_start, 0); x < std::min(first.x_end, 640); ++x) {
    std::copy(main.link_colour, main.link_colour + 3, &underlined.rgb[(size_t(first.bottom - 2) * 640 + size_t(x)) * 3]);
  }
  mouse(browser, "mouseMoved", centre_x(first), centre_y(first));
  EXPECT_EQ(first_difference(screenshot(browser), underlined), "") << "the mouse over " << first.target;

  click(browser, centre_x(first), centre_y(first));
  EXPECT_EQ(title(browser), first.target);
  fit_window(browser, target.canvas_rows);
  const auto [target_x, target_y] = away_from_links(target);
  mouse(browser, "mouseMoved", target_x, target_y);
  EXPECT_EQ(first_difference(screenshot(browser), target_picture), "") << first.target << " as the reader shows it";

  browser.forget_events();
  browser.call("Runtime.evaluate", "{\"expression\":\"history.back()\"}");  // the back button
  browser.wait_event("Page.loadEventFired");
  EXPECT_EQ(title(browser), "main.tvr");
}

TEST_F(PublishedSiteInBrowser, ClicksOpenPagesWhoseNamesNeedEscaping) {
  make_awkward_issue(work_.path());
  publish(work_.path());
  const Rendered main = render(work_.path(), {"main.tvr"}, work_.file("main.png"));
  ASSERT_EQ(main.links.size(), kAwkwardPages.size() + 1);

  Browser browser(chromium_, profile_.path());
  browser.open_page();
  fit_window(browser, main.canvas_rows);
  for (size_t k = 0; k < kAwkwardPages.size(); ++k) {
    open(browser, url("main.tvr.html"));
    click(browser, centre_x(main.links[k]), centre_y(main.links[k]));
    // Titles are UTF-8; the page names are Latin-1 bytes.
    std::string want;
    for (const char c : kAwkwardPages[k]) {
      if (uint8_t(c) < 0x80) {
        want += c;
      } else {
        want += char(0xC0 | (uint8_t(c) >> 6));
        want += char(0x80 | (uint8_t(c) & 0x3F));
      }
    }
    EXPECT_EQ(title(browser), want) << "link " << k;
  }
  // The link to a page the issue does not hold leads nowhere: the main page stays.
  open(browser, url("main.tvr.html"));
  const Link& gone = main.links.back();
  mouse(browser, "mouseMoved", centre_x(gone), centre_y(gone));
  browser.forget_events();
  mouse(browser, "mousePressed", centre_x(gone), centre_y(gone));
  mouse(browser, "mouseReleased", centre_x(gone), centre_y(gone));
  // A navigation the click started would be under way after two frames.
  browser.call("Runtime.evaluate",
               "{\"expression\":\"new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))\","
               "\"awaitPromise\":true}");
  EXPECT_FALSE(browser.has_event("Page.frameStartedLoading")) << "the link to gone.tvr leads somewhere";
  EXPECT_EQ(title(browser), "main.tvr");
}

}  // namespace
}  // namespace sitetest
