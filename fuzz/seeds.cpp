/*
 * Builds in memory the starting inputs of twelve fuzz targets, a list of byte strings for each.
 * all_seeds pairs every target's name with one builder's list, and each builder lays its bytes out
 * the way its target cuts an input: option bytes in front, or a page and its entries joined by
 * join_page_input. Well-formed inputs come mostly from the test fixtures, and damaged ones stand
 * beside them. Two helpers go through the disk, the JPEG writer and the check of a whole issue,
 * and both remove what they wrote. A builder that cannot make its seeds ends the program instead
 * of returning a shorter list.
 */
#include "fuzz/seeds.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/page_input.h"
#include "archive/archive_file.h"
#include "checker/check_issue.h"
#include "image/jpeg.h"
#include "image/png_io.h"
#include "maker/check_record.h"
#include "tests/hardening/fixtures.h"

namespace fuzz {

namespace {

// Collects the file in pieces of up to 4096 bytes, so one of 10000 bytes arrives as 4096, 4096 and
// 1808. A file that cannot be opened ends the program with status 1, so callers need no check of
// their own.
std::string read_file(const std::string& path) {
  std::string bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    std::perror(path.c_str());
    std::exit(1);
  }
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
  std::fclose(file);
  return bytes;
}

std::vector<std::string> archive_seeds() {
  std::string library = fixture::library();
  fixture::Entries pictures = fixture::pictures();
  pictures.insert(pictures.begin(), {"main.tvr", fixture::tag_tour_page()});
  std::string issue = fixture::archive(pictures);
  // substr stops at the end of the string, so a library shorter than 4096 bytes is taken whole.
  // The last seed is an entry written by hand: 27 bytes of name, a NUL, four bytes of size (4, low
  // byte first) and "data", 36 in all. The count has to be given, because a plain literal would
  // end at its first NUL.
  return {library.substr(0, 4096), issue, issue.substr(0, issue.size() / 2),
          fixture::archive({{"", "empty name"}, {std::string(19, 'x'), ""}, {"main.tvr", "x"}}),
          fixture::archive({{"dup", "first"}, {"dup", "second"}}),
          std::string("long name over twenty bytes\0\4\0\0\0data", 36)};
}

std::vector<std::string> pcx_seeds(bool indexed) {
  const std::string whole = fixture::pcx_picture(16, 8, 1);
  std::vector<std::string> seeds{whole, fixture::pcx_picture(7, 5, 1), fixture::font_strip(64, 12, 8, 5),
                                 whole.substr(0, whole.size() / 3)};  // cut inside its data
  // The indexed target gets the four seeds above and no others.
  if (!indexed) {
    seeds.push_back(fixture::pcx_picture(10, 6, 3, true));
    seeds.push_back(fixture::pcx_picture(9, 3, 3));
  }
  return seeds;
}

// Pictures written by the screenshot writer, read back.
std::string jpeg_picture(int width, int height, int quality) {
  // The size_t comes first so that the whole product is worked out in that width. Sample i is i *
  // 13 / 7 cut to a byte: 13 at i = 7, and 0 again at i = 138, where the quotient reaches 256.
  std::vector<uint8_t> rows(size_t(width) * height * 3);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i * 13 / 7);
  // A fixed name in the current folder: each call writes, reads and removes it before the next one
  // starts, so calls must not overlap.
  const char* path = "seed.tmp-jpg";
  if (!write_jpeg(path, quality, rows.data(), width, height).ok()) std::abort();
  const std::string bytes = read_file(path);
  std::filesystem::remove(path);
  return bytes;
}

