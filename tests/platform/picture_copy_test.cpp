// Copying a picture over an older one by the band of rows that changed.
#include <gtest/gtest.h>

#include <vector>

#include "platform/picture_copy.h"

namespace {

TEST(CopyChangedRows, WritesTheBandBetweenTheUnchangedTopAndBottomAndNamesIt) {
  constexpr int kColumns = 7;
  constexpr int kRows = 6;
  constexpr int kTargetWords = kColumns + 3;  // the target's extra words are never touched
  struct Case {
    std::vector<int> changed_rows;  // rows of the source made to differ
    int first, last;
  };
  const Case cases[] = {
      {{}, 0, -1}, {{0}, 0, 0}, {{5}, 5, 5}, {{2}, 2, 2}, {{1, 4}, 1, 4}, {{0, 5}, 0, 5}, {{0, 1, 2, 3, 4, 5}, 0, 5},
  };
  for (const Case& c : cases) {
    std::vector<Pixel> source(size_t(kColumns) * kRows);
    for (size_t i = 0; i < source.size(); ++i) source[i] = Pixel(i * 2654435761u);
    std::vector<Pixel> target(size_t(kTargetWords) * kRows, 0xDEADBEEF);
    for (int y = 0; y < kRows; ++y) {
      for (int x = 0; x < kColumns; ++x) target[size_t(y) * kTargetWords + x] = source[size_t(y) * kColumns + x];
    }
    // The last pixel of each changed row, so that the whole row is compared.
    for (int y : c.changed_rows) source[size_t(y) * kColumns + kColumns - 1] ^= 1u << 31;
    ChangedRows band =
        copy_changed_rows(target.data(), kTargetWords * 4, source.data(), kColumns * 4, kColumns, kRows);
    EXPECT_EQ(band.first, c.first) << c.changed_rows.size();
    EXPECT_EQ(band.last, c.last) << c.changed_rows.size();
    EXPECT_EQ(band.any(), !c.changed_rows.empty());
    for (int y = 0; y < kRows; ++y) {
      for (int x = 0; x < kTargetWords; ++x) {
        Pixel expected = x < kColumns ? source[size_t(y) * kColumns + x] : 0xDEADBEEF;
        ASSERT_EQ(target[size_t(y) * kTargetWords + x], expected) << x << "," << y;
      }
    }
  }
}

TEST(CopyChangedRows, JoinedBandsHoldBoth) {
  EXPECT_FALSE(join(ChangedRows{}, ChangedRows{}).any());
  ChangedRows a = join(ChangedRows{3, 4}, ChangedRows{});
  EXPECT_EQ(a.first, 3);
  EXPECT_EQ(a.last, 4);
  ChangedRows b = join(ChangedRows{3, 4}, ChangedRows{0, 1});
  EXPECT_EQ(b.first, 0);
  EXPECT_EQ(b.last, 4);
}

}  // namespace
