// The source folders the live preview's benchmarks save into, made once for
// every run and removed when the program ends: a generated one of 2,000 pages
// (`tavro-tool new`'s fonts and pictures, pages of about two screens with a
// picture each, linked from the main page through 40 section pages) and a
// copy of the sample issue's sources. A save gives a page's first fill tag
// another shade, as editors save: a new file renamed over the old one.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/canvas.h"
#include "bench/tool_run.h"
#include "system/file_io.h"

namespace bench {

inline constexpr int kPreviewSections = 40;
// One fewer in the last section: with the sections and the main page, 2,000 pages.
inline constexpr int kPreviewPagesPerSection = 49;

// Pieces joined by appending, which GCC 12's -Wrestrict does not misread as
// "literal" + std::string does.
inline std::string join(std::initializer_list<std::string> pieces) {
  std::string text;
  for (const std::string& piece : pieces) text += piece;
  return text;
}

inline std::string fill_tag(int shade) { return join({"<bcol>16,24,", std::to_string(shade), ">"}); }
// The fill a page shows after a save with that shade.
inline Pixel saved_fill(int shade) { return make_pixel(16, 24, uint8_t(shade)); }

// A page source of about two screens of text in a few styles, with the new issue's picture.
inline std::string text_page(int number, const std::vector<std::string>& links, int shade = 44) {
  const std::string style = join({"head", std::to_string(number % 7)});
  std::string page = join({fill_tag(shade), "<newstyle=", style, ",Arial Large,240,200,90><style=", style,
                           "><center>Page ", std::to_string(number), "\n<img>320,160,picture.pcx,RIGHT>\n",
                           "<font>Arial<><left>\n"});
  // The links first, so the pointer rests on one at the top of the screen.
  for (const std::string& link : links) page += join({"<link=", link, ">", link, "</link>\n"});
  for (int line = 0; line < 60; ++line) {
    page += join({"Line ", std::to_string(line), " of page ", std::to_string(number),
                  ": <col>200,220,255>the quick brown fox<col>255,255,255> jumps over the lazy dog, again.\n"});
  }
  return page;
}

inline void write_text(const std::string& path, const std::string& text) {
  if (!write_file_atomically(path, text)) std::abort();
}

// `tavro-tool new`'s folder with its pages replaced by 2,000 of ours.
inline std::string make_generated(const std::string& folder) {
  const std::string source = join({folder, "/generated"});
  if (run_tool({"new", source}) < 0) std::abort();
  const std::string pages = join({source, "/pages"});
  std::filesystem::remove(join({pages, "/article.tvr"}));
  std::vector<std::string> sections;
  for (int s = 0; s < kPreviewSections; ++s) sections.push_back(join({"s", std::to_string(s), ".tvr"}));
  std::vector<std::string> main_links = sections;
  main_links.insert(main_links.begin(), "help.tvr");
  write_text(join({pages, "/main.tvr"}), text_page(0, main_links));
  int number = 1;
  for (int s = 0; s < kPreviewSections; ++s) {
    std::vector<std::string> section;
    for (int p = 0; p < kPreviewPagesPerSection - (s == kPreviewSections - 1 ? 1 : 0); ++p) {
      section.push_back(join({"s", std::to_string(s), "p", std::to_string(p), ".tvr"}));
    }
    write_text(join({pages, "/", sections[size_t(s)]}), text_page(number++, section));
    for (const std::string& page : section) write_text(join({pages, "/", page}), text_page(number++, {"main.tvr"}));
  }
  return source;
}

inline std::string make_sample_copy(const std::string& folder) {
  const std::string source = join({folder, "/sample"});
  std::filesystem::copy(TAVRO_ISSUE_SOURCE_DIR, source, std::filesystem::copy_options::recursive);
  std::filesystem::remove_all(join({source, "/build"}));
  return source;
}

struct PreviewFolders {
  std::string root;
  std::string generated, sample;
  PreviewFolders() {
    root = "/tmp/tavro-preview-bench-XXXXXX";
    if (mkdtemp(root.data()) == nullptr) std::abort();
    generated = make_generated(root);
    sample = make_sample_copy(root);
  }
  ~PreviewFolders() { std::filesystem::remove_all(root); }
};
inline const PreviewFolders& preview_folders() {
  static const PreviewFolders made;
  return made;
}

// The page's first fill tag given another shade, saved as editors save.
inline void save_with_shade(const std::string& path, int shade) {
  std::string text, problem;
  if (!read_whole_file(path, &text, &problem)) std::abort();
  const size_t at = text.find("<bcol>");
  const size_t end = at == std::string::npos ? at : text.find('>', at + 6);
  if (at == std::string::npos || end == std::string::npos) std::abort();
  text.replace(at, end + 1 - at, fill_tag(shade));
  const std::string saving = path + ".saving";
  write_text(saving, text);
  if (std::rename(saving.c_str(), path.c_str()) != 0) std::abort();
}

}  // namespace bench
