// The anchors over a published page: where the mouse follows a link and where
// its underline lies, cut to the canvas; and the text put into HTML.
#include <gtest/gtest.h>

#include <cstring>

#include "publisher/publish_html.h"
#include "publisher/site_words.h"
#include "publisher/text_layer.h"

namespace {

LinkRecord link(int32_t top, int32_t bottom, int32_t x_start, int32_t x_end) {
  LinkRecord record;
  record.top = top;
  record.bottom = bottom;
  record.x_start = x_start;
  record.x_end = x_end;
  std::strcpy(record.target, "next.tvr");
  return record;
}

// An anchor covers the pixels strictly between the link's edges, while the underline takes the
// full width. For link(10, 24, 2, 50) that is columns 3 to 49 and rows 11 to 23, so 47 x 13 at (3,
// 11), and an underline on row 24 - 2 = 22 from column 2, 48 wide. With x from 600 to 700 the
// canvas leaves columns 601 to 639, 39 wide.
TEST(LinkAnchor, CoversThePixelsStrictlyInsideAndUnderlinesRowBottomMinusTwoCutToTheCanvas) {
  struct Case {
    const char* rule;
    LinkRecord record;
    int32_t rows;
    // Listed as left, top, width, height, whether there is an underline, then its row, left and
    // width.
    LinkAnchor want;
  };
  const Case cases[] = {
      {"inside the canvas", link(10, 24, 2, 50), 480, {3, 11, 47, 13, true, 22, 2, 48}},
      {"left of column 0", link(10, 24, -5, 10), 480, {0, 11, 10, 13, true, 22, 0, 10}},
      {"past column 639", link(10, 24, 600, 700), 480, {601, 11, 39, 13, true, 22, 600, 40}},
      {"underline below the last row", link(470, 490, 2, 50), 480, {3, 471, 47, 9, false, 0, 0, 0}},
      {"underline on the last row", link(470, 481, 2, 50), 480, {3, 471, 47, 9, true, 479, 2, 48}},
      {"underline above the first row", link(-10, 1, 2, 50), 480, {3, 0, 47, 1, false, 0, 0, 0}},
      {"two rows high: the underline above the box", link(10, 12, 2, 50), 480, {3, 11, 47, 1, true, 10, 2, 48}},
      {"a taller canvas", link(900, 914, 2, 50), 1000, {3, 901, 47, 13, true, 912, 2, 48}},
  };
  for (const Case& c : cases) {
    const std::optional<LinkAnchor> got = link_anchor(c.record, c.rows);
    // An empty optional must stop the test here, since the checks below dereference it.
    ASSERT_TRUE(got.has_value()) << c.rule;
    const LinkAnchor& w = c.want;
    EXPECT_EQ((std::vector<int64_t>{got->left, got->top, got->width, got->height}),
              (std::vector<int64_t>{w.left, w.top, w.width, w.height}))
        << c.rule;
    EXPECT_EQ(got->underline, w.underline) << c.rule;
    // Without an underline its row, left and width are not compared; the zeros in those cases only
    // fill the fields.
    if (w.underline) {
      EXPECT_EQ((std::vector<int64_t>{got->underline_row, got->underline_left, got->underline_width}),
                (std::vector<int64_t>{w.underline_row, w.underline_left, w.underline_width}))
          << c.rule;
    }
  }
}

TEST(LinkAnchor, NoAnchorWhereNoMousePositionFollowsTheLink) {
  struct Case {
    const char* rule;
    LinkRecord record;
  };
  // No rectangle here leaves a canvas pixel strictly between its edges: 5 and 6 have no column
  // between them, a start at 639 makes 640 the first column inside, and a bottom of 0 makes -1 the
  // last row inside. The last case lies at the top of int32_t, where adding 2 to an edge would
  // overflow.
  const Case cases[] = {
      {"one column wide: nothing strictly inside", link(10, 24, 5, 6)},
      {"one row high: nothing strictly inside", link(10, 11, 5, 60)},
      {"ends before it starts", link(10, 24, 60, 5)},
      {"right of the canvas", link(10, 24, 639, 700)},
      {"below the canvas", link(479, 500, 5, 60)},
      {"above the canvas", link(-30, 0, 5, 60)},
      {"huge coordinates", link(INT32_MAX - 1, INT32_MAX, INT32_MAX - 1, INT32_MAX)},
  };
  for (const Case& c : cases) EXPECT_FALSE(link_anchor(c.record, 480).has_value()) << c.rule;
}

// The site's own words, by the language tag's first part in any letter case;
// none for a language they are not written in, where the site says them in
// English.
TEST(SiteWords, FollowTheLanguagesLatin1Writes) {
  const struct {
    const char* lang;
    const char* help;  // "" for none
    const char* soundtrack;
  } rows[] = {
      {"en", "Help", "Soundtrack"},          {"de-CH", "Hilfe", "Musik"},
      {"SV", "Hj\xE4lp", "Ljudsp\xE5r"},      {"fr-ca", "Aide", "Bande sonore"},
      {"is", "Hj\xE1lp", "Hlj\xF3\xF0r\xE1s"}, {"nb-NO", "Hjelp", "Lydspor"},
      {"el", "", ""},                        {"", "", ""},
  };
  for (const auto& row : rows) {
    const std::optional<SiteWords> words = site_words(row.lang);
    if (*row.help == '\0') {
      EXPECT_FALSE(words.has_value()) << row.lang;
      continue;
    }
    ASSERT_TRUE(words.has_value()) << row.lang;
    EXPECT_EQ(words->help, row.help) << row.lang;
    EXPECT_EQ(words->soundtrack, row.soundtrack) << row.lang;
  }
  for (const char* lang : {"da", "es", "fi", "it", "nl", "no", "pt"}) EXPECT_TRUE(site_words(lang)) << lang;
}

// Under the page, the soundtrack's control and the links are as wide
// as the page at every scale, and named in the pages' language.
TEST(PublishText, WhatLiesUnderThePageIsAsWideAsThePage) {
  PublishedPage page;
  page.lang = "de";
  page.words = *site_words("de");
  page.picture = "p.png";
  page.rows = 10;
  page.soundtrack = "soundtrack.ogg";
  page.help_file = "help.tvr.html";
  page.reader = "read/?page=main.tvr";
  const std::string html = page_html(page);
  EXPECT_NE(html.find("<audio class=\"sound\" controls loop preload=\"none\" src=\"soundtrack.ogg\" "
                      "aria-label=\"Musik\"></audio>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find(">Hilfe</a>"), std::string::npos);
  // The literal is split after \xB6 because the f that follows is a hex digit and would be read
  // into the escape.
  EXPECT_NE(html.find(">Im Leser \xC3\xB6" "ffnen</a>"), std::string::npos) << html;
  // Widths are counted in the unit --u, 640 of them to the page: 2px gives 1280 pixels, and 100cqw
  // / 640 fills the container. The control has to share the page's unit to keep its width at both.
  EXPECT_NE(html.find(".sound { display: block; width: calc(640 * var(--u));"), std::string::npos);
  EXPECT_NE(html.find("{ .page, .sound, .chrome { --u: calc(100cqw / 640); }"), std::string::npos);
  EXPECT_NE(html.find("{ .page, .sound, .chrome { --u: 2px; } }"), std::string::npos);
  EXPECT_EQ(html.find("640px"), std::string::npos) << "nothing of a fixed width";
}

TEST(PublishText, MarkupCharactersBecomeReferencesAndLatin1BytesTheirLetters) {
  // Latin-1 codes equal the Unicode code points, so byte E9 becomes the two UTF-8 bytes C3 A9. The
  // control bytes 01, 7F and 85 have no letter and become EF BF BD, the replacement character.
  const std::pair<std::string, std::string> cases[] = {
      {"main.tvr", "main.tvr"},
      {"a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c&#39;"},
      {"caf\xE9", "caf\xC3\xA9"},
      {"\xFF", "\xC3\xBF"},
      {std::string("x\x01\x7F\x85y"), "x\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDy"},
  };
  for (const auto& [bytes, html] : cases) EXPECT_EQ(html_text(bytes), html) << bytes;
}

// A raw slash would open a folder, a colon could read as a scheme, ? and # would end the path and
// % would start an escape. Byte E9 becomes %E9, the single byte of the file name, not its UTF-8
// form.
TEST(PublishText, FileNamesBecomeRelativeUrlsThatCannotLeaveTheFolderOrStartAQuery) {
  const std::pair<std::string, std::string> cases[] = {
      {"main.tvr.html", "main.tvr.html"},
      {"a b#?%&.html", "a%20b%23%3F%25%26.html"},
      {"x:y/z.html", "x%3Ay%2Fz.html"},
      {"caf\xE9.html", "caf%E9.html"},
      {"a_b~2.html", "a_b~2.html"},
  };
  for (const auto& [name, url] : cases) EXPECT_EQ(url_path(name), url) << name;
}

}  // namespace

namespace {

LayerRun run(const char* text, int64_t x, int64_t y, int64_t width) { return LayerRun{text, x, y, width, 14, -1}; }

// Puts a line's y before its text, so that one comparison checks order, grouping and wording.
std::vector<std::string> texts(const std::vector<LayerLine>& lines) {
  std::vector<std::string> out;
  for (const LayerLine& line : lines) out.push_back(std::to_string(line.y) + ":" + line_text(line));
  return out;
}

TEST(TextLayer, LinesRunTopToBottomAndLeftToRightWithASpaceWhereWordsLieApart) {
  struct Case {
    const char* what;
    std::vector<LayerRun> runs;
    std::vector<std::string> want;
  };
  // Whether a space goes in depends on where runs meet: "ab" starts at 2, is 14 wide and ends at
  // 16, just where "cd" starts, so they join. "ab " ends at 25, well before "cd" at 40, but its
  // own blank is enough.
  const Case cases[] = {
      {"drawn out of order", {run("b", 50, 0, 10), run("c", 2, 14, 10), run("a", 2, 0, 10)}, {"0:a b", "14:c"}},
      {"touching runs join", {run("ab", 2, 0, 14), run("cd", 16, 0, 14)}, {"0:abcd"}},
      {"a blank at the meeting is enough", {run("ab ", 2, 0, 23), run("cd", 40, 0, 14)}, {"0:ab cd"}},
      {"a wrapped tail is read first, as it lies left", {run("abc", 600, 0, 21), run("d", 2, 0, 7)}, {"0:d abc"}},
  };
  for (const Case& c : cases) EXPECT_EQ(texts(reading_lines(c.runs)), c.want) << c.what;
  EXPECT_EQ(heading(reading_lines({run("  ", 2, 0, 18), run("  Title ", 2, 14, 40)})), "Title");
}

TEST(TextLayer, APictureIsNamedByTheLineRightUnderItWithinItsColumnsElseByItsEntry) {
  const LayerPicture picture{"box.pcx", 100, 20, 80, 30};  // rows 20 to 49
  struct Case {
    const char* what;
    std::vector<LayerRun> runs;
    std::string want;
  };
  // The picture spans columns 100 to 179 and the first row under it is 50. A line at 58 still
  // names it, one at 59 does not, and columns 95 to 184 pass although they stick out 5 on either
  // side. The blank run at column 2 does not widen the caption on its row.
  const Case cases[] = {
      {"a caption", {run("A box", 110, 50, 40)}, "A box"},
      {"a caption a little wider, a little lower", {run("  ", 2, 58, 16), run("A red box", 95, 58, 90)}, "A red box"},
      {"too far under it", {run("A box", 110, 59, 40)}, "box.pcx"},
      {"beyond its columns", {run("A long line of text", 2, 50, 300)}, "box.pcx"},
      {"beside it, not under it", {run("A box", 200, 20, 40)}, "box.pcx"},
      {"blanks only", {run("   ", 110, 50, 27)}, "box.pcx"},
  };
  for (const Case& c : cases) EXPECT_EQ(picture_text(picture, reading_lines(c.runs)), c.want) << c.what;
}

}  // namespace
