// Start-up: what the reader has brought up when its top level begins, and the
// order in which it reads the library.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "display/display.h"
#include "reader/loading.h"
#include "platform/audio.h"
#include "platform/headless.h"
#include "reader/reader_state.h"
#include "reader/startup.h"
#include "tests/reader/test_issue.h"
#include "tests/support/support.h"

namespace {

const char test_instance = 0;

struct Strip {
  const char* name;
  int stride;
  int height;
  int glyph_width;  // different for every strip, so a font tells which strip it was cut from
};
// Listed in the order start-up reads them, which ReadsTheStripsInTheirFixedOrder relies on: entry
// k is the first one missing from library(k).
constexpr Strip kStrips[] = {
    {"fonts.pcx", 2048, 12, 7},   {"fontl.pcx", 2048, 25, 12}, {"arial.pcx", 2048, 14, 8},
    {"ariala.pcx", 2048, 14, 9},  {"arials.pcx", 2048, 12, 6}, {"ariall.pcx", 2100, 22, 11},
};

// "library.dat" with the loading picture and the first `strip_count` strips.
std::string library(int strip_count) {
  fixture::Entries entries = {{"loading.pcx", fixture::pcx_picture(320, 200, 3)}};
  for (int i = 0; i < strip_count; ++i) {
    const Strip& s = kStrips[i];
    entries.push_back({s.name, fixture::font_strip(s.stride, s.height, 110, s.glyph_width)});
  }
  return fixture::archive(entries);
}

// Starts the reader in a child on the given library bytes and the standard pages, then runs body.
// When start-up itself ends the process, body is not reached and the caller sees that exit status
// and error output instead.
test::ProcessResult start_in(const test::TempDir& dir, const std::string& library_bytes,
                             const std::function<void()>& body) {
  test::write_file(dir.file("library.dat"), library_bytes);
  test::write_file(dir.file("articles.dat"), fixture::archive(test_issue::pages()));
  return test::run_in_child([&] {
    if (chdir(dir.path().c_str()) != 0) return 99;
    headless::reset();
    ReaderProgram program;
    program.start(&test_instance);
    body();
    // Carries the child's failed expectations to the parent, which checks for status 0.
    return ::testing::Test::HasFailure() ? 1 : 0;
  });
}

TEST(StartUp, RegistersTheSixFontsInTheirOrderEachFromItsOwnStripAndLeavesDosCurrent) {
  struct Font {
    const char* name;
    int strip;  // index into kStrips
    int32_t height, spacing, space_width;
    uint8_t alpha;
  };
  // The strip column does not follow the font order: "Arial" is font 0 but comes from strip 3,
  // "ariala.pcx", and "Dos" is font 5 but comes from strip 0.
  const Font expected[] = {
      {"Arial", 3, 14, 1, 8, 1},       {"Large", 1, 25, 1, 8, 0},       {"Arial Straight", 2, 14, 1, 8, 0},
      {"Arial Large", 5, 22, 1, 8, 1}, {"Arial Small", 4, 12, 1, 8, 1}, {"Dos", 0, 12, 0, 7, 0},
  };
  test::TempDir dir;
  test::ProcessResult result = start_in(dir, library(6), [&] {
    ASSERT_EQ(document.font_count, 6);
    for (int i = 0; i < 6; ++i) {
      const FontRecord& font = document.fonts[i];
      const Font& e = expected[i];
      EXPECT_STREQ(font.name, e.name) << i;
      EXPECT_EQ(font.height, e.height) << e.name;
      EXPECT_EQ(font.spacing, e.spacing) << e.name;
      EXPECT_EQ(font.space_width, e.space_width) << e.name;
      EXPECT_EQ(font.alpha, e.alpha) << e.name;
      EXPECT_EQ(font.stride, kStrips[e.strip].stride) << e.name;
      // The width of one glyph identifies the strip, since no two strips share a width: "Arial"
      // must measure 9 and "Dos" 7.
      EXPECT_EQ(font.glyph_end[20] - font.glyph_start[20], kStrips[e.strip].glyph_width)
          << e.name << " is cut from " << kStrips[e.strip].name;
    }
    // Index 5 is "Dos", the last font registered.
    EXPECT_EQ(document.current_font, 5);
  });
  EXPECT_EQ(result.status, 0) << result.out << result.err;
}

TEST(StartUp, ShowsTheLoadingPictureBeforeAnyWindowThenOpensWindowedAndSetsTheVolumeOnce) {
  test::TempDir dir;
  test::ProcessResult result = start_in(dir, library(6), [] {
    // Composited into the ScreenBuffer at (160, 140), but presented while no window existed.
    const Pixel corner = loading_image[0];
    // The 320 by 200 picture centred on a 640 by 480 screen starts at column (640 - 320) / 2 = 160
    // and row (480 - 200) / 2 = 140.
    EXPECT_EQ(screen_buffer[140 * kScreenWidth + 160], corner);
    // A present made without a window is not counted, so the picture can be checked only through
    // the buffer.
    EXPECT_EQ(headless::present_count(), 0);
    EXPECT_EQ(display.mode, 0);
    EXPECT_TRUE(headless::window_info(display.framed_window).visible);
    EXPECT_FALSE(headless::window_info(display.fullscreen_window).visible);

    EXPECT_EQ(document.page_width, 640);
    EXPECT_EQ(document.default_colour, 0x00FFFFFFu);
    EXPECT_EQ(document.archive, &page_archive);

    // No settings file: the defaults, and their volume handed to the audio once.
    EXPECT_EQ(reader_state.settings.scroll_step, 4.0f);
    EXPECT_EQ(reader_state.settings.scroll_frames, 8);
    EXPECT_EQ(reader_state.music_volume, 50);
    // The count matters as well as the value: setting the same volume twice would leave 50 here
    // and go unnoticed.
    EXPECT_EQ(global_volume_calls(), 1);
    EXPECT_EQ(global_volumes().music, 50);
    EXPECT_EQ(global_volumes().sample, -1);
    EXPECT_EQ(global_volumes().stream, -1);
  });
  EXPECT_EQ(result.status, 0) << result.out << result.err;
}

TEST(StartUp, ReadsTheStripsInTheirFixedOrder) {
  // A library holding only the first k strips stops at the (k+1)-th.
  for (int k = 0; k < 6; ++k) {
    test::TempDir dir;
    // The body is empty because start-up should end the process first; if it came through, the
    // status would be 0 instead of 255.
    test::ProcessResult result = start_in(dir, library(k), [] {});
    EXPECT_EQ(result.status, 255) << k;
    // Naming the missing strip proves the order. With k = 2 the library holds "fonts.pcx" and
    // "fontl.pcx", so the message must name "arial.pcx"; a reader that tried a later strip first
    // would name that one.
    EXPECT_EQ(result.err, std::string("TAVRO LIBRARY ERROR: File not found : ") + kStrips[k].name + "\n") << k;
  }
}

TEST(StartUp, AnArchiveThatDoesNotOpenKeepsItsBoxAndGetsALineNamingTheFileAndTheFolder) {
  for (const char* missing : {"library.dat", "articles.dat"}) {
    test::TempDir dir;
    test::write_file(dir.file("library.dat"), library(6));
    test::write_file(dir.file("articles.dat"), fixture::archive(test_issue::pages()));
    // Both archives are written and one is then removed, so exactly one is missing in each round.
    std::remove(dir.file(missing).c_str());
    test::ProcessResult result = test::run_in_child([&] {
      if (chdir(dir.path().c_str()) != 0) return 99;
      headless::reset();
      ReaderProgram program;
      program.start(&test_instance);
      // Reached only if start() returns in spite of the missing archive; 98 tells that apart from
      // the expected 255.
      return 98;
    });
    EXPECT_EQ(result.status, 255) << missing;
    // Compares the whole error output, so the explaining line has to come first, the box's text
    // second, and nothing else may be printed.
    EXPECT_EQ(result.err, "tavro: cannot open " + std::string(missing) + " in " + dir.path() +
                              "; start the reader as 'tavro ISSUE', ISSUE the folder holding library.dat and "
                              "articles.dat\nTAVRO LIBRARY ERROR: cannot open library\n");
  }
}

}  // namespace
