// Page heights, pen positions, links, picture slots and styles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page/document.h"
#include "page/line_store.h"
#include "tests/page/page_fixture.h"

namespace pagetest {
namespace {

using LayoutTest = PageTest;

TEST_F(LayoutTest, PageHeightIsTheSumOfTheFontHeightEachLineLeavesCurrent) {
  struct Case {
    std::string text;
    int32_t height;
  } cases[] = {
      {"", 14},                                       // one empty line in font 0
      {repeat("a\r", 39) + "a", 560},                 // 40 lines
      {"a\r", 28},                                    // a final '\r' adds an empty line
      {"\r\r", 42},
      {"a\r\nb", 28},                                 // CR LF: '\n' starts the second line
      {"ab<font>Large<>cd", 25},                      // switched on mid-line
      {"<font>Large<>\rx", 50},                       // and kept on the next line
      {"<font>Large<>a<font>Dos<>", 12},              // the font left at the end counts
      {"<newstyle=s,Large,1,2,3><style=s>x", 14},     // styles are not applied while measuring
      {"<img>10,900,p.bin,LEFT>", 14},                // pictures add nothing
  };
  for (const Case& c : cases) {
    show(c.text);
    EXPECT_EQ(document->page_height(), c.height) << c.text;
    EXPECT_EQ(document->max_scroll, c.height - 480) << c.text;
    EXPECT_EQ(document->canvas_rows, std::max(c.height, 480)) << c.text;
  }
}

TEST_F(LayoutTest, PenPositionsFollowAdvancesTagsAndTheWrapTest) {
  struct Case {
    std::string text;
    int row;
    std::vector<int> starts;
  } cases[] = {
      {"ab", 1, {2, 9}},                    // width 6 + spacing 1, from the offset 2
      {"a b", 1, {2, 18}},                  // space: space width 8 + spacing
      {"<left>a", 1, {0}},
      {"<right>M", 1, {540}},               // run of 100
      {"<center>N", 1, {270}},              // run of 101: 320 - 50
      {"<right>M<b>", 1, {2, 9, 16, 540}},  // measured up to the '<'; x 640 then wraps
      {"<pos=100>a", 1, {100}},
      {"<fix>10>iW", 1, {5, 11}},           // cells of 10: (10 - 4) / 2 and (10 - 13) / 2
      {"<fix>10> a", 1, {14}},              // a space is one cell
      {"<fix>200>ab", 1, {2, 9}},           // 200 is -56: proportional
      {"<fix>10><fix>0>ab", 1, {2, 9}},
      {"ab<-- hidden -->cd", 1, {2, 9, 16, 23}},
      {"<-->a", 1, {2}},
      {"<itag><col>1>", 1, {2, 9, 16, 23, 30, 37, 44}},
      {"<itag>a</itag><b", 1, {2, 9, 16}},  // the byte after "</itag>" is text
      {"<pos=627>a b", 1, {2, 627}},        // wrap tests the next glyph's width: 3 for a space
      {"<font>Dos<>a b", 1, {2, 16}},       // no spacing, space 7
      {"<font>Nope<>ab", 1, {2, 9}},        // an unknown font changes nothing
      {"<font>Large</font>ab", 1, {2, 13}}, // the closing tag goes with the name
      {"<b>a", 1, {2, 9, 16, 23}},          // an unknown tag is text
      {"<link=x>a</link>b", 1, {2, 9}},
      {"a\r\nb", 15, {3}},                  // '\n' has width 0: only the spacing
      {"<fix>10>a\r\nb", 15, {14}},         // ... or one cell
      {"ab\r<fix>10>", 1, {2, 9}},          // the render pass starts proportional
  };
  for (const Case& c : cases) {
    show(c.text);
    EXPECT_EQ(ink_starts(c.row), c.starts) << c.text;
  }
}

TEST_F(LayoutTest, TextWiderThanThePageContinuesFromTheStartOverTheSameLine) {
  show(repeat("a", 91) + "<col>255,0,0>b");
  EXPECT_EQ(pixel(635, 1), make_pixel(254, 254, 254));  // the 91st 'a'
  EXPECT_EQ(pixel(3, 1), make_pixel(254, 0, 0));        // 'b' over the first 'a'
  EXPECT_EQ(pixel(3, 15), 0u);
}

TEST_F(LayoutTest, LinksAreRecordedAtRenderCoordinatesWithTheFontAtTheirStart) {
  struct Case {
    std::string text;
    int32_t top, bottom, x_start, x_end;
    std::string target;
  } cases[] = {
      {"<link=next.tvr>ab</link>", 0, 14, 2, 16, "next.tvr"},
      {"a\r<font>Large<><link=t>x</link>", 14, 39, 2, 13, "t"},
      {"<link=t><font>Large<>x</link>", 0, 14, 2, 13, "t"},
      {"<link=a>x<link=b>y</link>", 0, 14, 9, 16, "b"},  // the second overwrites the first
      {"<link=abcdefghijklmnopqrstuvwxyz>x</link>", 0, 14, 2, 9, "abcdefghijklmnopqrs"},
  };
  for (const Case& c : cases) {
    show(c.text);
    ASSERT_EQ(document->link_count, 1) << c.text;
    const LinkRecord& link = document->links[0];
    EXPECT_EQ(link.top, c.top) << c.text;
    EXPECT_EQ(link.bottom, c.bottom) << c.text;
    EXPECT_EQ(link.x_start, c.x_start) << c.text;
    EXPECT_EQ(link.x_end, c.x_end) << c.text;
    EXPECT_EQ(link.target, c.target) << c.text;
  }
}

TEST_F(LayoutTest, LinksExistOnlyAfterRenderingAndRecordsAreNeverCleared) {
  lay_out("<link=t>ab</link>");
  EXPECT_EQ(document->link_count, 0);
  document->render_page(2.0f);
  EXPECT_EQ(document->link_count, 1);
  // A "</link>" with nothing open completes what the record still holds.
  show("ab</link>");
  ASSERT_EQ(document->link_count, 1);
  EXPECT_STREQ(document->links[0].target, "t");
  EXPECT_EQ(document->links[0].x_start, 2);
  EXPECT_EQ(document->links[0].x_end, 16);
  EXPECT_EQ(document->links[0].bottom, 14);
}

TEST_F(LayoutTest, PictureSlotsTakeTheirPlaceFromTheMeasurePass) {
  struct Case {
    std::string text;
    int32_t x, y, width, height;
  } cases[] = {
      {"<img>100,10,p.bin,RIGHT>", 536, 0, 100, 10},  // 636 - W
      {"<img>101,10,p.bin,CENTER>", 270, 0, 101, 10},
      {"ab<img>5,6,p.bin,LEFT>", 0, 0, 5, 6},
      {"ab<img>5,6,p.bin,-1>", 16, 0, 5, 6},          // every byte measured at the space width
      {"ab<img>5,6,p.bin,BOTTOM>", 16, 0, 5, 6},
      {"<link=t><img>5,6,p.bin,-1>", 64, 0, 5, 6},    // render-only tags are text here
      {"<fix>10>ab<img>5,6,p.bin,-1>", 20, 0, 5, 6},
      {"\r<img>5,6,p.bin,LEFT>", 0, 14, 5, 6},
      {"<img>0,7,p.bin,LEFT>", 0, 0, 0, 7},
      {"<img>4096,4096,p.bin,LEFT>", 0, 0, 4096, 4096},
      {"<img>4097,4096,p.bin,LEFT>", 0, 0, 0, 0},      // over 16,777,216 pixels: empty
      {"<img>-5,6,p.bin,RIGHT>", 641, 0, 0, 0},         // negative: empty, aligned by W
      {"<img>-2147483648,1,p.bin,RIGHT>", 636 + INT32_MIN, 0, 0, 0},
  };
  for (const Case& c : cases) {
    show(c.text);
    ASSERT_EQ(document->image_count, 1) << c.text;
    const ImageSlot& slot = document->images[0];
    EXPECT_EQ(slot.x, c.x) << c.text;
    EXPECT_EQ(slot.y, c.y) << c.text;
    EXPECT_EQ(slot.width, c.width) << c.text;
    EXPECT_EQ(slot.height, c.height) << c.text;
    EXPECT_EQ(slot.pixels == nullptr, int64_t(c.width) * c.height == 0) << c.text;
  }
}

TEST_F(LayoutTest, PicturesAndBackgroundsAreSkippedWhileRenderingWithTheirArguments) {
  show("<img>5,6,p.bin,LEFT>a<background>64,64,b.bin<>b<background>1,1,c.bin<>c");
  EXPECT_EQ(document->image_count, 1);
  EXPECT_EQ(document->background.width, 64);
  EXPECT_EQ(ink_starts(1), (std::vector<int>{2, 9, 16}));
}

TEST_F(LayoutTest, StylesAreDefinedWhileRenderingAndLastForTheRun) {
  // Before its definition a style finds nothing; afterwards it sets font and colour.
  show("<style=s>a<newstyle=s,Large,255,0,0><style=s>b");
  EXPECT_EQ(pixel(3, 5), make_pixel(254, 254, 254));
  EXPECT_EQ(pixel(10, 20), make_pixel(255, 0, 0));  // 'b' in Large, solid red
  EXPECT_EQ(document->style_count, 1);
  // A later page uses it; a second definition of the name changes nothing.
  show("<newstyle=s,Dos,0,255,0><style=s><link=t>x</link>");
  EXPECT_EQ(document->links[0].bottom, 25);
  EXPECT_EQ(pixel(3, 20), make_pixel(255, 0, 0));
  EXPECT_EQ(document->style_count, 1);
  // The colour applies even when the font name matches no font; the fourth byte is 0.
  show("<font>Dos<><newstyle=u,Nope,0,0,255><style=u>x");
  EXPECT_EQ(pixel(3, 5), make_pixel(0, 0, 255));
  EXPECT_EQ(document->colour, make_pixel(0, 0, 255));
}

TEST_F(LayoutTest, ColourTagsKeepLowBitsAndTheLastFillColourWins) {
  show("<lcol>-1,256,2147483648><col>1,2,3>\r<bcol>9,9,9>\r<bcol>4,5,6>");
  EXPECT_EQ(document->link_colour, make_pixel(255, 0, 255));  // 2147483648 saturates, then 255
  EXPECT_EQ(document->colour, make_pixel(1, 2, 3));
  EXPECT_EQ(document->fill_colour, make_pixel(4, 5, 6));
  EXPECT_EQ(pixel(600, 400), make_pixel(4, 5, 6));
  show("a");
  EXPECT_EQ(pixel(600, 400), 0u);  // black without "<bcol>"
  EXPECT_EQ(document->link_colour, kWhite);
}

TEST_F(LayoutTest, ACommentRunsIntoLaterLinesWhichAreStillReadOnTheirOwn) {
  show("a<-- open\rmore --> b\rc");
  EXPECT_EQ(ink_starts(1), (std::vector<int>{2, 18}));  // " b" joins line 0
  EXPECT_EQ(ink_starts(15).size(), 8u);                 // line 1 is all text: "more --> b"
  EXPECT_EQ(ink_starts(29), (std::vector<int>{2}));
}

TEST_F(LayoutTest, LiteralModeCarriesAcrossLinesAndEndsWithThePass) {
  show("<itag>a\r<col>9,9,9>\r</itag>");
  EXPECT_EQ(ink_starts(15).size(), 11u);
  EXPECT_EQ(document->colour, kWhite);
  EXPECT_EQ(document->literal_mode, 0);
  // The measure pass ends in literal mode; the render pass starts outside it.
  show("<col>255,0,0>a\r<itag>");
  EXPECT_EQ(pixel(3, 5), make_pixel(254, 0, 0));
}

TEST_F(LayoutTest, TextBeforeAFontSwitchIsDrawnInTheEarlierFontTopAligned) {
  show("a<font>Large<>b");
  EXPECT_NE(pixel(3, 13), 0u);
  EXPECT_EQ(pixel(3, 14), 0u);
  EXPECT_NE(pixel(10, 24), 0u);
  EXPECT_EQ(pixel(10, 25), 0u);
}

TEST_F(LayoutTest, ReleasingKeepsLinkTargetsAndASecondReleaseFreesNothing) {
  show("<img>4,4,p.bin,LEFT><background>8,8,b.bin<><link=next.tvr>x</link>");
  document->release_page();
  EXPECT_EQ(document->canvas, nullptr);
  EXPECT_EQ(document->has_background, 0);
  EXPECT_EQ(document->images[0].loaded, 0);
  EXPECT_EQ(document->images[0].pixels, nullptr);
  EXPECT_EQ(document->link_count, 0);
  EXPECT_STREQ(document->links[0].target, "next.tvr");
  document->release_page();
  EXPECT_STREQ(document->links[0].target, "next.tvr");
}

}  // namespace
}  // namespace pagetest
