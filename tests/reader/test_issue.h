// A small issue for whole-reader tests: the shared test library and pages
// whose layout is known to the pixel.
//
// Every page is set in "Large" (25 rows a line) on its own fill colour, so a
// frame tells which page it shows; links span columns 2 to 600 of one line.
#pragma once

#include <cstdint>
#include <string>

#include "base/canvas.h"
#include "tests/hardening/fixtures.h"

namespace test_issue {

inline constexpr int kLineHeight = 25;
inline constexpr int kLinkXStart = 2;  // the render offset
inline constexpr int kLinkXEnd = 600;

// main.tvr: 40 lines (1000 rows) on blue, links to "page1.tvr" on line 0 and on line 20.
inline constexpr Pixel kMainFill = make_pixel(0, 0, 200);
inline constexpr int kMainHeight = 1000;
inline constexpr int kMainLinkLine = 20;
// page1.tvr to page3.tvr: 30 lines on green shades, each linking on line 0 to the next.
Pixel chain_fill(int n);
inline constexpr int kChainHeight = 750;
// short.tvr: one line on red (fits the screen); self.tvr: links to itself on line 0;
// help.tvr: 24 lines on grey.
inline constexpr Pixel kShortFill = make_pixel(200, 0, 0);
inline constexpr Pixel kHelpFill = make_pixel(90, 90, 90);

// A page of `lines` lines in "Large" filled with `fill`, with a link to each
// target on the lines given ("" for no link).
std::string page(int lines, Pixel fill, const std::string& target = "", int link_line = 0,
                 const std::string& second_target = "", int second_link_line = 0);

// The pages above; help.tvr only when with_help.
fixture::Entries pages(bool with_help = true);

// Writes "library.dat" and "articles.dat" (the given pages) into dir.
void write_issue(const std::string& dir, const fixture::Entries& pages);

}  // namespace test_issue
