// The archives the live preview shows, in a folder of their own beside the
// build's output folder (in the source folder, hidden from its watch, so that
// the output folder deleted leaves them alone): links to the "library.dat" and
// "articles.dat" of a build, replaced only when the reader takes that build
// between frames. The
// next build replaces the files of its output folder whenever it ends, while
// frames run; the reader's archives open these, so a frame never reads a page
// of an issue whose fonts, styles and history it has not taken in.
#pragma once

#include <string>

class ShownIssue {
 public:
  ShownIssue() = default;
  // Removes the folder with what it holds.
  ~ShownIssue();
  ShownIssue(const ShownIssue&) = delete;
  ShownIssue& operator=(const ShownIssue&) = delete;

  // Makes the folder inside `holder` (absolute; the output folder itself when
  // empty) and shows there the archives of `built` (absolute, the build's
  // output folder). False with the reason.
  bool start(const std::string& built, std::string* problem, const std::string& holder = {});
  // The same, showing nothing yet: the output folder holds no clean build.
  bool make(const std::string& built, std::string* problem, const std::string& holder = {});
  // Shows the archives the output folder holds now: a hard link each (a copy
  // where the file system has none) placed beside the shown ones, then renamed
  // over them. False with the reason when they cannot be placed; what is shown
  // then stays as it was.
  bool show(std::string* problem);
  // Where the reader opens the archives, absolute.
  const std::string& folder() const { return folder_; }

 private:
  std::string built_;
  std::string folder_;
};

// The folder's name inside the output folder, before its unique end.
inline constexpr const char* kShownFolderPrefix = ".tavro-shown-";
