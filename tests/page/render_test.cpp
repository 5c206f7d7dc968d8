// Backgrounds, pictures and text drawn into the canvas.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "page/document.h"
#include "page/line_store.h"
#include "tests/page/page_fixture.h"

namespace pagetest {
namespace {

using RenderTest = PageTest;

Pixel tile_colour(int x, int y) { return make_pixel(uint8_t(x * 3), uint8_t(y * 5), 7); }
Pixel grey(int, int) { return make_pixel(90, 90, 90); }
Pixel red(int, int) { return make_pixel(255, 0, 0); }
Pixel green_keyed_left(int x, int) { return x == 0 ? make_pixel(255, 0, 255) : make_pixel(0, 255, 0); }

std::string lines_of_large(int count) {
  std::string text = "<font>Large<>";
  for (int i = 1; i < count; ++i) text += "\r";
  return text;
}

TEST_F(RenderTest, TheBackgroundTileRepeatsFromTheTopLeftOverEveryRow) {
  struct Case {
    int width, height, lines;
  } cases[] = {
      {64, 64, 24},  // 600 rows: 10 tiles across and down, the last cut after 24 rows
      {50, 30, 1},   // 480 rows, a partial tile at the right
      {1, 7, 1},
      {700, 3, 1},   // wider than the canvas
  };
  for (const Case& c : cases) {
    const std::string size = std::to_string(c.width) + "," + std::to_string(c.height);
    show("<background>" + size + ",bg.pcx<>" + lines_of_large(c.lines),
         {{"bg.pcx", pcx_picture(c.width, c.height, tile_colour)}});
    ASSERT_EQ(document->canvas_rows, std::max(25 * c.lines, 480));
    int wrong = 0;
    for (int y = 0; y < document->canvas_rows; ++y) {
      for (int x = 0; x < kCanvasWidth; ++x) wrong += pixel(x, y) != tile_colour(x % c.width, y % c.height);
    }
    EXPECT_EQ(wrong, 0) << size;
  }
}

TEST_F(RenderTest, PicturesLieOverTheBackgroundInSlotOrderAndTextOverThem) {
  show("<bcol>1,1,1><background>8,8,bg.pcx<><img>6,20,a.pcx,LEFT><img>6,20,b.pcx,LEFT>\ra",
       {{"bg.pcx", pcx_picture(8, 8, grey)},
        {"a.pcx", pcx_picture(6, 20, red)},
        {"b.pcx", pcx_picture(6, 20, green_keyed_left)}});
  EXPECT_EQ(pixel(2, 5), make_pixel(255, 0, 0));   // the later picture's key pixel shows the earlier
  EXPECT_EQ(pixel(3, 5), make_pixel(0, 255, 0));   // 2 pixels right of x = 0
  EXPECT_EQ(pixel(1, 5), make_pixel(90, 90, 90));
  EXPECT_EQ(pixel(8, 5), make_pixel(90, 90, 90));
  EXPECT_EQ(pixel(3, 16), make_pixel(254, 254, 254));  // text on top
  EXPECT_EQ(pixel(300, 470), make_pixel(90, 90, 90));  // the fill colour is covered
}

TEST_F(RenderTest, EmptyAndZeroSizedBackgroundsLeaveTheFillColour) {
  const Entries pictures = {{"bg.pcx", pcx_picture(8, 8, grey)}};
  for (const std::string size : {"0,8", "8,0", "-8,8", "5000,5000"}) {
    show("<bcol>1,2,3><background>" + size + ",bg.pcx<><background>8,8,bg.pcx<>", pictures);
    EXPECT_EQ(document->has_background, 1) << size;  // the first one stays the page's background
    EXPECT_EQ(pixel(100, 100), make_pixel(1, 2, 3)) << size;
  }
}

TEST_F(RenderTest, NewPictureBlocksAreZeroFilled) {
  show("<bcol>9,9,9><img>4,4,p.bin,LEFT>");  // an ending that loads nothing
  EXPECT_EQ(pixel(2, 0), 0u);
  EXPECT_EQ(pixel(6, 0), make_pixel(9, 9, 9));
}

TEST_F(RenderTest, AMissingOrRefusedPictureEndsTheLayoutAndReleasesThePageAlsoWhenEmpty) {
  const Entries pictures = {{"p.pcx", pcx_picture(4, 4, red)}, {"bad.pcx", "not a picture"}};
  const std::string missing = "File not found : gone.pcx";
  const std::pair<std::string, std::string> cases[] = {
      {"<img>4,4,gone.pcx,LEFT>", missing},
      {"<img>-4,4,gone.pcx,LEFT>", missing},
      {"<background>-1,5,gone.pcx<>", missing},
      {"<background>4,4,p.pcx<><img>4,4,p.pcx,LEFT>\r<img>4,4,gone.pcx,LEFT>", missing},
      {"<img>4,4,p.pcx,LEFT><img>4,4,bad.pcx,LEFT>", "This isn't a pcx file"},
  };
  for (const auto& [page, text] : cases) {
    const Failure expected{"TAVRO LIBRARY ERROR", text, -1, FailureOutput::box};
    EXPECT_EQ(test::failure_of(load(page, pictures)), expected) << page;
    EXPECT_EQ(document->failure, expected) << page;
    EXPECT_EQ(document->canvas, nullptr) << page;
    EXPECT_EQ(document->image_count, 0) << page;
    EXPECT_EQ(document->has_background, 0) << page;
    for (const ImageSlot& slot : document->images) {
      EXPECT_EQ(slot.loaded, 0) << page;
      EXPECT_EQ(slot.pixels, nullptr) << page;
    }
  }
  show("a");  // the next page lays out afresh
  EXPECT_EQ(document->failure, std::nullopt);
  EXPECT_NE(document->canvas, nullptr);
}

TEST_F(RenderTest, AMissingPageFails) {
  EXPECT_EQ(test::failure_of(document->load_page("nope.tvr", archive)),
            (Failure{"TAVRO LIBRARY ERROR", "File not found : nope.tvr", -1, FailureOutput::box}));
}

// Every tag once, over a background and two pictures. The hash was made by
// writing this canvas out as a picture once, checking it by eye against the
// rules the other tests state (pictures at 618 and 316, the style's Dos line,
// the cells, the literal run, the right, centred and wrapped text), and taking
// its FNV-1a hash; any change to what a page draws shows here.
TEST_F(RenderTest, GoldenPageUsingEveryTag) {
  const std::string page =
      "<bcol>10,20,30><lcol>200,100,50><background>16,16,bg.pcx<>"
      "<img>20,10,a.pcx,RIGHT><img>12,30,b.pcx,CENTER>\r"
      "<col>255,255,0>Yellow <-- hidden -->text<font>Large<> large\r"
      "<newstyle=warm,Dos,255,128,0><style=warm>styled <link=next.tvr>link</link>\r"
      "<font>Arial<><fix>12>cells iW<fix>0> <itag><col>1,2,3></itag><left>L\r"
      "<right>right\r"
      "<center>center<pos=-5>neg <pos=600>wrapping text\r"
      "<img>30,20,b.pcx,-1>\r\n"
      "</link>";
  show(page, {{"bg.pcx", pcx_picture(16, 16, tile_colour)},
              {"a.pcx", pcx_picture(20, 10, red)},
              {"b.pcx", pcx_picture(30, 30, green_keyed_left)}});
  EXPECT_EQ(document->page_height(), 14 + 25 + 25 + 14 + 14 + 14 + 14 + 14);
  EXPECT_EQ(document->image_count, 3);
  EXPECT_EQ(document->link_count, 2);
  EXPECT_EQ(canvas_hash(*document), 0xbc4f62af83ba2851ull);
}

}  // namespace
}  // namespace pagetest
