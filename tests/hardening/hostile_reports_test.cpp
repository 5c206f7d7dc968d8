// What the toolkit says of sources and issues made to make it say too much:
// a page of nothing but bad characters, an issue of nothing but mistyped tags,
// fifteen pages as tall as a page can be on fifteen threads, a thousand
// modules of ten minutes and more. Each case runs the real tavro-tool on a
// generated folder in a child under an alarm, so a hang fails its case, and
// holds it to its exit status, what it says, a peak memory and a report that
// grows with the input only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;

#ifdef __SANITIZE_ADDRESS__
constexpr bool kSanitizer = true;
#else
constexpr bool kSanitizer = false;
#endif

// The sanitizer's shadow memory and its quarantine of freed blocks (256 MB)
// come on top of what the program itself takes.
long peak_bound_kib(long mib) { return (kSanitizer ? 2 * mib + 320 : mib) * 1024; }

// A case that has not ended by then hangs: far above what each takes.
constexpr unsigned kAlarmSeconds = 400;

// tavro-tool in a child that SIGALRM ends (the alarm outlives the exec), in `dir`.
test::ProcessResult run_tool_bounded(const std::vector<std::string>& args, const std::string& dir) {
  return test::run_in_child([&] {
    alarm(kAlarmSeconds);
    if (chdir(dir.c_str()) != 0) return 126;
    std::vector<std::string> argv{TAVRO_TOOL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    execv(pointers[0], pointers.data());
    return 127;
  });
}

std::string sample_library() { return test::read_file(std::string(TAVRO_ISSUE_DIR) + "/library.dat"); }

// An issue in `dir`: the sample's library and these pages.
void write_issue(const std::string& dir, const std::vector<std::pair<std::string, std::string>>& entries) {
  test::write_file(dir + "/library.dat", sample_library());
  test::write_file(dir + "/articles.dat", test::make_archive(entries));
}

// "… and N more like this", as a report writes it after the last finding of a kind it shows.
std::string more_like_this(int64_t more) { return "\n\u2026 and " + std::to_string(more) + " more like this\n"; }

// 16 MiB of source in lines of 99 omegas, a character Latin-1 has no byte for
// (nor a look-alike to suggest): one error each.
constexpr int kOmegasALine = 99;
constexpr int64_t kSourceBytes = int64_t(16) << 20;
constexpr int64_t kOmegaLines = kSourceBytes / (2 * kOmegasALine + 1);
constexpr int64_t kOmegas = kOmegaLines * kOmegasALine;

void omega_page(const std::string& dir) {
  const test::ProcessResult made = test::run_tool({"new", dir + "/src"});
  ASSERT_EQ(made.status, 0) << made.err;
  std::string line;
  for (int k = 0; k < kOmegasALine; ++k) line += "\u03A9";
  line += "\n";
  std::string page;
  page.reserve(size_t(kSourceBytes));
  for (int64_t k = 0; k < kOmegaLines; ++k) page += line;
  test::write_file(dir + "/src/pages/bad.tvr", page);
}

// A chain of pages, each linking to the next, every one 80 lines of 99
// "<x>", a tag the reader does not know: 67 MB of articles.dat, one warning
// for every three bytes.
constexpr int kTagLines = 80;
constexpr int kTagsALine = 99;
constexpr int64_t kTagArticlesBytes = 67'000'000;

int64_t tag_pages() { return kTagArticlesBytes / ((3 * kTagsALine + 1) * kTagLines); }

void unknown_tags(const std::string& dir) {
  std::string line;
  for (int k = 0; k < kTagsALine; ++k) line += "<x>";
  line += "\r";
  std::string tags;
  for (int k = 0; k < kTagLines; ++k) tags += line;
  std::vector<std::pair<std::string, std::string>> entries;
  const int64_t pages = tag_pages();
  for (int64_t k = 0; k < pages; ++k) {
    const std::string next = "p" + std::to_string(k + 1) + ".tvr";
    entries.push_back({k == 0 ? "main.tvr" : "p" + std::to_string(k) + ".tvr",
                       (k + 1 < pages ? "<link=" + next + ">next</link>\r" : std::string("\r")) + tags});
  }
  entries.push_back({"help.tvr", "Help\r"});
  write_issue(dir, entries);
}

// Fifteen pages of 7,990 lines in the Large font, 25 rows each: 511 MB of
// canvas a page, as tall as a page gets.
constexpr int kTallPages = 15;
constexpr int kTallLines = 7990;

void tall_pages(const std::string& dir) {
  std::string links;
  for (int k = 1; k < kTallPages; ++k) links += "<link=p" + std::to_string(k) + ".tvr>more</link>\r";
  std::string rest;
  for (int k = 0; k < kTallLines - kTallPages; ++k) rest += "abcd\r";
  std::vector<std::pair<std::string, std::string>> entries{
      {"main.tvr", "<font>Large<>Tall pages\r" + links + rest}, {"help.tvr", "Help\r"}};
  for (int k = 1; k < kTallPages; ++k) {
    entries.push_back({"p" + std::to_string(k) + ".tvr", "<font>Large<>Page " + std::to_string(k) + "\r" + links + rest});
  }
  write_issue(dir, entries);
}

// A ProTracker module of `orders` plays of one pattern whose first row sets 31
// ticks a row at 32 beats a minute (2.42 s a row, 155 s a play) and starts a
// looped square wave.
std::string long_module(int orders) {
  std::string module(20, '\0');
  module.replace(0, 4, "long");
  auto be16 = [&](int value) {
    module += char(value >> 8);
    module += char(value & 0xFF);
  };
  const int words = 32;  // the sample's length in 16-bit words
  module += std::string("wave") + std::string(18, '\0');
  be16(words);
  module += '\0';
  module += char(48);  // volume
  be16(0);             // the loop: all of it
  be16(words);
  for (int k = 1; k < 31; ++k) {
    module += std::string(22, '\0');
    be16(0);
    module += std::string(2, '\0');
    be16(0);
    be16(1);
  }
  module += char(orders);
  module += char(127);
  module += std::string(128, '\0');  // every play is of pattern 0
  module += "M.K.";
  std::string pattern(1024, '\0');
  const int period = 428;
  pattern[0] = char(period >> 8);  // sample 1's high nibble is 0
  pattern[1] = char(period & 0xFF);
  pattern[2] = char(0x10 | 0x0F);  // sample 1, set speed
  pattern[3] = char(31);
  pattern[6] = char(0x0F);  // set tempo, on the next channel
  pattern[7] = char(32);
  module += pattern;
  for (int k = 0; k < 2 * words; ++k) module += char(k % 16 < 8 ? 60 : -60);
  return module;
}

// A thousand pages in a chain and a thousand modules of 15 minutes each.
constexpr int kSoundPages = 1000;
constexpr int kModules = 1000;

std::string module_name(int k) {
  char name[16];
  std::snprintf(name, sizeof name, "music%04d.mod", k);
  return name;
}

void thousand_modules(const std::string& dir) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (int k = 0; k < kSoundPages; ++k) {
    const std::string next = k + 1 < kSoundPages ? "<link=p" + std::to_string(k + 1) + ".tvr>next</link>\r" : "";
    entries.push_back({k == 0 ? "main.tvr" : "p" + std::to_string(k) + ".tvr", "Page " + std::to_string(k) + "\r" + next});
  }
  entries.push_back({"help.tvr", "Help\r"});
  const std::string module = long_module(6);
  for (int k = 1; k <= kModules; ++k) entries.push_back({module_name(k), module});
  write_issue(dir, entries);
}

