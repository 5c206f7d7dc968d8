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

  // Everything up to the top viewer level, in its fixed order: the archives, the
  // settings, the LoadingImage and ScreenBuffer, the loading picture shown before
  // any window exists, the display, the font strips, the Document with its fonts,
  // and the first volume call; then the soundtrack, and the live preview's
  // call between the frames. `instance` is handed to the window class; the
  // options give the windowed picture's scale.
  void start(InstanceHandle instance, const ReaderOptions& options = ReaderOptions{});

  // Shutdown, in order: the preview (a build that runs is let end), the
  // ScreenBuffer, the font strips, the soundtrack, the settings written with
  // the current volume, the LoadingImage.
  void end();

  // start, the top viewer level on "main.tvr", end. Returns the exit status, 0.
  int run(InstanceHandle instance, const ReaderOptions& options = ReaderOptions{});

  // The soundtrack stopped, and started again from its beginning.
  void stop_soundtrack();
  void start_soundtrack();

 private:
  void stop_threads();

  std::vector<Pixel> loading_image_;
  std::vector<Pixel> screen_buffer_;
  LibraryFontStrips font_strips_;
  std::string archive_folder_;  // "" for the current folder
  std::unique_ptr<Soundtrack> soundtrack_;
  std::unique_ptr<IssueWatch> preview_;
};

// A program of its own: made, run and ended. Returns the exit status, 0.
int run_reader(InstanceHandle instance, const ReaderOptions& options = ReaderOptions{});
