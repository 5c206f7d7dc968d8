/*
 * Turns a build's errors into a scrollable page. page_lines wraps the heading and the errors to
 * the page's width, draw_error_page sizes a picture to those lines and paints them, and
 * show_error_page copies the picture into a pixel block and makes it the Document's page, setting
 * its rows, scroll limit and fill to match.
 */
#include "reader/error_page.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "page/conventions.h"
#include "page/pixel_block.h"
#include "platform/fatal.h"
#include "platform/note_font.h"
#include "platform/note_picture.h"
#include "reader/reader_state.h"
#include "reader/startup.h"

namespace {

constexpr int kMargin = 16;
constexpr int kAdvance = kNoteAdvance * kErrorPageScale;
constexpr int kLineAdvance = (kNoteGlyphHeight + 4) * kErrorPageScale;
// The last glyph of a line needs no gap after it.
constexpr int kColumns = (kScreenWidth - 2 * kMargin + kErrorPageScale) / kAdvance;
// An error that goes on in the next line is indented there.
constexpr int kIndent = 2;

struct PageLine {
  std::string text;
  size_t place = 0;  // its first characters, the error's place
  Pixel ink = kErrorPageInk;
};

std::vector<PageLine> page_lines(const BuildErrors& errors, bool watched) {
  std::vector<PageLine> lines;
  for (std::string& line : wrapped_lines(note_characters(error_page_heading(errors.count, watched)), kColumns, INT_MAX)) {
    lines.push_back({std::move(line), 0, kErrorPageHeadingInk});
  }
  lines.push_back({});
  const size_t listed = std::min(errors.listed.size(), kErrorPageListed);
  for (size_t e = 0; e < listed; ++e) {
    const SourceError& error = errors.listed[e];
    // Counts the colon after the place too, so "pages/a.tvr:4:2", 15 characters, gives 16. It is
    // measured after note_characters, as the wrapped text is, so that the colours change at the
    // right character.
    const size_t place = error.place.empty() ? 0 : note_characters(error.place).size() + 1;
    bool first = true;
    for (std::string& line : wrapped_lines(note_characters(error.text()), kColumns, INT_MAX, kIndent)) {
      // Only an error's first line starts with its place; the lines it goes on in are drawn wholly
      // in the ordinary ink.
      lines.push_back({std::move(line), first ? place : 0, kErrorPageInk});
      first = false;
    }
  }
  // With 130 errors and 100 listed this tells of 30 more; when all are listed there is no such
  // line.
  if (const int64_t more = errors.count - int64_t(listed); more > 0) {
    const std::string rest = "... and " + std::to_string(more) + (more == 1 ? " more error" : " more errors");
    lines.push_back({rest, 0, kErrorPageHeadingInk});
  }
  return lines;
}

}  // namespace

std::string SourceError::text() const { return place.empty() ? message : place + ": " + message; }

std::string error_page_heading(int64_t errors, bool watched) {
  std::string heading = "The issue does not build: " + std::to_string(errors) + (errors == 1 ? " error." : " errors.");
  heading += watched ? " Each save is built again, and the issue shows once it builds."
                     : " Mend them, then open the issue again.";
  return heading;
}

std::vector<Pixel> draw_error_page(const BuildErrors& errors, bool watched) {
  const std::vector<PageLine> lines = page_lines(errors, watched);
  // Never fewer rows than the screen has, which keeps max_scroll in show_error_page from going
  // below zero.
  const int rows = std::max<int>(kScreenHeight, 2 * kMargin + int(lines.size()) * kLineAdvance);
  std::vector<Pixel> picture(size_t(kScreenWidth) * size_t(rows), kErrorPageFill);
  for (size_t i = 0; i < lines.size(); ++i) {
    const PageLine& line = lines[i];
    const int y = kMargin + int(i) * kLineAdvance;
    // A place longer than the wrapped line is cut to it; substr would throw for a start past the
    // end.
    const size_t place = std::min(line.place, line.text.size());
    draw_note_text(picture.data(), kScreenWidth, rows, kMargin, y, std::string_view(line.text).substr(0, place),
                   kErrorPageScale, kErrorPagePlaceInk);
    draw_note_text(picture.data(), kScreenWidth, rows, kMargin + int(place) * kAdvance, y,
                   std::string_view(line.text).substr(place), kErrorPageScale, line.ink);
  }
  return picture;
}

void show_error_page(const BuildErrors& errors, bool watched) {
  const std::vector<Pixel> picture = draw_error_page(errors, watched);
  document.release_page();
  // The Document's canvas must outlive the local vector, hence a block of its own. If it cannot be
  // had, the program ends here.
  Pixel* canvas = exit_on_failure(new_pixel_block(int64_t(picture.size())));
  std::memcpy(canvas, picture.data(), picture.size() * sizeof(Pixel));
  document.canvas = canvas;
  // The picture holds whole rows of kScreenWidth pixels, so the division is exact.
  document.canvas_rows = int32_t(picture.size() / kScreenWidth);
  document.max_scroll = document.canvas_rows - kScreenHeight;
  document.fill_colour = kErrorPageFill;
  reader_state.redraw_frames = 1;
}
