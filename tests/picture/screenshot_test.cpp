/*
 * Checks how a page's pixels become a JPEG file in the current folder. Two table tests cover the
 * parts that touch no file: the file name made from a page name, and the row count derived from
 * the scroll range. The fixture tests then run the whole save, decode the result to compare its
 * size and colours, and cover a page without rows and a folder that takes no file. The file names
 * are relative, so these tests depend on which folder is current.
 */
#include "page/screenshot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "tests/picture/jpeg_fixtures.h"
#include "tests/support/failure_checks.h"

namespace {

TEST(ScreenshotFileName, PageNameStaysInTheCurrentFolder) {
  // Slashes of both kinds and a leading dot become underscores, while later dots and a colon stay:
  // "../x" turns into "_._x.jpg". An empty name still gives a usable file name.
  const std::pair<const char*, const char*> cases[] = {
      {"main.tvr", "main.tvr.jpg"}, {"../x", "_._x.jpg"},    {"a/b\\c", "a_b_c.jpg"},
      {".hidden", "_hidden.jpg"},   {"..", "_..jpg"},        {"/etc/x", "_etc_x.jpg"},
      {"a.b.", "a.b..jpg"},         {"C:\\x", "C:_x.jpg"},
      {"", "_.jpg"},
  };
  for (const auto& [page, file] : cases) EXPECT_EQ(screenshot_file_name(page), file) << page;
}

TEST(ScreenshotRows, PageHeightCutToWhatAJpegCanHold) {
  // Rows are max_scroll plus the 480 of one screen, held to 0..65500, so -380 gives 100. INT32_MAX
  // catches a sum that overflows 32 bits before it is limited.
  const std::pair<int32_t, int32_t> cases[] = {
      {0, 480}, {120, 600}, {-380, 100}, {-479, 1}, {-480, 0}, {-5000, 0}, {INT32_MIN, 0}, {65020, 65500}, {INT32_MAX, 65500},
  };
  for (const auto& [max_scroll, rows] : cases) EXPECT_EQ(screenshot_rows(max_scroll), rows) << max_scroll;
}

class PagePicture : public ::testing::Test {
 protected:
  // The top 16 rows (one block of the picture) in two colours, left and right
  // half, over a third colour: flat blocks survive quality 80 nearly unchanged.
  static std::vector<Pixel> canvas(int rows) {
    std::vector<Pixel> pixels(size_t(rows) * 640, make_pixel(30, 60, 90, 0xFF));
    for (size_t i = 0; i < 16 * 640; ++i) {
      pixels[i] = i % 640 < 320 ? make_pixel(220, 40, 10, 7) : make_pixel(20, 180, 240, 7);
    }
    return pixels;
  }
  test::InTempFolder folder_;
};

TEST_F(PagePicture, WholePageIsSavedFromItsTopRow) {
  struct Case {
    // The save gets a bare pointer without a length, so canvas_rows must cover what max_scroll
    // implies: 120 + 480 = 600 rows.
    int32_t max_scroll, canvas_rows, saved_rows;
  } cases[] = {{120, 600, 600}, {-380, 480, 100}};  // a short page saves only its own rows
  for (const Case& c : cases) {
    // The older file must be replaced whole; its text left at the front would not decode.
    test::write_file("main.tvr.jpg", "an older file");
    const std::vector<Pixel> page = canvas(c.canvas_rows);
    ASSERT_OK(save_page_picture(page.data(), c.max_scroll, "main.tvr"));
    JpegPicture saved = test::decode_jpeg_file("main.tvr.jpg");
    ASSERT_NE(saved.samples, nullptr) << c.max_scroll;
    EXPECT_EQ(saved.width, 640);
    EXPECT_EQ(saved.height, c.saved_rows);
    EXPECT_EQ(saved.components, 3);
    auto rgb = [&](int x, int y) {
      const uint8_t* p = saved.samples + (size_t(y) * 640 + size_t(x)) * 3;
      return make_pixel(p[0], p[1], p[2]);
    };
    for (int x : {0, 100, 300}) EXPECT_TRUE(test::near_colour(rgb(x, 0), make_pixel(220, 40, 10), 12)) << x << " " << std::hex << rgb(x, 0);
    for (int x : {340, 500, 639}) EXPECT_TRUE(test::near_colour(rgb(x, 0), make_pixel(20, 180, 240), 12)) << x << " " << std::hex << rgb(x, 0);
    EXPECT_TRUE(test::near_colour(rgb(10, c.saved_rows - 1), make_pixel(30, 60, 90), 12));
    std::free(saved.samples);
  }
}

TEST_F(PagePicture, PageWithoutRowsSavesNothing) {
  const std::vector<Pixel> page = canvas(480);
  // -480 + 480 leaves 0 rows, which counts as success.
  EXPECT_OK(save_page_picture(page.data(), -480, "empty.tvr"));
  EXPECT_NE(access("empty.tvr.jpg", F_OK), 0);
}

TEST_F(PagePicture, FileThatCannotBeCreatedFailsOnStandardErrorWithStatusOne) {
  ASSERT_EQ(mkdir("gone", 0755), 0);
  const std::vector<Pixel> page = canvas(480);
  // A folder removed while it is the current one takes no new files, whoever asks.
  ASSERT_EQ(chdir("gone"), 0);
  ASSERT_EQ(rmdir("../gone"), 0);
  // max_scroll 0 asks for 480 rows, so the save really gets as far as opening its file.
  EXPECT_EQ(test::failure_of(save_page_picture(page.data(), 0, "main.tvr")),
            (Failure{"", "can't open main.tvr.jpg\n", 1, FailureOutput::standard_error}));
}

}  // namespace
