/*
 * Checks that read_settings and write_settings carry three four-byte values through a 12-byte
 * file, and what happens when that file is missing, short, long or cannot be written.
 */
#include "reader/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "tests/support/support.h"

namespace {

// Compares settings as bytes because a NaN scroll_step would not equal itself as a float.
std::string bytes_of(const Settings& s) {
  std::string out(12, '\0');
  std::memcpy(out.data(), &s.scroll_step, 4);
  std::memcpy(out.data() + 4, &s.scroll_frames, 4);
  std::memcpy(out.data() + 8, &s.music_volume, 4);
  return out;
}

// Low byte first: 4.0f is 0x40800000, then come 8 and 0x32, which is 50.
const std::string kDefaultBytes("\x00\x00\x80\x40\x08\x00\x00\x00\x32\x00\x00\x00", 12);

TEST(Settings, MissingFileGivesDefaultsWhichWriteAsTheTwelveKnownBytes) {
  test::TempDir dir;
  Settings s;
  read_settings(dir.file("tavro.set").c_str(), s);
  EXPECT_EQ(s.scroll_step, 4.0f);
  EXPECT_EQ(s.scroll_frames, 8);
  EXPECT_EQ(s.music_volume, 50);
  write_settings(s, dir.file("tavro.set").c_str());
  EXPECT_EQ(test::read_file(dir.file("tavro.set")), kDefaultBytes);
}

// An empty file gives zeros, not the defaults a missing file gives. Six bytes fill scroll_step and
// half of scroll_frames, which becomes 0x0105, or 261.
TEST(Settings, ShortFileKeepsMissingBytesZeroAndLongFileReadsTwelve) {
  test::TempDir dir;
  const std::string path = dir.file("tavro.set");
  struct Case {
    std::string file;
    std::string expected;
  } cases[] = {
      {std::string("\x00\x00\x80\x40\x05\x01", 6), std::string("\x00\x00\x80\x40\x05\x01\x00\x00\x00\x00\x00\x00", 12)},
      {"", std::string(12, '\0')},
      {kDefaultBytes + "trailing", kDefaultBytes},
      {std::string("\x00\x00\xc0\x7f\x01\x00\x00\x00\xc8\x00\x00\x00", 12),  // NaN and volume 200 kept as read
       std::string("\x00\x00\xc0\x7f\x01\x00\x00\x00\xc8\x00\x00\x00", 12)},
  };
  for (const auto& c : cases) {
    test::write_file(path, c.file);
    Settings s;  // all zero, as at program start
    read_settings(path.c_str(), s);
    EXPECT_EQ(bytes_of(s), c.expected);
  }
}

TEST(Settings, UnwritableFileEndsWithTheErrorBoxAndStatusZero) {
  test::TempDir dir;
  // A folder in the file's place cannot be opened for writing, even by root.
  const std::string path = dir.file("tavro.set");
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  // write_settings ends the process on this failure, so it runs in a child; status 3 would mean
  // that it had returned.
  auto result = test::run_in_child([&] {
    Settings s{4.0f, 8, 50};
    write_settings(s, path.c_str());
    return 3;
  });
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "ERROR: Cannot open Tavro settings file\n");
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
}

}  // namespace