// Two bytes give the slot's width and height; the rest is the entry. The
// pictures claiming the largest size and holding a thousand scans are rows of
// the hostile tables (tests/hardening/hostile_pictures_test.cpp); here they
// come at the targets' size.
std::vector<std::string> jpeg_seeds() {
  std::vector<std::string> seeds;
  seeds.push_back(std::string("\x10\x08", 2) + jpeg_picture(16, 8, 80));
  // A slot smaller than its picture: of 13 by 11 pixels, 5 columns and 9 rows are copied. The next
  // seed is the mixed case, 40 by 3 in a slot of 32 by 32, where 32 columns and 3 rows are copied
  // and the rows below stay as they were.
  seeds.push_back(std::string("\x05\x09", 2) + jpeg_picture(13, 11, 20));
  seeds.push_back(std::string("\x20\x20", 2) + jpeg_picture(40, 3, 95));
  const std::string cut = jpeg_picture(24, 24, 70);
  seeds.push_back(std::string("\x18\x18", 2) + cut.substr(0, cut.size() / 2));
  seeds.push_back(std::string("\x0C\x0A", 2) + fixture::jpeg_picture(12, 10, false, true));
  seeds.push_back(std::string("\x30\x30", 2) + fixture::jpeg_picture(48, 40, true, true, 30));
  // 64 by 64 is 4096 pixels, exactly kFuzzPicturePixels. The limit refuses only what is above it,
  // so this claim still reaches the decoder; a larger one would be run no further.
  seeds.push_back(std::string("\x3F\x3F", 2) + fixture::jpeg_claiming(64, 64));
  seeds.push_back(std::string("\x01\x01", 2) + fixture::many_scan_jpeg(48, 40, 100));
  return seeds;
}

std::vector<std::string> page_seeds() {
  // "main.tvr" has to stay the first entry: join_page_input writes entry 0 without its name, and
  // split_page_input gives that name to whatever comes first. An entry whose data held the bytes
  // "\n##" would be cut in two there.
  PageEntries with_pictures{{"main.tvr", fixture::tag_tour_page()}};
  for (const auto& entry : fixture::pictures()) with_pictures.push_back(entry);
  with_pictures[0].second += "<img>16,8,c.jpg,LEFT>\r";
  with_pictures.emplace_back("c.jpg", jpeg_picture(16, 8, 60));
  // Picture bombs at the targets' size, drawn far off the canvas so that each
  // run is spent on the pictures: one small JPEG in 100 slots of the largest
  // size, and small PCX entries each declared at that size, past the page's
  // budget. The same at the reader's sizes are rows of the hostile tables.
  const int side = 64;
  // Eight slots of 64 by 64 ask for 32768 pixels, twice the 16384 that the picture part of
  // kFuzzPageBudget holds, while each entry is a picture of only 9 by 3.
  PageEntries distinct{{"main.tvr", fixture::off_canvas(fixture::picture_slots_page(8, side, side, "p.pcx", true))}};
  for (int i = 0; i < 8; ++i) distinct.emplace_back(fixture::numbered_name("p.pcx", i), fixture::pcx_picture(9, 3, 1));
  return {join_page_input(with_pictures), "plain text\rsecond line\r",
          join_page_input({{"main.tvr", "<background>8,8,bg.pcx<>\r<img>-5,8,a.pcx,LEFT>x\r"},
                           {"bg.pcx", fixture::pcx_picture(8, 8, 1)},
                           {"a.pcx", fixture::pcx_picture(16, 8, 1)}}),
          "<-- never closed\r<link=a page name far too long>x\r",
          join_page_input({{"main.tvr", fixture::off_canvas(fixture::picture_slots_page(100, side, side, "p.jpg", false))},
                           {"p.jpg", fixture::jpeg_claiming(side, side)}}),
          join_page_input(distinct),
          // A page taller than the targets' canvas.
          "<font>Large<>" + std::string(31, '\r') + "bottom"};
}