// The frames an Ogg Vorbis file holds: the granule position of its last page.
int64_t ogg_frames(const std::string& ogg) {
  const size_t last = ogg.rfind("OggS");
  if (last == std::string::npos || last + 14 > ogg.size()) return -1;
  int64_t frames = 0;
  for (int k = 7; k >= 0; --k) frames = frames << 8 | int64_t(uint8_t(ogg[last + 6 + size_t(k)]));
  return frames;
}

// Every file under the folder, by its path within it, with its bytes.
std::vector<std::pair<std::string, std::string>> files_of(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    if (item.is_regular_file()) files.push_back({fs::relative(item.path(), folder).string(), test::read_file(item.path())});
  }
  std::sort(files.begin(), files.end());
  return files;
}

struct Row {
  const char* rule;
  std::function<void(const std::string& dir)> make;
  std::vector<std::string> args;
  int status;
  std::vector<std::string> says;  // parts of standard output and error together
  long peak_mib;
  size_t out_bytes_at_most;  // of standard output and error together
  // What else the row holds to, given the folder and what the run said.
  std::function<void(const Row& row, const std::string& dir, const test::ProcessResult& result)> also{};
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.rule; }

// The same command with -j 1 writes the same: the report, or the site.
void same_with_one_thread(const Row& row, const std::string& dir, const test::ProcessResult& result) {
  std::vector<std::string> args = row.args;
  const bool publish = args[0] == "publish";
  for (std::string& arg : args) {
    if (arg == "15") arg = "1";
    if (publish && arg == "site") arg = "site1";
  }
  const test::ProcessResult one = run_tool_bounded(args, dir);
  ASSERT_EQ(one.status, row.status) << one.err;
  if (publish) {
    EXPECT_TRUE(files_of(dir + "/site1") == files_of(dir + "/site")) << "the site with -j 1";
  } else {
    EXPECT_EQ(one.out, result.out) << "the report with -j 1";
  }
}

