// The picture of the whole current page, saved as a JPEG file named after the page.
#pragma once

#include <cstdint>
#include <string>

#include "base/canvas.h"
#include "base/failure.h"

inline constexpr int kScreenshotQuality = 80;

// A page name made safe as a file name: page names come from archive content,
// so every '/' and '\\' and a leading '.' become '_', and an empty name is "_":
// a file named after a page never lands outside its folder or hides there
// ("../x" gives "_._x").
std::string safe_page_file_stem(const char* page);

// The file a page's picture is saved to, in the current folder: the safe page
// name with ".jpg" appended ("main.tvr" gives "main.tvr.jpg", "../x" "_._x.jpg").
std::string screenshot_file_name(const char* page);

// Rows the picture of a page holds: its laid-out height, max_scroll + 480, cut
// to the largest height a JPEG can hold (65500); 0 for a page without rows.
int32_t screenshot_rows(int32_t max_scroll);

// Writes the top screenshot_rows(max_scroll) rows of the page canvas (640
// pixels a row) at quality 80 to screenshot_file_name(current_page),
// replacing any file or link of that name (write_jpeg). A page without rows
// saves nothing. A file that cannot be created or written whole fails with
// "can't open %s\n", told on standard error, exit status 1, and leaves the
// old file as it was.
Status save_page_picture(const Pixel* canvas, int32_t max_scroll, const char* current_page);