std::vector<std::string> manifest_seeds() {
  // The project's own manifest, read from the source tree, so that folder must be there when the
  // seeds are made. The short ones after it hold slips that are the point of them, such as the key
  // "titel" and the string left open; putting them right would lose the case.
  return {read_file(std::string(TAVRO_SOURCE_DIR) + "/issue/issue.toml"),
          "titel = \"x\"\n",
          "title = \"x\n",
          "[fonts.Dos]\nfont = \"fonts/none.ttf\"\npixels = 12\n",
          "[fonts.Dos]\nfont = \"DejaVu Sans Mono\"\npixels = 12\nheight = 20\n",
          "[fonts.Dos]\nfont = \"DejaVu Sans Mono\"\n",
          "first = [\"gone.tvr\"]\nmusic = \"sound\"\n[fonts.\"Arial Large\"]\nstride = 2048\nbaseline = 30\n"
          "encoding = \"cp437\"\nfirst = 19\nsolid = 1\n[fonts.Nope]\n"};
}

std::vector<std::string> page_source_seeds() {
  // The literal is split before "ber" because a hex escape takes every hex digit that follows:
  // unsplit, \xBC would run on into the b and the e.
  const std::string utf8 = "<font>Arial<>Caf\xC3\xA9, na\xC3\xAFve, \xC3\xBC" "ber, \xC2\xA9 1999\nSecond line\nThird\n";
  std::string crlf;
  // Turns each '\n' into "\r\n" and leaves the other bytes alone, so this seed differs from utf8
  // in its line ends only.
  for (char c : utf8) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // The same words with one byte for each accented letter, and '\r' between lines. Further down
  // come a byte order mark before the UTF-8 text, a line of 300 characters, and one line mixing
  // both encodings, which is not valid UTF-8 as a whole.
  return {"<font>Arial<>Caf\xE9, na\xEFve, \xFC" "ber, \xA9 1999\rSecond line\rThird",
          utf8,
          crlf,
          "\xEF\xBB\xBF" + utf8,
          "<font>Arial<>Caf\xE9, na\xEFve\nSecond line\n\n",
          "Price: 5 \xE2\x82\xAC",
          "one\n\ta\tb",
          "short\n" + std::string(300, 'x'),
          "caf\xC3\xA9 and caf\xE9"};
}

// A PNG written through libpng's simplified interface, in any of its formats.
std::string png_of(int width, int height, png_uint_32 format, const std::vector<uint8_t>& pixels,
                   const std::vector<uint8_t>& colour_map = {}) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = format;
  // Four bytes an entry, so a colour map has to be RGBA; an empty one gives 0 entries and a null
  // map below.
  image.colormap_entries = png_uint_32(colour_map.size() / 4);
  png_alloc_size_t size = 0;
  const void* map = colour_map.empty() ? nullptr : colour_map.data();
  // With no memory to write to, libpng only reports the size needed; the second call fills a
  // string of that size. The row stride of 0 means rows packed without gaps, so pixels must hold
  // width times height times the channels of the format.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, map)) std::abort();
  std::string png(size, '\0');
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), 0, map)) std::abort();
  png.resize(size);
  return png;
}

// Repeatable bytes that wrap at 256: byte 7 is 259 + 1 = 260, stored as 4. The same count gives
// the same seed on every run.
std::vector<uint8_t> pattern(size_t count) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = uint8_t(i * 37 + i / 7);
  return bytes;
}

