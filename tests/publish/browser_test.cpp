// Published sites in a real headless browser: each page shows exactly the
// canvas the reader draws, the mouse over a link or the keyboard's focus on it
// underlines it as the reader does, clicks and Enter open the link's page, the
// browser's back button goes back; the page's text can be found and selected
// line by line, links are named by their text and pictures by their captions
// or names, wide windows show the page in whole-pixel blocks, narrow ones
// shrink it with its links, and an accessibility audit finds nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "tests/page/page_fixture.h"
#include "tests/publish/devtools_pipe.h"
#include "tests/publish/site_fixture.h"
#include "tests/support/support.h"

namespace sitetest {
namespace {

using devtools::Browser;
using devtools::string_field;

std::string utf8(const std::string& latin1) {
  std::string out;
  for (const char c : latin1) {
    if (uint8_t(c) < 0x80) {
      out += c;
    } else {
      out += char(0xC0 | (uint8_t(c) >> 6));
      out += char(0x80 | (uint8_t(c) & 0x3F));
    }
  }
  return out;
}

std::vector<std::string> nonempty_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : text + "\n") {
    if (c != '\n') {
      line += c;
    } else if (!line.empty()) {
      lines.push_back(std::exchange(line, ""));
    }
  }
  return lines;
}

// The text lines of a sample page source whose lines are drawn left to right
// without wrapping: comments and tags left out, the gap a "<pos=" leaves read
// as a space, blank lines dropped.
std::vector<std::string> source_lines(const std::string& source) {
  std::string text = std::regex_replace(source, std::regex("<--.*?-->"), "");
  text = std::regex_replace(text, std::regex("<(font|background)>[^<\n]*<[^>\n]*>"), "");
  text = std::regex_replace(text, std::regex("<(col|bcol|lcol|fix|img)>[^>\n]*>"), "");
  text = std::regex_replace(text, std::regex("<pos=[^>\n]*>"), " ");
  text = std::regex_replace(text, std::regex("<[^>\n]*>"), "");
  std::vector<std::string> lines;
  for (const std::string& line : nonempty_lines(text)) {
    if (line.find_first_not_of(' ') != std::string::npos) lines.push_back(line);
  }
  return lines;
}

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// What a page of a site must show in the browser.
struct Expected {
  std::vector<std::string> lines;  // UTF-8, as selecting the whole page copies them
  std::string sentence;            // found by the browser's find
  std::string title;
  std::vector<std::string> link_names;  // in page order
  std::vector<std::string> pictures;    // text alternatives, in page order
  std::string first_target_title;       // of the page the first link opens
};

class PublishedSiteInBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    chromium_ = devtools::find_chromium();
    ASSERT_FALSE(chromium_.empty()) << "chromium is not on PATH: scripts/deps.sh installs it";
    axe_ = test::read_file(TAVRO_AXE_SCRIPT);
    ASSERT_FALSE(axe_.empty()) << TAVRO_AXE_SCRIPT << " is missing: the build installs axe-core with npm";
  }

  void publish(const std::string& issue) {
    const test::ProcessResult result = test::run_tool({"publish", "--dir", issue, "--out", site_.path()});
    ASSERT_EQ(result.status, 0) << result.err;
  }
  std::string url(const std::string& file) const { return "file://" + site_.file(file); }

  // The browser's window in CSS pixels, one device pixel each.
  static void fit_window(Browser& browser, int width, int height) {
    browser.call("Emulation.setDeviceMetricsOverride", "{\"width\":" + std::to_string(width) + ",\"height\":" +
                                                           std::to_string(height) +
                                                           ",\"deviceScaleFactor\":1,\"mobile\":false}");
  }
  static void fit_window(Browser& browser, int rows) { fit_window(browser, 640, rows); }
  static void open(Browser& browser, const std::string& address) { browser.navigate(address); }
  // The picture once every picture of the page is decoded and a frame has been
  // painted after all that came before (a move of the mouse, a key, a resize):
  // a frame's callbacks run before it is painted, so the second one runs once
  // the first frame is out.
  static Picture screenshot(Browser& browser) {
    evaluate(browser,
             "Promise.all([...document.images].map(i => i.decode())).then(() => new Promise(r =>"
             " requestAnimationFrame(() => requestAnimationFrame(r))))");
    return decode_png(devtools::base64_decode(
        string_field(browser.call("Page.captureScreenshot", "{\"format\":\"png\"}"), "data")));
  }
  static void mouse(Browser& browser, const char* type, int x, int y) {
    browser.call("Input.dispatchMouseEvent", std::string("{\"type\":\"") + type + "\",\"x\":" + std::to_string(x) +
                                                 ",\"y\":" + std::to_string(y) +
                                                 ",\"button\":\"left\",\"clickCount\":1}");
  }
  static void key(Browser& browser, const std::string& name, int code, const std::string& text = "") {
    const std::string keys = "\"key\":" + devtools::quoted(name) + ",\"code\":" + devtools::quoted(name) +
                             ",\"windowsVirtualKeyCode\":" + std::to_string(code);
    browser.call("Input.dispatchKeyEvent",
                 "{\"type\":\"keyDown\"," + keys + (text.empty() ? "" : ",\"text\":" + devtools::quoted(text)) + "}");
    browser.call("Input.dispatchKeyEvent", "{\"type\":\"keyUp\"," + keys + "}");
  }
  // The address of the link at the point, as the browser writes it; empty over no link.
  static std::string link_at(Browser& browser, int x, int y) {
    return evaluate(browser, "document.elementFromPoint(" + std::to_string(x) + ", " + std::to_string(y) +
                                 ")?.closest('a[href]')?.href ?? ''");
  }
  // Clicks the link at the point and waits for the page it opens.
  static void click(Browser& browser, int x, int y) {
    const std::string target = link_at(browser, x, y);
    ASSERT_FALSE(target.empty()) << "no link at " << x << "," << y;
    mouse(browser, "mouseMoved", x, y);
    mouse(browser, "mousePressed", x, y);
    mouse(browser, "mouseReleased", x, y);
    browser.wait_for_load(target);
  }
  // A JavaScript expression's value (a promise's once settled), as a string.
  static std::string evaluate(Browser& browser, const std::string& expression) {
    const std::string as_text = "Promise.resolve(" + expression + ").then(String)";
    const std::string answer = browser.call(
        "Runtime.evaluate", "{\"expression\":" + devtools::quoted(as_text) + ",\"returnByValue\":true,\"awaitPromise\":true}");
    EXPECT_EQ(answer.find("\"exceptionDetails\""), std::string::npos) << expression << ": " << answer;
    return string_field(answer, "value");
  }
  static std::string title(Browser& browser) { return evaluate(browser, "document.title"); }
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
  // The reader's underline of the link: row bottom - 2, x_start to x_end - 1, in the link colour.
  static Picture underlined(const Picture& picture, const Rendered& page, const Link& link) {
    Picture out = picture;
    for (int x = std::max(link.x_start, 0); x < std::min(link.x_end, 640); ++x) {
      std::copy(page.link_colour, page.link_colour + 3, &out.rgb[(size_t(link.bottom - 2) * 640 + size_t(x)) * 3]);
    }
    return out;
  }
  // The link a reader meets first: the topmost, then the leftmost.
  static const Link& first_in_page_order(const Rendered& page) {
    return *std::min_element(page.links.begin(), page.links.end(), [](const Link& a, const Link& b) {
      return a.top != b.top ? a.top < b.top : a.x_start < b.x_start;
    });
  }

  // Every check of a published page, on the main page of the issue in `dir`
  // (published into site_).
  void check_main_page(const std::string& dir, const Expected& want) {
    const Rendered main = render(dir, {"main.tvr"}, work_.file("main.png"));
    const Picture picture = decode_png(test::read_file(work_.file("main.png")));
    ASSERT_FALSE(main.links.empty());
    const Link& first = first_in_page_order(main);
    const int rows = main.canvas_rows;

    Browser browser(chromium_, profile_.path());
    browser.open_page();
    fit_window(browser, rows);
    open(browser, url("index.html"));
    EXPECT_EQ(title(browser), want.title);
    EXPECT_EQ(evaluate(browser, "window.find(" + devtools::quoted(want.sentence) + ")"), "true") << want.sentence;
    std::vector<std::string> lines = want.lines;
    lines.push_back("Help");  // the issue's link under the page
    EXPECT_EQ(nonempty_lines(evaluate(browser, "(document.execCommand('selectAll'), getSelection().toString())")),
              lines);
    EXPECT_EQ(evaluate(browser,
                       "[...document.querySelectorAll('main a')].map(a => a.getAttribute('aria-label') ||"
                       " a.innerText.replace(/\\s+/g, ' ').trim()).join('|')"),
              [&] {
                std::string joined;
                for (const std::string& name : want.link_names) joined += (joined.empty() ? "" : "|") + name;
                return joined;
              }());
    std::string pictures;
    for (const std::string& name : want.pictures) pictures += (pictures.empty() ? "" : "|") + name;
    EXPECT_EQ(evaluate(browser, "[...document.querySelectorAll('[role=img]')].map(e => e.ariaLabel).join('|')"),
              pictures);
    browser.call("Runtime.evaluate", "{\"expression\":" + devtools::quoted(axe_) + "}");  // the audit, for this test only
    const std::string violations = evaluate(
        browser, "axe.run().then(r => r.passes.length + ' rules passed; ' + r.violations.map(v => v.id + ' at ' +"
                 " v.nodes.map(n => n.target).join(', ')).join('; '))");
    EXPECT_TRUE(std::regex_match(violations, std::regex("[1-9][0-9]* rules passed; "))) << violations;

    // The keyboard: Tab underlines the first link, as the mouse does, and Enter opens it.
    open(browser, url("index.html"));
    const auto [rest_x, rest_y] = away_from_links(main);
    mouse(browser, "mouseMoved", rest_x, rest_y);
    EXPECT_EQ(first_difference(screenshot(browser), picture), "") << "the page as the reader shows it";
    key(browser, "Tab", 9);
    EXPECT_EQ(first_difference(screenshot(browser), underlined(picture, main, first)), "") << "Tab to " << first.target;
    const std::string focused = evaluate(browser, "document.activeElement.href");
    key(browser, "Enter", 13, "\r");
    browser.wait_for_load(focused);
    EXPECT_EQ(title(browser), want.first_target_title);

    // A wide window: every pixel a block of whole pixels.
    fit_window(browser, 1920, rows * 3 + 100);
    open(browser, url("index.html"));
    mouse(browser, "mouseMoved", 1919, rows * 3 + 99);
    const int scale = std::stoi(evaluate(browser, "document.querySelector('main img').getBoundingClientRect().width")) / 640;
    const int left = std::stoi(evaluate(browser, "document.querySelector('main img').getBoundingClientRect().left"));
    EXPECT_EQ(scale, 3) << "the largest whole scale that fits 1920 pixels";
    const Picture wide = screenshot(browser);
    int wrong = 0;
    for (int y = 0; y < rows * scale && y < wide.height; ++y) {
      for (int x = 0; x < 640 * scale && left + x < wide.width; ++x) {
        const uint8_t* got = &wide.rgb[(size_t(y) * size_t(wide.width) + size_t(left + x)) * 3];
        const uint8_t* from = &picture.rgb[(size_t(y / scale) * 640 + size_t(x / scale)) * 3];
        wrong += !std::equal(got, got + 3, from);
      }
    }
    EXPECT_EQ(wrong, 0) << "pixels off their block at scale " << scale;

    // A narrow window: the page shrinks with its links.
    fit_window(browser, 360, rows + 100);
    open(browser, url("index.html"));
    EXPECT_EQ(evaluate(browser, "document.querySelector('main img').getBoundingClientRect().width"), "360");
    const double shrink = 360.0 / 640.0;
    click(browser, int(centre_x(first) * shrink + 0.5), int(centre_y(first) * shrink + 0.5));
    EXPECT_EQ(title(browser), want.first_target_title);
  }

  std::string chromium_, axe_;
  test::TempDir site_, work_, profile_;
};

