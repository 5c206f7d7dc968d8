/*
 * Builds the page texts of the test issue and writes them, with the library, as the two archives
 * the reader opens. The pages function assembles the entries from page, whose line counts come
 * from the pixel heights in the header, so heights and texts cannot drift apart. Tests may add
 * pages of their own to the entries before write_issue packs them.
 */
#include "tests/reader/test_issue.h"

#include "tests/support/support.h"

namespace test_issue {

namespace {

std::string link_line(const std::string& target) {
  return "<link=" + target + "><pos=" + std::to_string(kLinkXEnd) + "></link>";
}

}  // namespace

// Gives green 140, 180 and 220 for n = 1, 2 and 3. From n = 4 on the sum passes 255 and wraps in
// uint8_t, so the shades stop growing.
Pixel chain_fill(int n) { return make_pixel(0, uint8_t(100 + 40 * n), 0); }

std::string page(int lines, Pixel fill, const std::string& target, int link_at,
                 const std::string& second_target, int second_link_at) {
  std::string text = "<bcol>" + std::to_string(pixel_red(fill)) + "," + std::to_string(pixel_green(fill)) +
                     "," + std::to_string(pixel_blue(fill)) + "><font>Large<>";
  for (int k = 0; k < lines; ++k) {
    // The carriage return separates lines and does not end them: 40 lines take 39 of them and fill
    // 40 * 25 = 1000 rows.
    if (k > 0) text += '\r';
    // When both links are given the same line, the first target wins.
    if (!target.empty() && k == link_at) {
      text += link_line(target);
    } else if (!second_target.empty() && k == second_link_at) {
      text += link_line(second_target);
    } else {
      text += "line " + std::to_string(k);
    }
  }
  return text;
}

fixture::Entries pages(bool with_help) {
  fixture::Entries entries = {
      {"main.tvr", page(kMainHeight / kLineHeight, kMainFill, "page1.tvr", 0, "page1.tvr", kMainLinkLine)},
      {"page1.tvr", page(kChainHeight / kLineHeight, chain_fill(1), "page2.tvr")},
      {"page2.tvr", page(kChainHeight / kLineHeight, chain_fill(2), "page3.tvr")},
      {"page3.tvr", page(kChainHeight / kLineHeight, chain_fill(3))},
      {"short.tvr", page(1, kShortFill)},
      {"self.tvr", page(2, kShortFill, "self.tvr")},
  };
  if (with_help) entries.push_back({"help.tvr", page(24, kHelpFill)});
  return entries;
}

void write_issue(const std::string& dir, const fixture::Entries& entries) {
  test::write_file(dir + "/library.dat", fixture::library());
  test::write_file(dir + "/articles.dat", fixture::archive(entries));
}

}  // namespace test_issue