// The first byte names the file: 0 "p.png", 1 "p.jpg", 2 "p.pcx".
std::vector<std::string> picture_source_seeds() {
  std::vector<uint8_t> rgba = pattern(12 * 7 * 4);
  // i runs over the alpha bytes 3, 7, 11 and so on, whose remainders by 3 are 0, 1, 2 in turn:
  // pixels go transparent, partly transparent (200), opaque, and round again.
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = uint8_t(i % 3 == 0 ? 0 : i % 3 == 1 ? 200 : 255);
  std::vector<uint8_t> colour_map = pattern(16 * 4);
  // Bytes 3 and 7 are the alphas of map entries 0 and 1, making one transparent and one partly so.
  colour_map[3] = 0;
  colour_map[7] = 100;
  std::vector<uint8_t> indices = pattern(9 * 5);
  // The map has 16 entries, so every index must stay below 16.
  for (uint8_t& index : indices) index %= 16;
  // The signature and an IHDR chunk without its checksum, 8 + 4 + 4 + 13 = 29 bytes. It claims
  // 5000 by 5000 pixels (0x1388 each way) and holds no picture data at all.
  std::string png_header("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x13\x88\0\0\x13\x88\x08\x02\0\0\0", 29);
  // The counted form is needed for the zero: a "\0" literal would be read as an empty string and
  // the byte lost.
  return {std::string(1, '\0') + png_of(10, 6, PNG_FORMAT_RGB, pattern(10 * 6 * 3)),
          std::string(1, '\0') + png_of(12, 7, PNG_FORMAT_RGBA, rgba),
          std::string(1, '\0') + png_of(9, 5, PNG_FORMAT_RGBA_COLORMAP, indices, colour_map),
          std::string(1, '\0') + png_of(8, 3, PNG_FORMAT_GRAY, pattern(8 * 3)),
          std::string(1, '\0') + png_header,
          std::string(1, '\0') + "not a png",
          std::string(1, '\1') + fixture::jpeg_picture(20, 10, true, false),
          std::string(1, '\1') + fixture::jpeg_picture(20, 10, false, true),
          std::string(1, '\2') + fixture::pcx_picture(16, 8, 1),
          std::string(1, '\2') + fixture::pcx_picture(10, 6, 3, true)};
}

// Five bytes of options (pixels, height, baseline, stride and flags, first),
// then the font: the fixtures' own, and one that is no font.
std::vector<std::string> font_strip_seeds() {
  const std::string font = fixture::truetype_font();
  // The length 5 is given because several option bytes are zero, and the string would otherwise
  // stop at the first.
  return {std::string("\x0C\x0C\x00\x00\x0C", 5) + font, std::string("\x13\x17\x10\x03\x00", 5) + font,
          std::string("\x3B\x3A\x3B\x05\x2D", 5) + font, std::string("\xFE\x01\x02\x02\x00", 5) + font,
          std::string("\x0C\x0C\x00\x00\x0C", 5) + "not a font at all"};
}

std::vector<std::string> replay_script_seeds() {
  // Some values sit side by side across a round number, 639 and 640 for a move, 999999 and 1000000
  // for a wait; keep both of each pair.
  return {"key PageDown\nkeyup Ctrl\nkey KeypadMinus\nkey Q\nkey 7\nmove 639 479\nclick left 300 70\n"
          "click right 0 0\nwheel -120\nwheel 32767\nactivate 0\nclose\n",
          "# a comment\n\nwait 3\r\nshot first-page.png  # and after it\nwait 1000000\n",
          "wait 999999\nkey F1\n",
          "move 640 10\n",
          "shot .hidden\n",
          "\tclick\tmiddle 1 2\n"};
}

// Entries as fuzz_page cuts them; "@NAME" goes into library.dat.
std::vector<std::string> issue_seeds() {
  PageEntries tour{{"main.tvr", fixture::tag_tour_page() + "<link=help.tvr>help</link>\r"}};
  for (const auto& entry : fixture::pictures()) tour.push_back(entry);
  tour.emplace_back("second.tvr", "<style=warm>back to <link=main.tvr>the start</link>\r</link>stray\r");
  tour.emplace_back("help.tvr", "Help\r<img>10,6,b.pcx,LEFT><img>4,4,gone.jpg,LEFT>");
  tour.emplace_back("unread.tvr", "no link reaches me\n");
  const std::string strip = fixture::font_strip(2048, 12, 110, 7);
  return {join_page_input(tour),
          join_page_input({{"main.tvr", "<img>20,10,p.jpg,LEFT>\r<style=none><font>Nope<>\t\xE9"},
                           {"p.jpg", fixture::jpeg_picture(20, 10, true, false)},
                           {"music.mod", "not a module"}}),
          join_page_input({{"main.tvr", "<link=a.tvr>a</link>"}, {"a.tvr", "<link=main.tvr>back</link>"},
                           {"@fonts.pcx", strip.substr(0, strip.size() / 2)}}),
          "no help page"};
}

