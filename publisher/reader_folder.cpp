/*
 * Fills the site's reader folder in three steps: the built reader's files, the issue's two
 * archives, then a loading picture drawn here. The picture is decoded from the issue's library,
 * laid on a blank screen-sized canvas and encoded as PNG. The first step to fail ends the run, and
 * what was written before it stays in the folder.
 */
#include "publisher/reader_folder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "system/file_io.h"
#include "system/file_names.h"
#include "image/pcx.h"
#include "image/picture.h"
#include "image/png_io.h"
#include "page/conventions.h"
#include "publisher/publish_html.h"

namespace fs = std::filesystem;

namespace {

// Holds the whole file in memory between reading and writing, so an archive needs its full size in
// RAM for the length of the copy.
Status copy_whole(const fs::path& from, const fs::path& to) {
  std::string bytes, problem;
  if (!read_whole_file(utf8_text(from), &bytes, &problem)) {
    return tool_failure("cannot read " + utf8_text(from) + ": " + problem);
  }
  if (!write_file_atomically(utf8_text(to), bytes, Durability::unsynced)) {
    return tool_failure("cannot write " + utf8_text(to) + ": " + std::strerror(errno));
  }
  return {};
}

}  // namespace

// The address is relative, so it works from pages at the site's root. With names that url_path
// leaves as they are, main.tvr and main.html give read/?page=main.tvr&back=main.html.
std::string reader_address(const std::string& page, const std::string& back) {
  return std::string(kReaderFolder) + "/?page=" + url_path(page) + "&back=" + url_path(back);
}

Status publish_reader_folder(const std::string& reader, const std::string& dir, IssueRenderer& issue,
                             const std::string& site) {
  const fs::path out = utf8_path(site) / kReaderFolder;
  std::error_code error;
  fs::create_directories(out, error);
  // The second test covers a path that exists as something other than a folder without an error
  // being set.
  if (error || !fs::is_directory(out)) {
    return tool_failure("cannot make the folder " + utf8_text(out) + ": " +
                        (error ? error.message() : "a file has that name"));
  }
  for (const char* file : kReaderFiles) TAVRO_TRY(copy_whole(utf8_path(reader) / file, out / file));
  for (const char* archive : {kLibraryArchivePath, kPageArchivePath}) {
    TAVRO_TRY(copy_whole(utf8_path(dir.empty() ? "." : dir) / archive, out / archive));
  }
  std::vector<Pixel> loading(size_t(kLoadingImageWidth) * kLoadingImageHeight, Pixel(0));
  TAVRO_TRY(load_pcx_rgb(issue.library, kLoadingPicture, loading.data(), kLoadingImageWidth, kLoadingImageHeight));
  std::vector<Pixel> screen(size_t(kScreenWidth) * kScreenHeight, Pixel(0));
  ImageSlot picture;
  picture.width = kLoadingImageWidth;
  picture.height = kLoadingImageHeight;
  // Borrowed, not copied: loading must stay alive and unresized until the blit is done.
  picture.pixels = loading.data();
  // Centred across the screen, but placed at a fixed row from the top.
  blit_keyed(picture, Canvas{screen.data(), int64_t(screen.size())}, (kScreenWidth - kLoadingImageWidth) / 2,
             kLoadingImageTop);
  std::string png, problem;
  const fs::path loading_path = out / "loading.png";
  if (!encode_png_pixels(kScreenWidth, kScreenHeight, screen.data(), &png, &problem)) {
    return tool_failure("cannot write " + utf8_text(loading_path) + ": " + problem);
  }
  if (!write_file_atomically(utf8_text(loading_path), png, Durability::unsynced)) {
    return tool_failure("cannot write " + utf8_text(loading_path) + ": " + std::strerror(errno));
  }
  return {};
}
