// The runs of characters the render pass tells its observer about: where a run
// ends, and where and how wide it was drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page/observer.h"
#include "tests/page/page_fixture.h"

namespace pagetest {
namespace {

// Owns a copy of the text, and compares field by field, so a wrong position, font or colour fails
// a case just as wrong text does.
struct DrawnRun {
  std::string text;
  int32_t x, y;
  int64_t width;
  int32_t height, font;
  Pixel colour;
  bool operator==(const DrawnRun&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DrawnRun. std::hex sticks to the stream, hence the std::dec after the colour.
void PrintTo(const DrawnRun& r, std::ostream* os) {
  *os << "{\"" << r.text << "\" x " << r.x << " y " << r.y << " width " << r.width << " height " << r.height
      << " font " << r.font << " colour " << std::hex << r.colour << std::dec << "}";
}

struct RunLog : PageObserver {
  std::vector<DrawnRun> runs;
  void text_run(const TextRun& r) override {
    // The text is taken by its length, not up to a NUL.
    runs.push_back({std::string(reinterpret_cast<const char*>(r.at), size_t(r.length)), r.x, r.y, r.width, r.height,
                    r.font, r.colour});
  }
};

using TextRunTest = PageTest;

TEST_F(TextRunTest, ARunEndsAtEveryTagAtAWrapAndAtTheLineEndAndIsToldInTheRenderPassAlone) {
  // Test fonts: "Arial" glyphs 6 wide, spacing 1, space 8 ('W' 13); "Large" 10 wide, spacing 1, height 25.
  const Pixel white = kWhite, dark = make_pixel(1, 2, 3);
  struct Case {
    const char* what;
    std::string page;
    std::vector<DrawnRun> want;
  };
  // Widths are pen advances with spacing included: "ab cd" is 4 * 7 + 9 = 37, while fixed cells
  // give 4 * 10 = 40. In the wrap case a, b and c start at 620, 627 and 634; the pen then stands
  // at 641, beyond the 640 columns, so d goes back to x 2, with y still 0.
  const Case cases[] = {
      {"spaces belong to the run", "ab cd", {{"ab cd", 2, 0, 37, 14, 0, white}}},
      {"a colour tag ends it", "ab<col>1,2,3>cd", {{"ab", 2, 0, 14, 14, 0, white}, {"cd", 16, 0, 14, 14, 0, dark}}},
      {"lines and fonts", "<font>Large<>xy\rz", {{"xy", 2, 0, 22, 25, 1, white}, {"z", 2, 25, 11, 25, 1, white}}},
      {"a wrap ends it", "<pos=620>abcd", {{"abc", 620, 0, 21, 14, 0, white}, {"d", 2, 0, 7, 14, 0, white}}},
      {"literal text, ended by its closing tag", "<itag><b></itag>c",
       {{"<b>", 2, 0, 21, 14, 0, white}, {"c", 23, 0, 7, 14, 0, white}}},
      {"a link's text is a run of its own", "x<link=t>go</link>y",
       {{"x", 2, 0, 7, 14, 0, white}, {"go", 9, 0, 14, 14, 0, white}, {"y", 23, 0, 7, 14, 0, white}}},
      {"fixed cells: the pen's advance", "<fix>10>ab c", {{"ab c", 2, 0, 40, 14, 0, white}}},
      {"a '<' that starts no tag is text", "a<xyz", {{"a<xyz", 2, 0, 35, 14, 0, white}}},
      {"a comment ends it", "a<-- x -->b", {{"a", 2, 0, 7, 14, 0, white}, {"b", 9, 0, 7, 14, 0, white}}},
      {"from the left edge", "<left>W", {{"W", 0, 0, 14, 14, 0, white}}},
      {"tags alone draw no run", "<col>1,1,1><left>\r\r", {}},
  };
  for (const Case& c : cases) {
    RunLog log;
    // Set before show, so the log would also catch runs told while measuring, and they would
    // appear twice. It is cleared again because log dies at the end of each round while the
    // document lives on.
    document->observer = &log;
    show(c.page);
    document->observer = nullptr;
    EXPECT_EQ(log.runs, c.want) << c.what;
  }
}

}  // namespace
}  // namespace pagetest
