// The bounds of the line store, the scans, the records and the canvas.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "page/document.h"
#include "page/line_store.h"
#include "page/pixel_block.h"
#include "tests/page/page_fixture.h"

namespace pagetest {
namespace {



#if defined(__SANITIZE_ADDRESS__)
// GCC defines this macro when the sanitizer is on; Clang is asked through __has_feature. That test
// sits in an #if of its own because a compiler without __has_feature could not parse the call.
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

class BoundsTest : public PageTest {
 protected:
  // The text ends at its first zero byte, so a line that may hold one has to be compared through
  // line_text with a length.
  std::string line(int k) const { return reinterpret_cast<const char*>(line_text(k)); }
  const uint8_t* line_text(int k) const { return document->lines.line_text(k); }
};

TEST_F(BoundsTest, ALongLineKeeps299BytesAndEveryOtherByteIsStored) {
  // The length 5 is given because the literal holds a zero byte. Only '\r' ends a line here: the
  // zero, '\n' and 0xFF are stored like letters.
  lay_out(repeat("x", 400) + "\r" + std::string("a\0b\n\xff", 5));
  EXPECT_EQ(document->line_count, 2);
  EXPECT_EQ(line(0), repeat("x", 299));
  EXPECT_EQ(line_text(0)[299], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(line_text(1)), 5), std::string("a\0b\n\xff", 5));
}

TEST_F(BoundsTest, TextAfterThe8000thLineIsDropped) {
  lay_out(repeat("\r", 7999) + "last\rdropped\rmore");
  EXPECT_EQ(document->line_count, 8000);
  EXPECT_EQ(line(7999), "last");
  EXPECT_EQ(document->page_height(), 8000 * 14);
  // A shorter page after it finds the store zeroed.
  lay_out("a");
  EXPECT_EQ(line(7999), "");
}

TEST_F(BoundsTest, AShortStreamReadsAs255) {
  std::string text = "ab";
  // The stream has two bytes and five are asked for. Each missing one is stored as 0xFF, the value
  // of EOF (-1) cut to a byte.
  std::FILE* stream = fmemopen(text.data(), text.size(), "rb");
  EXPECT_OK(document->layout_page(stream, 5));
  // layout_page leaves the stream open; closing it is up to the caller.
  std::fclose(stream);
  EXPECT_EQ(line(0), "ab\xff\xff\xff");
}

// Scans run on into later lines, so "cd" on the second line must hold no delimiter, or the
// unfinished tags would find their end there.
TEST_F(BoundsTest, ATagWhoseDelimiterIsMissingDoesNothingAndEndsTheLine) {
  struct Case {
    std::string text;
    int drawn_on_first_line;
  } cases[] = {
      {"a<col>255,0,0 b\rcd", 1},
      {"a<col>255,0 b\rcd", 1},  // the ',' after R is found, none after G
      {"a<font>Large b\rcd", 1},
      {"a<-- never closed\rcd", 1},
      {"a<fix>10 b\rcd", 1},
      {"a<pos=5 b\rcd", 1},
      {"a<link=t b\rcd", 1},
      {"a<style=s b\rcd", 1},
      {"a<newstyle=s,Large,1,2,3 b\rcd", 1},
      {"a<img>5,6,gone.pcx\rcd", 1},  // not even looked up
      {"a<img>5,6,gone.pcx,LEFT\rcd", 1},
      {"a<background>5,6,gone.pcx<\rcd", 1},
      {"a<background>5,6\rcd", 1},
  };
  for (const Case& c : cases) {
    show(c.text);
    // Only the "a" before the tag is drawn; the rest of the line goes with the tag.
    EXPECT_EQ(ink_starts(1).size(), size_t(c.drawn_on_first_line)) << c.text;
    EXPECT_EQ(ink_starts(15), (std::vector<int>{2, 9})) << c.text;  // "cd" in white Arial
    EXPECT_EQ(pixel(3, 16), make_pixel(254, 254, 254)) << c.text;
    // None of these counts goes below zero, so a sum of 0 means that the broken tag left no record
    // of any kind.
    EXPECT_EQ(document->image_count + document->has_background + document->style_count +
                  document->link_count,
              0)
        << c.text;
  }
}

TEST_F(BoundsTest, ScansStopAtTheEndOfTheStore) {
  // The tag stands on the last line of the store, so the search for its '>' has no later line to
  // run into.
  show(repeat("\r", 7999) + "a<col>1,2,3 b");
  EXPECT_EQ(document->colour, kWhite);
  EXPECT_EQ(ink_starts(7999 * 14 + 1), (std::vector<int>{2}));
}

TEST_F(BoundsTest, ADelimiterOnALaterLineIsFound) {
  show("<col>255,0,0\r>ab");
  EXPECT_EQ(ink_starts(1), (std::vector<int>{2, 9}));  // "ab" joins line 0
  EXPECT_EQ(ink_starts(15), (std::vector<int>{2, 9, 16}));
  EXPECT_EQ(pixel(3, 16), make_pixel(254, 0, 0));
}

TEST_F(BoundsTest, NamesAreCutAt19Bytes) {
  // The two names differ only after their 19th byte, 's'. Both are cut there, so the style is
  // found.
  show("<newstyle=abcdefghijklmnopqrstuvwxyz,Large,255,0,0><style=abcdefghijklmnopqrsXYZ>x");
  EXPECT_STREQ(document->styles[0].name, "abcdefghijklmnopqrs");
  // Row 20 lies below the 14 rows of the default font, so red there shows both the colour and the
  // Large font.
  EXPECT_EQ(pixel(3, 20), make_pixel(255, 0, 0));
}

TEST_F(BoundsTest, RecordsPastTheHundredthAreIgnored) {
  show(repeat("<img>1,1,p.bin,LEFT>\r", 101) + "a");
  EXPECT_EQ(document->image_count, 100);
  EXPECT_EQ(ink_starts(101 * 14 + 1), (std::vector<int>{2}));  // the 101st tag is consumed

  // The page fills all 100 link records, then opens one more and closes it twice.
  show(repeat("<link=t>x</link>\r", 100) + "<link=u>y</link></link>z");
  EXPECT_EQ(document->link_count, 100);
  // The last record still has its own target: the surplus link did not overwrite it.
  EXPECT_STREQ(document->links[99].target, "t");
  for (int i = 0; i < 101; ++i) {
    // Names s0 to s100 are offered; s100 is the one refused.
    document->add_style((std::string("s") += std::to_string(i)).c_str(), "Large", make_pixel(1, 1, 1));
  }
  EXPECT_EQ(document->style_count, 100);
  EXPECT_STREQ(document->styles[99].name, "s99");
}

TEST_F(BoundsTest, DrawingIsClippedToTheCanvas) {
  // Lines set in a style-chosen font reach below the measured canvas; pens
  // near the ends of the 32-bit range and pictures beyond the edges draw
  // nothing outside it.
  const std::string page = std::string("<newstyle=L,Large,9,9,9>") += repeat("<style=L>x\r", 40) +
                           "<pos=2147483647>aaaa<pos=-2147483648>aaaa<fix>127><pos=2147483600>aaaa\r"
                           "<pos=-50><img>30,30,p.pcx,-1><img>30,2000,p.pcx,RIGHT><img>900,4,p.pcx,LEFT>";
  show(page, {{"p.pcx", pcx_picture(30, 30, [](int, int) { return make_pixel(5, 6, 7); })}});
  const Pixel picture = make_pixel(5, 6, 7);
  // Forty styled lines, the line of pens and the line of pictures make 42, each measured at 14
  // rows because styles do not count while measuring.
  EXPECT_EQ(document->canvas_rows, 42 * 14);
  EXPECT_EQ(pixel(600, 41 * 14 - 1), picture);  // column -48 lies in the row above
  // The LEFT picture is only 4 rows high, so six rows down this pixel can come only from the RIGHT
  // one, which starts at 636 - 30 = 606.
  EXPECT_EQ(pixel(610, 41 * 14 + 6), picture);
  EXPECT_EQ(pixel(20, 41 * 14), picture);
}

// The address space this process holds now, in bytes.
uint64_t address_space_in_use() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  // 0 means that the size is not known; the test below stops on it rather than set a limit from
  // it.
  if (status == nullptr) return 0;
  char text[256];
  uint64_t kilobytes = 0;
  while (std::fgets(text, sizeof text, status) != nullptr) {
    if (std::sscanf(text, "VmSize: %lu kB", &kilobytes) == 1) break;
  }
  std::fclose(status);
  return kilobytes * 1024;
}