// What checks keep: each record a check of an issue of the tests' keeps
// (its pages' findings and traces, a soundtrack's verdict), the table of them
// as the build stores it, and the whole report.
class SeedMemo final : public CheckMemo {
 public:
  // Never has an answer, so no check can be met from an earlier record.
  std::optional<std::string> recall(const std::string&) override { return std::nullopt; }
  void keep(const std::string& key, std::string record) override {
    // Lets keep be called from several threads at once. A key kept twice holds its last record.
    std::lock_guard<std::mutex> lock(mutex_);
    kept[key] = std::move(record);
  }
  // Read without the lock, so only once check_issue has returned. Being sorted by key, it gives
  // the records in the same order whatever order they were kept in.
  std::map<std::string, std::string> kept;

 private:
  std::mutex mutex_;
};

std::vector<std::string> check_record_seeds() {
  // A fixed name shared by every run on the machine, so seeds are made by one run at a time.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tavro-fuzz-seeds-check";
  std::filesystem::create_directories(folder);
  fixture::Entries articles{{"main.tvr", fixture::tag_tour_page() + "<link=help.tvr>help</link>\r"}};
  for (const auto& entry : fixture::pictures()) articles.push_back(entry);
  articles.emplace_back("help.tvr", "<newstyle=warm,Arial,1,2,3><style=cold>Help\r</link>stray\r<link=gone.tvr>x</link>");
  articles.emplace_back("music.mod", "not a module");
  for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"library.dat", fixture::library()},
                                    {"articles.dat", fixture::archive(articles)}}) {
    std::FILE* file = std::fopen((folder / name).string().c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::exit(1);
    // Closed here so that the buffered bytes are in the file before the archives are opened below.
    std::fclose(file);
  }
  ArchiveOnDisk library, pages;
  if (!library.open((folder / "library.dat").string()) || !pages.open((folder / "articles.dat").string())) std::exit(1);
  SeedMemo memo;
  const Result<CheckReport> report = check_issue(folder.string(), library, pages, 2, {}, &memo);
  // Comes before the result is looked at, so a failed check leaves no folder behind either.
  std::filesystem::remove_all(folder);
  // A check that kept nothing counts as a failure too: the target would otherwise get no single
  // records, and nothing would tell.
  if (!report.ok() || memo.kept.empty()) std::exit(1);
  std::vector<std::string> seeds{store_kept_checks(memo.kept), store_report(*report)};
  for (const auto& [key, record] : memo.kept) seeds.push_back(record);
  return seeds;
}

}  // namespace

// The names become folder names and a seed's place in its list becomes its file number, so adding
// a seed at the end of a list leaves the files before it unchanged.
std::vector<std::pair<std::string, std::vector<std::string>>> all_seeds() {
  return {{"fuzz_archive", archive_seeds()},
          {"fuzz_pcx_rgb", pcx_seeds(false)},
          {"fuzz_pcx_indexed", pcx_seeds(true)},
          {"fuzz_jpeg", jpeg_seeds()},
          {"fuzz_page", page_seeds()},
          {"fuzz_manifest", manifest_seeds()},
          {"fuzz_page_source", page_source_seeds()},
          {"fuzz_picture_source", picture_source_seeds()},
          {"fuzz_font_strip", font_strip_seeds()},
          {"fuzz_replay_script", replay_script_seeds()},
          {"fuzz_issue", issue_seeds()},
          {"fuzz_check_record", check_record_seeds()}};
}

}  // namespace fuzz
