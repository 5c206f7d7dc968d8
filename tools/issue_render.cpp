/*
 * Opens an issue's archives and fonts and turns a drawn canvas into a PNG. The archives are opened
 * relative to the current folder, so the process first enters the issue's folder; output paths
 * have to be made absolute before that move. The _telling functions hand a problem back, while
 * their counterparts end the run with status 2.
 */
#include "tools/issue_render.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/fatal.h"
#include "tools/command.h"
#include "tools/png_io.h"

bool outside_path_telling(const std::string& path, std::string* absolute, std::string* problem) {
  std::error_code error;
  // Resolves against the current folder, so a call after enter_dir_telling would give a path
  // inside the issue's folder.
  std::filesystem::path made = std::filesystem::absolute(path, error);
  if (error) {
    *problem = "cannot use the path " + path + ": " + error.message();
    return false;
  }
  *absolute = made.string();
  return true;
}

std::string outside_path(const std::string& path) {
  std::string absolute, problem;
  if (!outside_path_telling(path, &absolute, &problem)) tool_fail(2, problem);
  return absolute;
}

bool enter_dir_telling(const std::string& dir, std::string* problem) {
  // chdir acts on the whole process: relative paths in every thread change with it.
  if (chdir(dir.c_str()) == 0) return true;
  *problem = "cannot enter " + dir + ": " + std::strerror(errno);
  return false;
}

void enter_issue_dir_or_fail(const std::string& dir) {
  std::string problem;
  if (!enter_dir_telling(dir, &problem)) tool_fail(2, problem);
}

// The order matters: the strips are read from the opened library, and the fonts are registered
// from the strips into an initialised document.
std::unique_ptr<IssueRenderer> open_issue() {
  auto issue = std::make_unique<IssueRenderer>();
  exit_on_failure(issue->library.open_archive(kLibraryArchivePath));
  exit_on_failure(issue->articles.open_archive(kPageArchivePath));
  exit_on_failure(read_font_strips(issue->library, issue->strips));
  issue->document.init_document(kCanvasWidth, kWhite, issue->articles);
  exit_on_failure(register_library_fonts(issue->document, issue->strips));
  return issue;
}

namespace {

std::vector<uint8_t> canvas_rgb(const Document& document) {
  const int64_t count = document.canvas_view().pixel_count;
  std::vector<uint8_t> rgb(size_t(count) * 3);
  for (int64_t i = 0; i < count; ++i) {
    const Pixel p = document.canvas[i];
    // Pixel i fills bytes 3i to 3i + 2, so pixel 2 lands in bytes 6, 7 and 8.
    rgb[size_t(i) * 3] = pixel_red(p);
    rgb[size_t(i) * 3 + 1] = pixel_green(p);
    rgb[size_t(i) * 3 + 2] = pixel_blue(p);
  }
  return rgb;
}

}  // namespace

bool encode_canvas_png(const Document& document, std::string* png, std::string* error) {
  const std::vector<uint8_t> rgb = canvas_rgb(document);
  return encode_png_rgb(kCanvasWidth, document.canvas_rows, rgb.data(), png, error);
}

// The new renderer's own library and strips stay unopened and unfilled. The current folder must
// still be the issue's.
std::unique_ptr<IssueRenderer> open_issue_sharing_fonts(const IssueRenderer& first) {
  auto issue = std::make_unique<IssueRenderer>();
  exit_on_failure(issue->articles.open_archive(kPageArchivePath));
  issue->document.init_document(kCanvasWidth, kWhite, issue->articles);
  exit_on_failure(register_library_fonts(issue->document, first.strips));
  return issue;
}

void write_canvas_png(const Document& document, const std::string& path) {
  const std::vector<uint8_t> rgb = canvas_rgb(document);
  std::string error;
  // rfind with position 0 can match only at the start, so this is a prefix test.
  if (!write_png_rgb(path, kCanvasWidth, document.canvas_rows, rgb.data(), &error)) {
    // Errors of the file already name it; those of the encoder do not.
    tool_fail(2, error.rfind("cannot write", 0) == 0 ? error : "cannot write " + path + ": " + error);
  }
}