TEST_F(BoundsTest, RunningOutOfMemoryForThePageIsAFailureAndReleasesThePage) {
  // The sanitizer reserves a vast range of addresses for its shadow memory, far above any limit
  // set here.
  if (kAddressSanitizer) GTEST_SKIP() << "the address space limit does not work under the sanitizer";
  struct Case {
    const char* rule;
    std::string page;
  } cases[] = {
      {"the pictures' blocks", [] {
         std::string page;  // distinct entries: slots of one entry at one size share a block
         // Each picture has 16,777,216 pixels, so even at one byte a pixel the hundred would need
         // over 1.6 GB.
         for (int i = 0; i < 100; ++i) page += "<img>4096,4096,p" + std::to_string(i) + ".bin,LEFT>\r";
         return page;
       }()},
      {"the canvas", "<font>Large<>" + repeat("\r", 7999)},  // 200,000 rows
  };
  const uint64_t in_use = address_space_in_use();
  ASSERT_GT(in_use, 0u);
  for (const Case& c : cases) {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    // Room for this page's text, far too little for its pictures or canvas.
    rlimit limit = saved;
    // Only the soft limit is lowered. The hard one stays, which is what lets the process raise it
    // again afterwards.
    limit.rlim_cur = in_use + (uint64_t(256) << 20);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
    const Status status = load(c.page);
    // The limit goes back before anything is checked, since the checks and the next case need
    // memory themselves.
    ASSERT_EQ(setrlimit(RLIMIT_AS, &saved), 0);
    const Failure expected{"ERROR", "Not enough memory for the page", 1, FailureOutput::box};
    EXPECT_EQ(test::failure_of(status), expected) << c.rule;
    // The failure is both returned and kept in the Document, and the two must agree.
    EXPECT_EQ(document->failure, expected) << c.rule;
    EXPECT_EQ(document->canvas, nullptr) << c.rule;
    // No slot may keep a block, including those filled before memory ran out.
    for (const ImageSlot& slot : document->images) EXPECT_EQ(slot.pixels, nullptr) << c.rule;
  }
}

