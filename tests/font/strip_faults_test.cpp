// What the strip maker says it cut off or left out, held to FreeType's own ink
// boxes and to the strip it wrote; and the size it names for each fault,
// which must be the largest below the one given that has none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "font/font.h"
#include "image/pcx.h"
#include "maker/font_strip.h"
#include "tests/font/glyph_ink.h"
#include "tests/support/failure_checks.h"
#include "tests/support/support.h"

namespace {

// The codes and baselines expected below depend on the outlines of these two faces, which are read
// from the system's font directory.
const std::string kSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const std::string kSansBold = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";

// A negative baseline asks for the one taken from the font's ascent.
StripOptions options(int pixels, int height, int baseline, bool solid = false, int stride = 2048) {
  StripOptions o;
  o.pixels = pixels;
  o.height = height;
  o.baseline = baseline;
  o.solid = solid;
  o.stride = stride;
  return o;
}

// A strip made and decoded as start-up decodes it, and its font registered.
struct MadeStrip {
  FontStrip strip;
  std::vector<uint8_t> bytes;
  FontTable table;
};

// Returns void because the ASSERT macros can only leave a void function; the caller wraps it in
// ASSERT_NO_FATAL_FAILURE so that a failure here also ends the test there.
void make(const std::string& font, const StripOptions& o, MadeStrip* made) {
  std::string error;
  ASSERT_TRUE(make_font_strip(test::read_file(font), o, &made->strip, &error)) << error;
  made->bytes.assign(size_t(o.stride) * kStripRows, 0);
  // The decoder reads from a FILE, so the PCX bytes are opened as a stream in memory; they must
  // stay in place until fclose.
  std::FILE* stream = fmemopen(made->strip.pcx.data(), made->strip.pcx.size(), "rb");
  ASSERT_NE(stream, nullptr);
  uint8_t palette[kPcxPaletteBytes];
  const Status decoded = decode_pcx_indexed(stream, made->bytes.data(), made->bytes.size(), palette);
  // Closed before the status is checked, since a failed ASSERT_OK returns at once and would leave
  // the stream open.
  std::fclose(stream);
  ASSERT_OK(decoded);
  ASSERT_OK(made->table.add_font("f", made->bytes.data(), o.height, 1, 8, o.solid ? 0 : 1, o.stride));
}

bool listed(const std::vector<int>& codes, int code) { return std::find(codes.begin(), codes.end(), code) != codes.end(); }

// Each case first checks a few codes known to show its fault, so that the case cannot pass with an
// empty list. It then works out for every code from 32 to 254 which faults FreeType's ink calls
// for, and demands that each list holds the code exactly when it should.
TEST(StripFaults, EachGlyphIsNamedExactlyWhenTheStripCutsItsInkOrLeavesItOut) {
  const struct {
    const char* name;
    std::string font;
    StripOptions options;
    GlyphFault fault;
    std::vector<int> among;  // codes the fault must name
  } cases[] = {
      {"accents above row 1", kSans, options(13, 14, 11), GlyphFault::cut_above, {0xC4, 0xC9, 0xD6, 0xDC}},
      {"descenders below the last row", kSans, options(10, 14, 13), GlyphFault::cut_below, {'g', 'j', 'p', 'q', 'y'}},
      {"solid ink above row 1", kSansBold, options(13, 14, 11, true), GlyphFault::cut_above, {0xC4, 0xC5}},
      {"no room in the marker row", kSans, options(20, 22, 17, false, 2100), GlyphFault::left_out, {0xE7, 0xE9, 0xFE}},
      {"no room, the baseline from the ascent", kSansBold, options(20, 25, -1, true), GlyphFault::left_out, {0xE4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MadeStrip made;
    ASSERT_NO_FATAL_FAILURE(make(c.font, c.options, &made));
    const StripFaults& faults = made.strip.faults;
    for (const int code : c.among) EXPECT_TRUE(listed(faults.of(c.fault), code)) << code;

    const test::FreeTypeInk freetype(c.font, c.options.pixels);
    ASSERT_TRUE(freetype.opened());
    // The baseline from the ascent is worked out here apart from the strip maker, so a different
    // choice by the maker shows up as rows that disagree.
    const int baseline = c.options.baseline >= 0 ? c.options.baseline : freetype.ascent_baseline(c.options.height);
    const FontRecord& font = made.table.font();
    for (int code = 32; code < 255; ++code) {
      const int advance = freetype.advance(uint32_t(code));
      // Codes past the last one that fits have no columns in the strip, so their rows cannot be
      // compared. They must be named as left out, unless they have no advance and so nothing to
      // lose.
      if (code > made.strip.last_fit) {
        EXPECT_EQ(listed(faults.of(GlyphFault::left_out), code), advance > 0) << code;
        continue;
      }
      EXPECT_FALSE(listed(faults.of(GlyphFault::left_out), code)) << code;
      // A glyph without an advance is taken to have no ink, so neither cut fault is expected for
      // it.
      const test::InkRows ink = advance > 0 ? freetype.rows(uint32_t(code), c.options.solid, baseline) : test::InkRows{};
      // Row 0 belongs to the markers, so whole ink lies in rows 1 to height - 1. In 14 rows, ink
      // from row 0 is cut above and ink down to row 14 is cut below.
      const bool above = ink.ink && ink.top < 1, below = ink.ink && ink.bottom > c.options.height - 1;
      EXPECT_EQ(listed(faults.of(GlyphFault::cut_above), code), above) << code;
      EXPECT_EQ(listed(faults.of(GlyphFault::cut_below), code), below) << code;
      // The strip holds the ink box, less the rows named as cut.
      const test::InkRows held = test::strip_rows(font, code);
      // Ink survives when its box touches at least one of the rows 1 to height - 1; a box wholly
      // outside them must leave the glyph's columns blank.
      EXPECT_EQ(held.ink, ink.ink && ink.bottom >= 1 && ink.top <= c.options.height - 1) << code;
      if (!held.ink || !ink.ink) continue;
      // A box from row -1 to row 10 must be held as rows 1 to 10. The strip is scanned from row 0,
      // so ink that strayed into the marker row would give a top of 0 and fail.
      EXPECT_EQ(held.top, std::max(ink.top, 1)) << code;
      EXPECT_EQ(held.bottom, std::min(ink.bottom, c.options.height - 1)) << code;
    }
  }
}

// The size the findings name: the largest below the one given at which the
// strip, its other options kept, has no fault at all; and the baseline that
// keeps every row whole at the size given, when one does.
TEST(StripFaults, TheSizeNamedIsTheLargestSmallerOneWithoutAnyFault) {
  const struct {
    const char* name;
    std::string font;
    StripOptions options;
    // 0 when no baseline does, which also skips the check with the baseline moved.
    int whole_baseline;  // at the size given
  } cases[] = {
      {"accents above, the baseline given", kSans, options(13, 14, 11), 0},
      {"descenders below, mended by the baseline too", kSans, options(10, 14, 13), 11},
      {"left out, the baseline from the ascent", kSans, options(18, 22, -1), 17},
      {"descenders below, the baseline from the ascent", kSans, options(14, 14, -1), 0},
      {"left out and accents above", kSans, options(20, 22, 17, false, 2100), 0},
      {"left out, solid", kSansBold, options(24, 25, -1, true), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = test::read_file(c.font);
    // Makes the case's strip again with only the size and baseline changed. It checks with EXPECT
    // because a lambda that returns a value cannot use ASSERT.
    auto made = [&](int pixels, int baseline) {
      StripOptions tried = c.options;
      tried.pixels = pixels;
      tried.baseline = baseline;
      FontStrip strip;
      std::string error;
      EXPECT_TRUE(make_font_strip(bytes, tried, &strip, &error)) << error;
      return strip;
    };
    const FontStrip given = made(c.options.pixels, c.options.baseline);
    // The size given must itself be at fault, or a smaller one would mend nothing.
    EXPECT_FALSE(given.faults.empty());
    EXPECT_EQ(given.whole_baseline, c.whole_baseline);
    // Only the cut lists must be empty here: moving the baseline shifts ink between rows and makes
    // no room for letters left out, as in the 18 pixel case, which has a whole baseline of 17.
    if (c.whole_baseline > 0) {
      const FontStrip moved = made(c.options.pixels, c.whole_baseline);
      EXPECT_TRUE(moved.faults.of(GlyphFault::cut_above).empty());
      EXPECT_TRUE(moved.faults.of(GlyphFault::cut_below).empty());
    }
    const int fix = largest_whole_pixels(bytes, c.options);
    // 0 means that no size is whole, so it must be ruled out before the result is used as a size.
    ASSERT_GT(fix, 0);
    ASSERT_LT(fix, c.options.pixels);
    EXPECT_TRUE(made(fix, c.options.baseline).faults.empty()) << fix;
    // Shows that the size is the largest: for 10 out of 13, sizes 11 and 12 must each have a
    // fault.
    for (int pixels = fix + 1; pixels < c.options.pixels; ++pixels) {
      EXPECT_FALSE(made(pixels, c.options.baseline).faults.empty()) << pixels;
    }
  }
  // A baseline in row 1 leaves no row for ink above it at any size.
  EXPECT_EQ(largest_whole_pixels(test::read_file(kSans), options(13, 14, 1)), 0);
}

// Holds the full text of each message, so any change of wording must be made here too. The cases
// cover one letter and several, with and without a note, and each way of mending or none.
TEST(StripFaults, MessagesNameTheLettersTheFaultAndWhatMendsIt) {
  auto setting = [](const char* key, int value) { return std::string(key) + " = " + std::to_string(value); };
  const StripOptions o = options(13, 14, 11);
  const struct {
    GlyphFault fault;
    std::vector<int> codes;
    std::string note;
    // Read for letters left out: 230 gives the range 32..230, while 19, below the first code 32,
    // gives "no code from 32".
    int last_fit;
    // The size in pixels, then the baseline, each 0 when there is none. With both, as in {4, 11},
    // a cut letter's message offers the baseline first; the message for letters left out names the
    // size alone, so the 9 in {12, 9} does not appear.
    StripMend mend;
    std::string message;
  } cases[] = {
      {GlyphFault::cut_above, {0xC4, 0xD6}, "first used here", 254, {10, 0},
       "the font \"Arial\" cuts off the tops of \xC3\x84 \xC3\x96 (first used here): the ink reaches above row 1, the "
       "strip's first row of glyphs; pixels = 10 keeps every letter whole in 14 rows"},
      {GlyphFault::cut_below, {'g'}, "", 254, {0, 0},
       "the font \"Arial\" cuts off the bottom of g: the ink reaches below row 13, the last of its 14 rows; no "
       "smaller size keeps every letter whole in 14 rows"},
      {GlyphFault::cut_below, {'g', 'p'}, "", 254, {4, 11},
       "the font \"Arial\" cuts off the bottoms of g p: the ink reaches below row 13, the last of its 14 rows; "
       "baseline = 11 keeps every letter whole in 14 rows at this size, as does pixels = 4"},
      {GlyphFault::left_out, {0xE9, 0xAD}, "no page uses them", 230, {12, 9},
       "the font \"Arial\" leaves out \xC3\xA9 U+00AD (no page uses them): its marker row has room for codes 32..230 "
       "only; pixels = 12 fits codes 32..254 in it"},
      {GlyphFault::left_out, {'!'}, "", 19, {0, 0},
       "the font \"Arial\" leaves out !: its marker row has room for no code from 32; no smaller size fits codes "
       "32..254 in it"},
  };
  for (const auto& c : cases) {
    // The plus turns the lambda, which captures nothing, into a plain function pointer.
    EXPECT_EQ(strip_fault_message("the font \"Arial\"", c.fault, c.codes, c.note, o, c.last_fit, c.mend, +setting),
              c.message);
  }
}

}  // namespace
