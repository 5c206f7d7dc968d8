// The notes' font and the picture a note is drawn as.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/note_font.h"
#include "platform/note_picture.h"

namespace {

TEST(NoteFont, EveryPrintableCodeHasAGlyphOfItsOwnAndOtherCodesAHollowBox) {
  std::set<NoteGlyph> seen;
  for (int code = 32; code < 127; ++code) {
    const NoteGlyph& glyph = note_glyph(static_cast<unsigned char>(code));
    EXPECT_TRUE(seen.insert(glyph).second) << "'" << char(code) << "' looks like an earlier glyph";
    for (uint8_t row : glyph) EXPECT_LT(row, 1 << kNoteGlyphWidth) << char(code);
    bool inked = false;
    for (uint8_t row : glyph) inked = inked || row != 0;
    EXPECT_EQ(inked, code != ' ') << char(code);
  }
  const NoteGlyph box = {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F};
  for (int code : {0, 9, 10, 31, 127, 200, 255}) EXPECT_EQ(note_glyph(static_cast<unsigned char>(code)), box) << code;
}

TEST(NoteLines, BreakAtNewlinesGoOnPastTheWidthAndStopAtTheLineLimit) {
  struct Case {
    const char* text;
    int columns;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", 10, {}},
      {"volume 51", 40, {"volume 51"}},
      {"abcdefgh", 3, {"abc", "def", "gh"}},
      {"ab\ncd\n", 5, {"ab", "cd"}},
      {"ab\n\ncd", 5, {"ab", "", "cd"}},
      {"abc", 0, {"a", "b", "c"}},
      {"1\n2\n3\n4\n5\n6\n7\n8", 5, {"1", "2", "3", "4", "5", "6"}},
      {"abcdefghijklmnop", 2, {"ab", "cd", "ef", "gh", "ij", "kl"}},
      // Broken at the last space that fits, the space dropped; a word too long for a line is cut.
      {"page.tvr is gone: main.tvr shown", 12, {"page.tvr is", "gone:", "main.tvr", "shown"}},
      {"one two", 7, {"one two"}},
      {"one two", 4, {"one", "two"}},
      {"one  two", 5, {"one", "two"}},
      {"a verylongword", 5, {"a", "veryl", "ongwo", "rd"}},
      {"  lead", 3, {"  l", "ead"}},
  };
  for (const Case& c : cases) EXPECT_EQ(note_lines(c.text, c.columns), c.lines) << c.text;
}

TEST(WrappedLines, GoOnIndentedAndStopAtTheirLimit) {
  EXPECT_EQ(wrapped_lines("pages/a.tvr:4:2: tab: the fonts have no tab", 16, 10, 2),
            (std::vector<std::string>{"pages/a.tvr:4:2:", "  tab: the fonts", "  have no tab"}));
  EXPECT_EQ(wrapped_lines("aaaa bbbb cccc dddd", 9, 2), (std::vector<std::string>{"aaaa bbbb", "cccc dddd"}));
  EXPECT_EQ(wrapped_lines("aaaa bbbb cccc dddd", 4, 2), (std::vector<std::string>{"aaaa", "bbbb"}));
  // An indent as wide as the line would leave no room: held below it.
  EXPECT_EQ(wrapped_lines("abcdef", 3, 10, 3), (std::vector<std::string>{"abc", "  d", "  e", "  f"}));
}

TEST(NoteCharacters, EachLetterOutsideAsciiIsOneBoxAndOtherBytesStay) {
  const std::string box(1, char(127));
  EXPECT_EQ(note_characters("volume 51"), "volume 51");
  EXPECT_EQ(note_characters("caf\xC3\xA9 \xE2\x82\xAC!"), "caf" + box + " " + box + "!");
  // Not UTF-8 (a Latin-1 page name): byte by byte, as the font draws bytes.
  EXPECT_EQ(note_characters("caf\xE9.tvr"), "caf\xE9.tvr");
  EXPECT_EQ(note_glyph(127), note_glyph(200)) << "both the hollow box";
}

TEST(DrawNote, ABorderedDarkBoxOfTheTextsSizeWithEveryFontPixelABlockOfTheScale) {
  NotePicture one = draw_note("Ab\nc", 1, 80);
  // Two lines of at most two glyphs, 6 pixels a glyph and 9 a line, 4 pixels of border and padding a side.
  ASSERT_EQ(one.width, 8 + 2 * 6 - 1);
  ASSERT_EQ(one.height, 8 + 2 * 9 - 2);
  EXPECT_EQ(one.pixels[0], kNoteBorder);
  EXPECT_EQ(one.pixels[size_t(one.width) * one.height - 1], kNoteBorder);
  EXPECT_EQ(one.pixels[size_t(1) * one.width + 1], kNoteBackground);
  // "A": its top row is " ### ", from the glyph's left at x 4, y 4.
  EXPECT_EQ(one.pixels[size_t(4) * one.width + 4], kNoteBackground);
  EXPECT_EQ(one.pixels[size_t(4) * one.width + 5], kNoteInk);
  int ink = 0;
  for (Pixel p : one.pixels) ink += p == kNoteInk;
  EXPECT_GT(ink, 20);

  NotePicture three = draw_note("Ab\nc", 3, 80);
  ASSERT_EQ(three.width, one.width * 3);
  ASSERT_EQ(three.height, one.height * 3);
  for (int y = 0; y < three.height; ++y) {
    for (int x = 0; x < three.width; ++x) {
      ASSERT_EQ(three.pixels[size_t(y) * three.width + x], one.pixels[size_t(y / 3) * one.width + x / 3])
          << x << "," << y;
    }
  }
  EXPECT_EQ(draw_note("", 2, 80).width, 0);
  EXPECT_EQ(draw_note("1\n2\n3\n4", 1, 80, 2).height, draw_note("1\n2", 1, 80).height) << "held to its lines";
  // As many columns as fit: a note made that wide fits the output it was measured for.
  for (int width : {100, 640, 1280}) {
    int columns = note_columns(width, 2);
    EXPECT_LE(draw_note(std::string(size_t(columns), 'x'), 2, columns).width, width) << width;
    EXPECT_GT(draw_note(std::string(size_t(columns) + 1, 'x'), 2, columns + 1).width, width) << width;
  }
}

TEST(DrawNoteText, IsCutToThePictureAndDrawsWhatLiesInsideAsItWouldUncut) {
  constexpr int kWidth = 10, kHeight = 6;
  std::vector<Pixel> cut(size_t(kWidth) * kHeight, 0);
  draw_note_text(cut.data(), kWidth, kHeight, -2, -3, "AB", 2, kNoteInk);
  // The same text in a picture large enough for all of it, 20 right and 15 down.
  constexpr int kLargeWidth = 40;
  std::vector<Pixel> whole(size_t(kLargeWidth) * 30, 0);
  draw_note_text(whole.data(), kLargeWidth, 30, 18, 12, "AB", 2, kNoteInk);
  int ink = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      ASSERT_EQ(cut[size_t(y) * kWidth + x], whole[size_t(y + 15) * kLargeWidth + x + 20]) << x << "," << y;
      ink += cut[size_t(y) * kWidth + x] == kNoteInk;
    }
  }
  EXPECT_GT(ink, 0);
}

}  // namespace
