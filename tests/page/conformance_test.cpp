// Rules of the tag language where two readings lie close: the wrap test against
// the fixed cells, how far a tag reads, and tags met again after a comment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page/document.h"
#include "page/line_store.h"
#include "tests/page/page_fixture.h"

namespace pagetest {
namespace {

using ConformanceTest = PageTest;

Pixel black(int, int) { return 0; }

TEST_F(ConformanceTest, HowFarATagReadsAndWhatItMeasures) {
  struct Case {
    std::string text;
    std::vector<int> starts;  // of row 1
  } cases[] = {
      // The wrap test takes the glyph's own width (4 for 'i'), not the 20-pixel cell.
      {"<fix>20><pos=610>ai", {617, 638}},
      // A run is measured proportionally while cells are in force: 640 - 14.
      {"<fix>20><right>ab", {9, 633}},
      // 4294967306 saturates to 2147483647 before the cut to 8 bits: -1, proportional.
      {"<fix>4294967306>ab", {2, 9}},
      // The name runs to the '<', reading goes on after the first '>'.
      {"<font>Large>x<>a", {2, 9, 16, 23}},
      {"<pos= \t\v\f100>a", {100}},
  };
  for (const Case& c : cases) {
    show(c.text);
    EXPECT_EQ(ink_starts(1), c.starts) << c.text;
  }
}

TEST_F(ConformanceTest, TagsAfterACommentThatRanOnAreMetTwice) {
  // Once in the call that opened the comment (at its y), once in their own line.
  show("a<--\r-->b<img>5,6,p.bin,LEFT>\r");
  ASSERT_EQ(document->image_count, 2);
  EXPECT_EQ(document->images[0].y, 0);
  EXPECT_EQ(document->images[1].y, 14);
}

TEST_F(ConformanceTest, AlignmentFollowsTheCommaAfterAPictureNameEndedByAnAngle) {
  show("<img>5,6,p.bin<x,RIGHT>");
  ASSERT_EQ(document->image_count, 1);
  EXPECT_EQ(document->images[0].x, 631);
}

TEST_F(ConformanceTest, ARenderedBackgroundTagIsSkippedByItsTwoAnglesNotItsArguments) {
  // Measured: W 4, H 4, the name, up to the '>' after it, then "x". Rendered:
  // past "<background>" and the next '>', so ",4,bg.pcx<>x" is drawn.
  show("<background>4>,4,bg.pcx<>x", {{"bg.pcx", pcx_picture(4, 4, black)}});
  EXPECT_EQ(document->background.width, 4);
  EXPECT_EQ(document->background.height, 4);
  EXPECT_EQ(ink_starts(1).size(), 12u);
}

}  // namespace
}  // namespace pagetest
