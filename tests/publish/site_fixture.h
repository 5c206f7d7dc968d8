// What the site tests share: publishing, the render preview of the same pages
// to compare with, a small issue of awkward page names, and PNG pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace sitetest {

struct Link {
  int top = 0, bottom = 0, x_start = 0, x_end = 0;
  std::string target;  // page bytes
};

struct Slot {
  int x = 0, y = 0, width = 0, height = 0;  // x before the render offset
};

struct Rendered {
  int canvas_rows = 0;
  uint8_t link_colour[3] = {};
  std::vector<Link> links;
  std::vector<Slot> images;
};

// `tavro-tool render PAGES... --dir DIR -o PNG --json`; the description of the last page.
Rendered render(const std::string& dir, const std::vector<std::string>& pages, const std::string& png);

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // rows top-down, 3 bytes a pixel
};
// 8-bit RGB pixels of PNG bytes (alpha dropped); an empty picture when they do not decode.
Picture decode_png(const std::string& bytes);

// The first pixel where two pictures differ, as text; empty when they are equal.
std::string first_difference(const Picture& got, const Picture& want);

// A point strictly inside the link's rectangle, where the reader follows it.
int centre_x(const Link& link);
int centre_y(const Link& link);

// The sample issue the build makes.
std::string sample_issue();

// An issue of the sample's library and pages whose names need care as file
// names and in HTML; main.tvr links to each of kAwkwardPages, then to "gone.tvr",
// which it does not hold.
extern const std::vector<std::string> kAwkwardPages;
void make_awkward_issue(const std::string& dir);

}  // namespace sitetest
