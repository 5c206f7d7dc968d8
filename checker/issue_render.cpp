/*
 * Sets up what is needed to draw an issue's pages and writes a drawn canvas out as a PNG. Opening
 * stops at the first step that fails and hands back that failure; the fonts are registered last,
 * on a Document already initialised with the page archive.
 */
#include "checker/issue_render.h"

#include <vector>

#include "image/png_io.h"

Result<std::unique_ptr<IssueRenderer>> open_issue(const std::string& folder) {
  auto issue = std::make_unique<IssueRenderer>();
  TAVRO_TRY(issue->library.open_archive_in(folder, kLibraryArchivePath));
  TAVRO_TRY(issue->articles.open_archive_in(folder, kPageArchivePath));
  TAVRO_TRY(read_font_strips(issue->library, issue->strips));
  issue->document.init_document(kCanvasWidth, kWhite, issue->articles);
  TAVRO_TRY(register_library_fonts(issue->document, issue->strips));
  return issue;
}


bool encode_canvas_png(const Document& document, std::string* png, std::string* error) {
  return encode_png_pixels(kCanvasWidth, document.canvas_rows, document.canvas, png, error);
}

// Opens no library archive and reads no strips: this renderer's own `library` and `strips` stay as
// constructed, and the fonts are registered from those of `first`, which must therefore have been
// opened successfully.
Result<std::unique_ptr<IssueRenderer>> open_issue_sharing_fonts(const std::string& folder, const IssueRenderer& first) {
  auto issue = std::make_unique<IssueRenderer>();
  TAVRO_TRY(issue->articles.open_archive_in(folder, kPageArchivePath));
  issue->document.init_document(kCanvasWidth, kWhite, issue->articles);
  TAVRO_TRY(register_library_fonts(issue->document, first.strips));
  return issue;
}

bool write_canvas_png(const Document& document, const std::string& path, std::string* problem) {
  std::string error;
  if (write_png_pixels(path, kCanvasWidth, document.canvas_rows, document.canvas, &error)) return true;
  // Errors of the file already name it; those of the encoder do not.
  *problem = error.rfind("cannot write", 0) == 0 ? error : "cannot write " + path + ": " + error;
  return false;
}
