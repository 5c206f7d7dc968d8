#include "fuzz/seeds.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "fuzz/page_input.h"
#include "tests/hardening/fixtures.h"
#include "image/jpeg.h"

namespace fuzz {

namespace {

std::vector<std::string> archive_seeds() {
  std::string library = fixture::library();
  fixture::Entries pictures = fixture::pictures();
  pictures.insert(pictures.begin(), {"main.tvr", fixture::tag_tour_page()});
  std::string issue = fixture::archive(pictures);
  return {library.substr(0, 4096), issue, issue.substr(0, issue.size() / 2),
          fixture::archive({{"", "empty name"}, {std::string(19, 'x'), ""}, {"main.tvr", "x"}}),
          fixture::archive({{"dup", "first"}, {"dup", "second"}}),
          std::string("long name over twenty bytes\0\4\0\0\0data", 36)};
}

std::vector<std::string> pcx_seeds(bool indexed) {
  const std::string whole = fixture::pcx_picture(16, 8, 1);
  std::vector<std::string> seeds{whole, fixture::pcx_picture(7, 5, 1), fixture::font_strip(64, 12, 8, 5),
                                 whole.substr(0, whole.size() / 3)};  // cut inside its data
  if (!indexed) {
    seeds.push_back(fixture::pcx_picture(10, 6, 3, true));
    seeds.push_back(fixture::pcx_picture(9, 3, 3));
  }
  return seeds;
}

// Pictures written by the screenshot writer, read back.
std::string jpeg_picture(int width, int height, int quality) {
  std::vector<uint8_t> rows(size_t(width) * height * 3);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i * 13 / 7);
  const char* path = "seed.tmp-jpg";
  if (!write_jpeg(path, quality, rows.data(), width, height).ok()) std::abort();
  std::string bytes;
  if (std::FILE* file = std::fopen(path, "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    std::fclose(file);
  }
  std::filesystem::remove(path);
  return bytes;
}

// Two bytes give the slot's width and height; the rest is the entry.
std::vector<std::string> jpeg_seeds() {
  std::vector<std::string> seeds;
  seeds.push_back(std::string("\x10\x08", 2) + jpeg_picture(16, 8, 80));
  seeds.push_back(std::string("\x05\x09", 2) + jpeg_picture(13, 11, 20));
  seeds.push_back(std::string("\x20\x20", 2) + jpeg_picture(40, 3, 95));
  const std::string cut = jpeg_picture(24, 24, 70);
  seeds.push_back(std::string("\x18\x18", 2) + cut.substr(0, cut.size() / 2));
  // Hostile ones: a header claiming the largest size over a few bytes of data,
  // and a progressive picture of 1,000 scans.
  seeds.push_back(std::string("\x3F\x3F", 2) + fixture::jpeg_claiming(4096, 4096));
  seeds.push_back(std::string("\x01\x01", 2) + fixture::many_scan_jpeg(1024, 1024, 1000));
  return seeds;
}

// The page's "<img>" tags (one a line) placed at the pen, moved far right of the canvas.
std::string off_canvas(std::string page) {
  for (size_t at = page.find(",LEFT>"); at != std::string::npos; at = page.find(",LEFT>", at)) page.replace(at, 6, ",-1>");
  for (size_t at = page.find("<img>"); at != std::string::npos; at = page.find("<img>", at + 21)) {
    page.insert(at, "<pos=2147483647>");
  }
  return page;
}

std::vector<std::string> page_seeds() {
  PageEntries with_pictures{{"main.tvr", fixture::tag_tour_page()}};
  for (const auto& entry : fixture::pictures()) with_pictures.push_back(entry);
  with_pictures[0].second += "<img>16,8,c.jpg,LEFT>\r";
  with_pictures.emplace_back("c.jpg", jpeg_picture(16, 8, 60));
  return {join_page_input(with_pictures), "plain text\rsecond line\r",
          join_page_input({{"main.tvr", "<background>8,8,bg.pcx<>\r<img>-5,8,a.pcx,LEFT>x\r"},
                           {"bg.pcx", fixture::pcx_picture(8, 8, 1)},
                           {"a.pcx", fixture::pcx_picture(16, 8, 1)}}),
          "<-- never closed\r<link=a page name far too long>x\r",
          // Picture bombs, drawn far off the canvas so that each run is spent on
          // the pictures: one small JPEG in 100 slots of the largest size, and
          // small PCX entries each declared at that size, past the page's budget.
          join_page_input({{"main.tvr", off_canvas(fixture::picture_slots_page(100, 4096, 4096, "p.jpg", false))},
                           {"p.jpg", fixture::jpeg_claiming(4096, 4096)}}),
          [] {
            PageEntries entries{{"main.tvr", off_canvas(fixture::picture_slots_page(8, 4096, 4096, "p.pcx", true))}};
            for (int i = 0; i < 8; ++i) entries.emplace_back(fixture::numbered_name("p.pcx", i), fixture::pcx_picture(9, 3, 1));
            return join_page_input(entries);
          }()};
}

}  // namespace

std::vector<std::pair<std::string, std::vector<std::string>>> all_seeds() {
  return {{"fuzz_archive", archive_seeds()},
          {"fuzz_pcx_rgb", pcx_seeds(false)},
          {"fuzz_pcx_indexed", pcx_seeds(true)},
          {"fuzz_jpeg", jpeg_seeds()},
          {"fuzz_page", page_seeds()}};
}

}  // namespace fuzz
