// The page the reader shows in place of an issue whose sources have not built
// (tavro SOURCE, tavro --watch SOURCE): a heading, then the build's errors one
// after the other as FILE:LINE:COLUMN: MESSAGE (reader/live_preview_rules.h's
// source_errors), a long one going on in the lines below it, drawn by the
// reader itself in the note font (platform/note_picture.h), light on dark. It
// is held in the Document as the page on show, which view_drawn_page
// (reader/viewer.h) scrolls as any page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/canvas.h"

// An error of a build as the editor is told it: its place, told from the
// source folder ("pages/a.tvr:4:2"; empty for a build that could not run),
// and what is wrong.
struct SourceError {
  std::string place;
  std::string message;
  // "PLACE: MESSAGE", or the message alone.
  std::string text() const;
};

// A build's errors: the ones its report writes, and how many there are.
struct BuildErrors {
  std::vector<SourceError> listed;
  int64_t count = 0;  // the ones the report leaves unwritten too; never fewer than listed
  bool empty() const { return count == 0; }
};

// The most errors the page lists; a line tells how many more there are.
inline constexpr size_t kErrorPageListed = 100;

inline constexpr Pixel kErrorPageFill = 0x00202020;
inline constexpr Pixel kErrorPageHeadingInk = 0x00FFD080;
inline constexpr Pixel kErrorPagePlaceInk = 0x0090C8FF;
inline constexpr Pixel kErrorPageInk = 0x00FFFFFF;
// Every pixel of the note font a block this large: letters 10 x 14 pixels.
inline constexpr int kErrorPageScale = 2;

// The heading: how many errors there are, and what brings the issue on
// screen (`watched`: the next save that builds; otherwise a new start).
std::string error_page_heading(int64_t errors, bool watched);

// The page's picture: 640 pixels wide, as many rows as its lines take and at
// least 480.
std::vector<Pixel> draw_error_page(const BuildErrors& errors, bool watched);

// The picture made the Document's page on show, in place of the page it held:
// no links, and drawn in the next frame.
void show_error_page(const BuildErrors& errors, bool watched);
