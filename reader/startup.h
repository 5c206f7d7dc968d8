// Start-up and shutdown of the reader, and the program-wide objects they make.
//
// The reader runs in the issue's folder (reader/issue_folder.h): "library.dat",
// "articles.dat" and "tavro.set" are read there, and screenshots are written
// there; under the live preview the archives are read from the folder it shows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "page/conventions.h"
#include "page/document.h"
#include "page/library_fonts.h"
#include "platform/platform.h"
#include "reader/command_line.h"
#include "reader/error_page.h"

inline constexpr const char* kSettingsPath = "tavro.set";
inline constexpr const char* kWindowClassName = "brindlemoor";
inline constexpr Pixel kDefaultTextColour = kWhite;

// Program-wide objects every part of the reader reaches by name, set up by
// ReaderProgram::start.
extern ResourceArchive library_archive;
extern ResourceArchive page_archive;
extern Document document;

class Soundtrack;
struct ViewerLevel;

// How end() leaves what the end of the process closes anyway.
enum class Ending {
  whole,  // everything stopped and freed (a test, a benchmark, a replay)
  // The process ends right after: the windows hidden first, the music faded
  // out within one buffer and its device left for the process's end to close.
  process_ends,
};

// What watches the issue while it is read (the live preview,
// reader/live_preview.h): where the archives are opened, and its call between
// two frames. An interface, so that a reader without the toolkit's build (the
// browser's) links none of it.
class IssueWatch {
 public:
  virtual ~IssueWatch() = default;
  // Absolute; "" for the current folder.
  virtual const std::string& archive_folder() const = 0;
  // Never waits for a build.
  virtual void between_frames(ViewerLevel& level) = 0;
};

// The owner of the reader's program-wide objects that live from start-up to
// shutdown: the LoadingImage and the ScreenBuffer (reader/loading.h), the font
// strips the fonts draw from, the soundtrack with its thread, and the live
// preview with its watch and build thread. main makes one; a test or a
// benchmark makes its own. Ended explicitly by end(); destroyed unended, it
// still stops the threads and frees what it holds, and writes nothing.
class ReaderProgram {
 public:
  ReaderProgram();
  ~ReaderProgram();
  ReaderProgram(const ReaderProgram&) = delete;
  ReaderProgram& operator=(const ReaderProgram&) = delete;

  // Before start: the live preview, whose folder the archives are opened in
  // and which runs between the frames from then on.
  void watch(std::unique_ptr<IssueWatch> preview);

  // Before start, for an issue's sources whose first build has errors: the
  // reader opens on the page listing them (reader/error_page.h), `watched`
  // when the live preview builds them again, and opens the issue once the
  // preview takes a clean build.
  void open_on_errors(BuildErrors errors, bool watched);

  // Everything up to the top viewer level, in its fixed order: the archives, the
  // settings, the LoadingImage and ScreenBuffer, the loading picture shown before
  // any window exists, the display, the font strips, the Document with its fonts,
  // and the first volume call; then the soundtrack, and the live preview's
  // call between the frames. `instance` is handed to the window class; the
  // options give the windowed picture's scale. Opening on errors, the steps
  // that read the issue (the archives, the loading picture, the fonts and the
  // soundtrack) wait for its first clean build.
  void start(InstanceHandle instance, const ReaderOptions& options = ReaderOptions{});

  // The viewer's levels from the top one on "main.tvr", or from the page of
  // errors while no build has been shown, begun again each time the live
  // preview asks (kExitRestart), until the reader ends.
  void view();

  // Shutdown, in order: the preview (a build that runs is let end), the
  // ScreenBuffer, the font strips, the soundtrack, the settings written with
  // the current volume, the LoadingImage.
  void end(Ending ending = Ending::whole);

  // start, view, end. Returns the exit status: 0, or 1 when the issue never
  // opened (its sources never built).
  int run(InstanceHandle instance, const ReaderOptions& options = ReaderOptions{}, Ending ending = Ending::whole);

  // The soundtrack stopped, and started again from its beginning.
  void stop_soundtrack();
  void start_soundtrack();

 private:
  void stop_threads();
  // The steps of start that read the issue.
  void open_archives();
  void show_loading_picture();
  void open_fonts();
  void open_issue();

  std::vector<Pixel> loading_image_;
  std::vector<Pixel> screen_buffer_;
  LibraryFontStrips font_strips_;
  std::string archive_folder_;  // "" for the current folder
  std::unique_ptr<Soundtrack> soundtrack_;
  std::unique_ptr<IssueWatch> preview_;
  bool issue_open_ = false;
  BuildErrors errors_;  // the page of errors shown until then
  bool errors_watched_ = false;
};

// A program of its own: made, run and ended. Returns the exit status, 0.
int run_reader(InstanceHandle instance, const ReaderOptions& options = ReaderOptions{});
