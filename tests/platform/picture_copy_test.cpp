// Copying a picture while noting whether it changed what it overwrote.
#include <gtest/gtest.h>

#include <vector>

#include "platform/picture_copy.h"

namespace {

TEST(CopyRowsNotingChange, CopiesEveryRowAtEitherPitchAndTellsAChangeAnywhere) {
  // Odd widths take the last pixel of a row on its own; the target's extra words stay untouched.
  for (int columns : {1, 2, 7, 640}) {
    const int rows = 5;
    const int target_words = columns + 3;
    std::vector<Pixel> source(size_t(columns) * rows);
    for (size_t i = 0; i < source.size(); ++i) source[i] = Pixel(i * 2654435761u);
    std::vector<Pixel> target(size_t(target_words) * rows, 0xDEADBEEF);
    auto copy = [&] {
      return copy_rows_noting_change(target.data(), target_words * 4, source.data(), columns * 4, columns, rows);
    };
    EXPECT_TRUE(copy()) << columns;
    EXPECT_FALSE(copy()) << columns << ": the same picture again";
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < target_words; ++x) {
        Pixel expected = x < columns ? source[size_t(y) * columns + x] : 0xDEADBEEF;
        ASSERT_EQ(target[size_t(y) * target_words + x], expected) << columns << " at " << x << "," << y;
      }
    }
    // One bit of the last pixel of the last row, and of the first.
    source.back() ^= 1u << 31;
    EXPECT_TRUE(copy()) << columns;
    EXPECT_EQ(target[size_t(rows - 1) * target_words + columns - 1], source.back());
    source.front() ^= 1;
    EXPECT_TRUE(copy()) << columns;
    EXPECT_FALSE(copy()) << columns;
  }
}

}  // namespace
