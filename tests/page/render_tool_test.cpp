// tavro-tool render: the library's fonts, the outputs and the reader's errors.
#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "tests/page/page_fixture.h"
#include "tests/support/png_file.h"
#include "tests/support/support.h"
#include "image/pcx_encode.h"

namespace pagetest {
namespace {

// Six strips told apart by their glyph widths: 1 for "fonts.pcx" up to 6 for "ariall.pcx".
std::string test_library() {
  // All six strips share this black palette, yet a later test finds styled text in its own colour,
  // so the strips' index bytes carry the glyphs, not their palette colours.
  const uint8_t palette[768] = {};
  Entries entries;
  const char* names[] = {"fonts.pcx", "fontl.pcx", "arial.pcx", "ariala.pcx", "arials.pcx", "ariall.pcx"};
  for (int i = 0; i < 6; ++i) {
    // The sixth strip has rows of 2100 bytes, the others 2048. make_strip and the encoder must get
    // the same stride, or the rows would shear.
    const int stride = i == 5 ? 2100 : 2048;
    std::vector<uint8_t> strip = make_strip({i + 1, {}}, 12, stride);
    entries.push_back({names[i], encode_pcx_indexed(stride, 60, strip.data(), palette)});
  }
  return test::make_archive(entries);
}

struct Png {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  Pixel at(int x, int y) const {
    // Rows are packed with no padding: (538, 5) in a picture 640 wide starts at byte (5 * 640 +
    // 538) * 3 = 11214. x and y must lie inside the picture.
    const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    return make_pixel(p[0], p[1], p[2]);
  }
};

// These checks are EXPECT because ASSERT needs a function returning void; a failed read is
// recorded and the test goes on.
Png read_png_file(const std::string& path) {
  test::PngPixels file = test::read_png_pixels(path);
  EXPECT_TRUE(file.read) << path << ": " << file.message;
  EXPECT_EQ(file.format, PNG_FORMAT_RGB);  // 8-bit RGB, no alpha
  return Png{file.width, file.height, std::move(file.rgb)};
}

// Callers reduce x and y modulo 8 first, as the background repeats: canvas pixel (300, 300) is
// tile(4, 4), or (44, 84, 9).
Pixel tile(int x, int y) { return make_pixel(uint8_t(40 + x), uint8_t(80 + y), 9); }
Pixel blue(int, int) { return make_pixel(0, 0, 200); }

// Each test gets fresh folders and a library.dat, and must call pages() before a render that is to
// find its pages. Output names are relative, so they land in out_, apart from the archives in
// issue_.
class RenderToolTest : public ::testing::Test {
 protected:
  void SetUp() override { test::write_file(issue_.file("library.dat"), test_library()); }
  void pages(const Entries& entries) { test::write_file(issue_.file("articles.dat"), test::make_archive(entries)); }
  // Runs render from the output folder with --dir pointing at the issue.
  test::ProcessResult render(std::vector<std::string> args) {
    args.insert(args.begin(), "render");
    args.push_back("--dir");
    args.push_back(issue_.path());
    return test::run_tool(args, out_.path());
  }
  test::TempDir issue_, out_;
};

// A link's box gives away its font: its height is the font's and its width depends on the strip's
// glyph width. A strip registered under the wrong name therefore moves an x_end.
TEST_F(RenderToolTest, RegistersTheLibraryFontsInTheReadersOrder) {
  std::string page;
  for (const char* name : {"Arial", "Large", "Arial Straight", "Arial Large", "Arial Small", "Dos"}) {
    page += std::string("<font>") + name + "<><link=" + name + ">A </link>\r";
  }
  // A "\r" left at the end would open a seventh line and make the page higher than the 99
  // expected.
  page.pop_back();
  pages({{"main.tvr", page}});
  test::ProcessResult result = render({"main.tvr", "--json", "out.json"});
  ASSERT_EQ(result.status, 0) << result.err;
  // Per font: top, bottom (its height), and the width of "A " (glyph + spacing, space + spacing).
  EXPECT_EQ(test::read_file(out_.file("out.json")),
            "{\"page\": \"main.tvr\", \"height\": 99, \"max_scroll\": -381, \"canvas_rows\": 480, "
            "\"link_colour\": [255,255,255], \"fill_colour\": [0,0,0], \"links\": ["
            "{\"top\": 0, \"bottom\": 14, \"x_start\": 2, \"x_end\": 16, \"target\": \"Arial\"}, "
            "{\"top\": 14, \"bottom\": 39, \"x_start\": 2, \"x_end\": 14, \"target\": \"Large\"}, "
            "{\"top\": 39, \"bottom\": 53, \"x_start\": 2, \"x_end\": 15, \"target\": \"Arial Straight\"}, "
            "{\"top\": 53, \"bottom\": 75, \"x_start\": 2, \"x_end\": 18, \"target\": \"Arial Large\"}, "
            "{\"top\": 75, \"bottom\": 87, \"x_start\": 2, \"x_end\": 17, \"target\": \"Arial Small\"}, "
            "{\"top\": 87, \"bottom\": 99, \"x_start\": 2, \"x_end\": 10, \"target\": \"Dos\"}], "
            "\"images\": [], \"background\": null}\n");
}

TEST_F(RenderToolTest, WritesTheLastPageWithStylesFromTheEarlierOnes) {
  // The style is defined in a.tvr alone, so b.tvr can use it only if styles outlive the page that
  // made them.
  pages({{"a.tvr", "<newstyle=big,Large,1,2,3>"},
         {"b.tvr", "<bcol>5,6,7><lcol>1,2,3><background>8,8,bg.pcx<><img>100,10,p.pcx,RIGHT>\r"
                   "<style=big><link=x\"y\xe9>x</link>"},
         {"bg.pcx", pcx_picture(8, 8, tile)},
         {"p.pcx", pcx_picture(100, 10, blue)}});
  test::ProcessResult result = render({"a.tvr", "b.tvr", "-o", "page.png", "--json", "page.json"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The height is two lines of 14, although the styled link, in a font 25 high, reaches down to
  // 39. The target's quote and its byte 0xE9 must come out escaped.
  EXPECT_EQ(test::read_file(out_.file("page.json")),
            "{\"page\": \"b.tvr\", \"height\": 28, \"max_scroll\": -452, \"canvas_rows\": 480, "
            "\"link_colour\": [1,2,3], \"fill_colour\": [5,6,7], \"links\": ["
            "{\"top\": 14, \"bottom\": 39, \"x_start\": 2, \"x_end\": 5, \"target\": \"x\\\"y\\u00e9\"}], "
            "\"images\": [{\"x\": 536, \"y\": 0, \"width\": 100, \"height\": 10}], "
            "\"background\": {\"width\": 8, \"height\": 8}}\n");
  Png png = read_png_file(out_.file("page.png"));
  ASSERT_EQ(png.width, 640);
  ASSERT_EQ(png.height, 480);
  EXPECT_EQ(png.at(300, 300), tile(300 % 8, 300 % 8));
  EXPECT_EQ(png.at(538, 5), blue(0, 0));   // 2 pixels right of x = 536
  EXPECT_EQ(png.at(537, 5), tile(537 % 8, 5));
  // Row 20 is 6 rows into the second line, which starts at 14.
  EXPECT_EQ(png.at(3, 20), make_pixel(1, 2, 3));  // the style's font and colour
}

TEST_F(RenderToolTest, TheFillColourIsTheOneTheCanvasWasFilledWith) {
  // Measured, the picture's arguments run up to the '>' of "<bcol>"; rendered,
  // the skip stops at the '>' after W, so only the render pass meets "<bcol>".
  pages({{"main.tvr", "<img>1>,1,p.bin,LEFT<bcol>2,2,2>>"}});
  ASSERT_EQ(render({"main.tvr", "-o", "page.png", "--json", "page.json"}).status, 0);
  // Both outputs are checked because the render pass changes the colour after the fill: 2,2,2 in
  // the JSON would mean it was taken too late.
  EXPECT_NE(test::read_file(out_.file("page.json")).find("\"fill_colour\": [0,0,0]"), std::string::npos);
  EXPECT_EQ(read_png_file(out_.file("page.png")).at(300, 300), make_pixel(0, 0, 0));
}

TEST_F(RenderToolTest, WritesTheWholeCanvasOfALongPage) {
  // 1099 breaks make 1100 lines of 25 rows, 27500 in all. "end" sits at the left of the last one,
  // so the bottom right corner must still show the fill colour.
  pages({{"long.tvr", "<bcol>1,2,3><font>Large<>" + repeat("\r", 1099) + "end"}});
  ASSERT_EQ(render({"long.tvr", "-o", "long.png"}).status, 0);
  Png png = read_png_file(out_.file("long.png"));
  EXPECT_EQ(png.height, 1100 * 25);  // more pixels than a picture may be read with
  EXPECT_EQ(png.at(639, 1100 * 25 - 1), make_pixel(1, 2, 3));
}

TEST_F(RenderToolTest, ReportsTheReadersErrors) {
  pages({{"main.tvr", "x"}});
  // main.tvr exists, so the failure comes from the second page, and the message must name that
  // one.
  test::ProcessResult missing_page = render({"main.tvr", "nope.tvr"});
  EXPECT_EQ(missing_page.status, 255);
  EXPECT_EQ(missing_page.err, "TAVRO LIBRARY ERROR: File not found : nope.tvr\n");

  test::TempDir empty;
  // render() would add the folder that has a library, so the tool is run directly. The library is
  // reported, not the page, though both are absent.
  test::ProcessResult no_archives = test::run_tool({"render", "main.tvr", "--dir", empty.path()});
  EXPECT_EQ(no_archives.status, 255);
  EXPECT_EQ(no_archives.err, "TAVRO LIBRARY ERROR: cannot open library\n");
}

TEST_F(RenderToolTest, UsageErrorsAndHelp) {
  // render() still adds --dir, so what is lacking here is a page.
  EXPECT_EQ(render({}).status, 2);
  test::ProcessResult unknown = render({"main.tvr", "--width", "3"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("unknown option --width"), std::string::npos);
  // A folder that doesn't exist is a usage error, status 2, unlike the empty folder above, which
  // gives 255.
  EXPECT_EQ(test::run_tool({"render", "--dir", "/nonexistent", "main.tvr"}).status, 2);
  test::ProcessResult help = test::run_tool({"render", "--help"});
  EXPECT_EQ(help.status, 0);
  // rfind from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(help.out.rfind("usage: tavro-tool render PAGE...", 0), 0u);
}

}  // namespace
}  // namespace pagetest