Pixel red(int, int) { return make_pixel(200, 30, 30); }

TEST_F(PublishedSiteInBrowser, PagesReadAsTextOverTheExactPicture) {
  // Every case is the main page of an issue of its own, whose links lead to
  // next.tvr or other.tvr; help.tvr gives every page its help link.
  struct Case {
    const char* what;
    std::string page;
    Expected want;
  };
  const std::string next_title = "The next page - ";
  const Case cases[] = {
      {"text and a link",
       "<font>Arial Large<>Plain text\r<font>Arial<>The first sentence is here.\r\r"
       "<pos=100>Words placed apart<pos=400>and more\r<link=next.tvr>The next page</link>\r",
       {{"Plain text", "The first sentence is here.", "Words placed apart and more", "The next page"},
        "The first sentence is here.",
        "Plain text",
        {"The next page"},
        {},
        next_title + "Plain text"}},
      {"pictures with and without a caption",
       "<font>Arial Large<>Pictures\r<font>Arial<><img>80,28,box.pcx,LEFT><img>30,20,dot.pcx,RIGHT>\r\r"
       "<pos=2>A red box\r<link=next.tvr>onwards</link>\r",
       {{"Pictures", "A red box", "onwards"}, "A red box", "Pictures", {"onwards"}, {"A red box", "dot.pcx"},
        next_title + "Pictures"}},
      {"overlapping links: the first lies on top",
       "<font>Arial Large<>Overlaps\r<font>Arial<><link=next.tvr>one two three</link><pos=30><link=other.tvr>four"
       "</link>\r",
       {{"Overlaps", "one two threefour"}, "one two three", "Overlaps", {"one two three", "four"}, {},
        next_title + "Overlaps"}},
      {"a link spanning lines",
       "<font>Arial Large<>A long link\r<font>Arial<>Read <link=next.tvr>the page\rthat comes next</link> and return.\r",
       {{"A long link", "Read the page", "that comes next and return."}, "that comes next", "A long link",
        {"the page that comes next"}, {}, next_title + "A long link"}},
      {"Latin-1 letters",
       "<font>Arial Large<>Caf\xE9 cr\xE8me\r<font>Arial<>\xC0 bient\xF4t, na\xEFve \xFC\xDF\r"
       "<link=next.tvr>Gr\xFC\xDF" "e</link>\r",
       {{utf8("Caf\xE9 cr\xE8me"), utf8("\xC0 bient\xF4t, na\xEFve \xFC\xDF"), utf8("Gr\xFC\xDF" "e")},
        utf8("na\xEFve"), utf8("Caf\xE9 cr\xE8me"), {utf8("Gr\xFC\xDF" "e")}, {},
        next_title + utf8("Caf\xE9 cr\xE8me")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir issue;
    test::write_file(issue.file("library.dat"), test::read_file(sample_issue() + "/library.dat"));
    test::write_file(issue.file("articles.dat"),
                     test::make_archive({{"main.tvr", c.page},
                                         {"next.tvr", "<font>Arial Large<>The next page\r<link=main.tvr>back</link>\r"},
                                         {"other.tvr", "<font>Arial Large<>Another page\r"},
                                         {"help.tvr", "<font>Arial Large<>Help\rThe keys.\r"},
                                         {"box.pcx", pagetest::pcx_picture(80, 28, red)},
                                         {"dot.pcx", pagetest::pcx_picture(30, 20, red)}}));
    publish(issue.path());
    check_main_page(issue.path(), c.want);
  }
}

TEST_F(PublishedSiteInBrowser, SampleIssueReadsAsTextOverTheExactPicture) {
  publish(sample_issue());
  const std::string pages = std::string(TAVRO_SOURCE_DIR) + "/issue/pages/";
  const std::vector<std::string> main_lines = source_lines(test::read_file(pages + "main.tvr"));
  ASSERT_FALSE(main_lines.empty());
  const std::string issue_title = trimmed(main_lines.front());
  const Rendered main = render(sample_issue(), {"main.tvr"}, work_.file("main.png"));
  const Link& first = first_in_page_order(main);
  Expected want{main_lines, "Move the mouse over a title above: a line appears under it.", issue_title, {}, {}, ""};
  want.first_target_title =
      trimmed(source_lines(test::read_file(pages + first.target)).front()) + " - " + issue_title;
  std::vector<Link> in_order = main.links;
  std::stable_sort(in_order.begin(), in_order.end(),
                   [](const Link& a, const Link& b) { return a.top != b.top ? a.top < b.top : a.x_start < b.x_start; });
  // Each link's text as the page source writes it.
  const std::string source = test::read_file(pages + "main.tvr");
  const std::regex link_text("<link=[^>]*>([^<]*)</link>");
  for (auto it = std::sregex_iterator(source.begin(), source.end(), link_text); it != std::sregex_iterator(); ++it) {
    want.link_names.push_back((*it)[1]);
  }
  want.pictures = {"Articles about reading, writing and making the pages you are looking at.", "badge.pcx"};
  check_main_page(sample_issue(), want);
}

TEST_F(PublishedSiteInBrowser, MouseUnderlinesAndFollowsLinksAndTheBackButtonGoesBack) {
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
  const std::string main_title = title(browser);
  const std::string main_address = evaluate(browser, "location.href");
  const auto [rest_x, rest_y] = away_from_links(main);
  mouse(browser, "mouseMoved", rest_x, rest_y);
  EXPECT_EQ(first_difference(screenshot(browser), main_picture), "") << "the main page as the reader shows it";

  mouse(browser, "mouseMoved", centre_x(first), centre_y(first));
  EXPECT_EQ(first_difference(screenshot(browser), underlined(main_picture, main, first)), "")
      << "the mouse over " << first.target;

  click(browser, centre_x(first), centre_y(first));
  EXPECT_NE(title(browser), main_title) << first.target;
  fit_window(browser, target.canvas_rows);
  const auto [target_x, target_y] = away_from_links(target);
  mouse(browser, "mouseMoved", target_x, target_y);
  EXPECT_EQ(first_difference(screenshot(browser), target_picture), "") << first.target << " as the reader shows it";

  EXPECT_EQ(browser.go_back(), main_address);
  EXPECT_EQ(title(browser), main_title);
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
    EXPECT_EQ(title(browser), "This page is called " + utf8(kAwkwardPages[k]) + " - Pages with awkward names")
        << "link " << k;
  }
  // The link to a page the issue does not hold leads nowhere: the main page stays.
  open(browser, url("main.tvr.html"));
  const Link& gone = main.links.back();
  mouse(browser, "mouseMoved", centre_x(gone), centre_y(gone));
  browser.forget_events();
  mouse(browser, "mousePressed", centre_x(gone), centre_y(gone));
  mouse(browser, "mouseReleased", centre_x(gone), centre_y(gone));
  // The page tells of a navigation it requests or schedules as it does so, on
  // the channel by which the title comes after it: with the title in, any such
  // word is in.
  EXPECT_EQ(title(browser), "Pages with awkward names");
  EXPECT_FALSE(browser.has_event("Page.frameRequestedNavigation")) << "the link to gone.tvr leads somewhere";
  EXPECT_FALSE(browser.has_event("Page.frameScheduledNavigation")) << "the link to gone.tvr leads somewhere";
}

}  // namespace
}  // namespace sitetest