// A Document of a smaller budget holds its pages to it: a canvas one row past
// it fails as memory running out, a picture past it is left out. Names of no
// picture kind give blocks that are made and never decoded.
TEST_F(BoundsTest, ADocumentOfASmallerBudgetKeepsToIt) {
  constexpr int32_t kRows = 36 * 14;  // 36 lines of "Arial"
  document = std::make_unique<Document>(
      PageMemoryBudget{2 * 8 * 8 * int64_t(sizeof(Pixel)), int64_t(kCanvasWidth) * kRows * int64_t(sizeof(Pixel))});
  document->init_document(640, kWhite, archive);
  fonts().register_fonts(*document);

  lay_out(repeat("\r", 35));
  EXPECT_EQ(document->canvas_rows, kRows);
  const Failure out_of_memory{"ERROR", "Not enough memory for the page", 1, FailureOutput::box};
  EXPECT_EQ(test::failure_of(load(repeat("\r", 36))), out_of_memory);
  EXPECT_EQ(document->canvas, nullptr);

  lay_out("<img>8,8,a.bin,LEFT><img>8,8,b.bin,LEFT><img>8,8,a.bin,LEFT><img>1,1,c.bin,LEFT>");
  ASSERT_EQ(document->image_count, 4);
  EXPECT_NE(document->images[1].pixels, nullptr);
  EXPECT_EQ(document->images[2].pixels, document->images[0].pixels);
  EXPECT_EQ(document->images[3].pixels, nullptr);
  EXPECT_EQ(document->images[3].width, 0);
}

}  // namespace
}  // namespace pagetest
