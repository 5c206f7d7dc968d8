// The conventions the reader and the toolkit share: the archives' names and
// the loading picture, the pages an issue is opened on, how far links can nest, the picture on screen, the offset pages
// are rendered at, and how a picture's name chooses its decoder.
#pragma once

#include <cstdint>
#include <string_view>

// An issue's two archives, read in the folder the reader runs in, and the
// loading picture the library holds.
inline constexpr const char* kLibraryArchivePath = "library.dat";
inline constexpr const char* kPageArchivePath = "articles.dat";
inline constexpr const char* kLoadingPicture = "loading.pcx";
inline constexpr int kLoadingImageWidth = 320;
inline constexpr int kLoadingImageHeight = 200;
// The loading picture's top row on the screen; it is centred across.
inline constexpr int kLoadingImageTop = 140;

inline constexpr const char* kMainPage = "main.tvr";  // every issue opens on it
inline constexpr const char* kHelpPage = "help.tvr";  // opened by F1

// Whether an entry is a page: its name ends in ".tvr", in any letter case.
// The reader opens any name a link gives; the tools take these for pages.
constexpr bool is_page_name(std::string_view name) {
  if (name.size() < 4) return false;
  constexpr std::string_view kEnding = ".tvr";
  for (size_t i = 0; i < 4; ++i) {
    const char c = name[name.size() - 4 + i];
    if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != kEnding[i]) return false;
  }
  return true;
}

// Links the reader follows in a row from the main page: its history holds the
// ten pages to come back to.
inline constexpr int kHistoryDepth = 10;

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;

// The column offset every page is rendered at.
inline constexpr float kPageRenderOffset = 2.0f;

enum class PictureKind { none, pcx, jpeg };

// By the last three characters of the name upper-cased (only a to z change):
// PCX or JPG. The dot is not examined ("xpcx" counts as PCX, "photo.jpeg" is
// none), and a name shorter than three characters is none.
constexpr PictureKind picture_kind(std::string_view name) {
  if (name.size() < 3) return PictureKind::none;
  char ending[3] = {};
  for (int i = 0; i < 3; ++i) {
    const char c = name[name.size() - 3 + size_t(i)];
    // The "C" locale's conversion, whatever the process's locale.
    ending[i] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  }
  const std::string_view last(ending, 3);
  if (last == "PCX") return PictureKind::pcx;
  if (last == "JPG") return PictureKind::jpeg;
  return PictureKind::none;
}