std::vector<Row> rows() {
  // Each tag, each line's wrap, and the link that is the 11th in a row.
  const int64_t tag_warnings = tag_pages() * kTagLines * (kTagsALine + 1) + 1;
  return {
      {"BuildOfA16MiBPageOfCharactersWithoutALatin1Byte", omega_page, {"build", "src"}, 1,
       {"src/pages/bad.tvr:1:20: error: character \"\u03A9\" (U+03A9) has no Latin-1 byte; pages hold Latin-1 "
        "letters only" +
            more_like_this(kOmegas - 20),
        std::to_string(kOmegas) + " errors, 0 warnings in 4 pages\n"},
       256, 8 << 10},
      {"CheckOf67MBOfUnknownTags", unknown_tags, {"check"}, 0,
       {"main.tvr:2:58: warning: \"<x>\" is no known tag and is drawn as text" +
            more_like_this(kTagsALine * kTagLines - 20),
        "0 errors, " + std::to_string(tag_warnings) + " warnings in " + std::to_string(tag_pages() + 1) + " pages\n"},
       512, 256 << 10},
      {"CheckOfFifteenTallestPagesOnFifteenThreads", tall_pages, {"check", "-j", "15"}, 0,
       {"0 errors, 0 warnings in 16 pages\n"}, 2048, 1 << 10, same_with_one_thread},
      {"PublishOfFifteenTallestPagesOnFifteenThreads", tall_pages, {"publish", "--out", "site", "-j", "15"}, 0,
       {"published 16 pages to "}, 2048, 1 << 10, same_with_one_thread},
      {"PublishOfAThousandModulesOfAQuarterHour", thousand_modules, {"publish", "--out", "site"}, 0,
       {"tavro-tool: warning: music0001.mod plays longer than 10 minutes; the site's copy ends there\n",
        "tavro-tool: warning: music0006.mod plays longer than 10 minutes; the site's copy ends there\n"
        "tavro-tool: warning: the site's soundtrack plays 60 minutes at most: music0007.mod, music0008.mod",
        "music0026.mod and 974 more are left out\n", "published 1001 pages to "},
       256, 4 << 10,
       [](const Row&, const std::string& dir, const test::ProcessResult&) {
         // One file of the first hour, and one control a page.
         EXPECT_EQ(ogg_frames(test::read_file(dir + "/site/soundtrack.ogg")), int64_t(60) * 60 * 48000);
         size_t html = 0, oggs = 0;
         for (const auto& item : fs::directory_iterator(dir + "/site")) {
           const std::string name = item.path().filename().string();
           oggs += name.size() > 4 && name.compare(name.size() - 4, 4, ".ogg") == 0 ? 1 : 0;
           if (name.size() < 5 || name.compare(name.size() - 5, 5, ".html") != 0) continue;
           const std::string page = test::read_file(item.path());
           html += page.size();
           EXPECT_EQ(page.find("<audio"), page.rfind("<audio")) << name;
           EXPECT_NE(page.find("<audio class=\"sound\" controls loop preload=\"none\" src=\"soundtrack.ogg\""), std::string::npos)
               << name;
         }
         EXPECT_EQ(oggs, 1u);
         EXPECT_LT(html, size_t(kSoundPages + 2) * 4096) << "the pages' HTML grows with the pages only";
       }},
  };
}

class HostileReports : public ::testing::TestWithParam<Row> {};

TEST_P(HostileReports, SayWhatTheyMeetWithinTheirBounds) {
  const Row& row = GetParam();
  test::TempDir dir;
  row.make(dir.path());
  if (HasFatalFailure()) return;
  const test::ProcessResult result = run_tool_bounded(row.args, dir.path());
  const std::string said = result.out + result.err;
  EXPECT_EQ(result.status, row.status) << said.substr(0, 4000);
  for (const std::string& part : row.says) {
    EXPECT_NE(said.find(part), std::string::npos) << part << "\n" << said.substr(0, 4000);
  }
  EXPECT_LE(said.size(), row.out_bytes_at_most) << "the report grows with what it meets";
  EXPECT_LE(result.peak_kib, peak_bound_kib(row.peak_mib));
  if (row.also) row.also(row, dir.path(), result);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileReports, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& param) { return std::string(param.param.rule); });

}  // namespace
