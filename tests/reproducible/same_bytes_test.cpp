// Every output of the toolkit and of the replay is a function of its inputs:
// each is made twice, into fresh folders of other names and, where the command
// takes -j, on one thread and on eight, and the two are compared byte for byte.
// The issues are the sample and a copy of its sources with an Ogg soundtrack
// beside the module and a page of warnings, so the reports say something.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/music/music_fixtures.h"
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

// The regular files under dir, by path relative to it, with their bytes.
Files files_under(const std::string& dir) {
  Files files;
  if (!fs::is_directory(dir)) return files;
  for (const auto& item : fs::recursive_directory_iterator(dir)) {
    if (item.is_regular_file()) files[fs::relative(item.path(), dir).string()] = test::read_file(item.path().string());
  }
  return files;
}

// Where two files' bytes part, as text; empty when they are the same.
std::string difference(const std::string& first, const std::string& second) {
  size_t at = 0;
  while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
  if (at == first.size() && at == second.size()) return "";
  std::ostringstream text;
  text << "differs from byte " << at + 1 << " (" << first.size() << " and " << second.size() << " bytes)";
  return text.str();
}

::testing::AssertionResult same_files(const Files& first, const Files& second) {
  std::string differences;
  for (const auto& [name, bytes] : first) {
    const auto other = second.find(name);
    if (other == second.end()) {
      differences += "\n  " + name + " only in the first";
    } else if (const std::string apart = difference(bytes, other->second); !apart.empty()) {
      differences += "\n  " + name + " " + apart;
    }
  }
  for (const auto& [name, bytes] : second) {
    if (!first.count(name)) differences += "\n  " + name + " only in the second";
  }
  if (differences.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differences;
}

// A command run twice, each time in a fresh folder of its own, with the same
// arguments but for extra ones of each run (another -j): what it printed and
// every file it wrote there, keyed by the path within its folder.
struct Twice {
  test::TempDir first, second;
  test::ProcessResult first_run, second_run;
  Files first_files, second_files;

  Twice(const std::vector<std::string>& args, const std::vector<std::string>& first_extra = {},
        const std::vector<std::string>& second_extra = {}) {
    first_run = run(first, args, first_extra);
    second_run = run(second, args, second_extra);
    first_files = files_under(first.path());
    second_files = files_under(second.path());
  }

  // What it prints names its folder as DIR: that part of a message is the folder's, not the output's.
  static test::ProcessResult run(const test::TempDir& dir, std::vector<std::string> args,
                                 const std::vector<std::string>& extra) {
    args.insert(args.end(), extra.begin(), extra.end());
    test::ProcessResult result = test::run_tool(args, dir.path());
    for (std::string* text : {&result.out, &result.err}) {
      for (size_t at; (at = text->find(dir.path())) != std::string::npos;) text->replace(at, dir.path().size(), "DIR");
    }
    return result;
  }

  // Both runs succeeded alike, wrote `expected` among their files, and the same bytes.
  void expect_same(const std::string& what, const std::vector<std::string>& expected) const {
    EXPECT_EQ(first_run.status, 0) << what << ": " << first_run.err;
    EXPECT_EQ(second_run.status, first_run.status) << what;
    EXPECT_EQ(second_run.out, first_run.out) << what;
    EXPECT_EQ(second_run.err, first_run.err) << what;
    for (const std::string& name : expected) EXPECT_TRUE(first_files.count(name)) << what << ": no " << name;
    EXPECT_TRUE(same_files(first_files, second_files)) << what;
  }
};

const std::vector<std::string> kOneThread{"-j1"}, kEightThreads{"-j8"};

std::vector<std::string> sample_pages() {
  std::vector<std::string> pages;
  std::stringstream list(TAVRO_ISSUE_PAGES);
  for (std::string page; std::getline(list, page, ',');) pages.push_back(page);
  return pages;
}

// The sample's sources with music2.ogg after the module and notes.tvr, reached
// from the main page, holding three warnings; built into SOURCE/build.
struct MusicIssue {
  test::TempDir dir;
  std::string source = dir.file("source");
  std::string built = source + "/build";

  MusicIssue() {
    fs::copy(TAVRO_ISSUE_SOURCE_DIR, source, fs::copy_options::recursive);
    test::write_file(source + "/music/music2.ogg", music_fixture::as_text(music_fixture::tone_ogg(44100, 1.5)));
    test::write_file(source + "/pages/notes.tvr", "Notes\n<col>300,0,0>red <fix>200>x <colr>y\n");
    test::write_file(source + "/pages/main.tvr",
                     test::read_file(source + "/pages/main.tvr") + "<link=notes.tvr>Notes</link>\n");
    const test::ProcessResult built_now = test::run_tool({"build", source, "-j8"});
    if (built_now.status != 0 || built_now.out.find("3 warnings") == std::string::npos ||
        built_now.out.find("\"music.mod\", \"music2.ogg\"") == std::string::npos) {
      ADD_FAILURE() << "the issue with two soundtrack files did not build as meant:\n"
                    << built_now.out << built_now.err;
    }
  }
};

const MusicIssue& music_issue() {
  static const MusicIssue issue;
  return issue;
}

// The built issues: (name for messages, folder of library.dat and articles.dat).
std::vector<std::pair<std::string, std::string>> built_issues() {
  return {{"sample", TAVRO_ISSUE_DIR}, {"with an Ogg", music_issue().built}};
}

TEST(SameBytes, BuildWritesTheSameArchivesAndReportIntoFreshFolders) {
  for (const auto& [what, source] : {std::pair<std::string, std::string>{"sample", TAVRO_ISSUE_SOURCE_DIR},
                                     {"with an Ogg", music_issue().source}}) {
    const Twice build({"build", source, "--out", "out"}, kOneThread, kEightThreads);
    build.expect_same(what, {"out/library.dat", "out/articles.dat"});
  }
}

TEST(SameBytes, CheckWritesTheSameReport) {
  for (const auto& [what, issue] : built_issues()) {
    const Twice check({"check", "--dir", issue}, kOneThread, kEightThreads);
    check.expect_same(what, {});
    EXPECT_NE(check.first_run.out.find("soundtrack: \"music.mod\""), std::string::npos) << what;
  }
}

TEST(SameBytes, PublishWritesTheSameSiteSoundtracksIncluded) {
  for (const auto& [what, issue] : built_issues()) {
    const Twice publish({"publish", "--dir", issue, "--out", "site"}, kOneThread, kEightThreads);
    publish.expect_same(what, {"site/index.html", "site/main.tvr.png", "site/soundtrack.ogg"});
  }
  const Twice publish({"publish", "--dir", music_issue().built, "--out", "site"});
  publish.expect_same("with an Ogg, on every core", {"site/soundtrack.ogg"});
}

TEST(SameBytes, RenderWritesTheSamePictureAndDescriptionOfEveryPage) {
  const std::vector<std::string> pages = sample_pages();
  ASSERT_FALSE(pages.empty());
  for (const std::string& page : pages) {
    // After the main page, which defines the styles the others use.
    std::vector<std::string> args{"render", "main.tvr"};
    if (page != "main.tvr") args.push_back(page);
    args.insert(args.end(), {"--dir", TAVRO_ISSUE_DIR, "-o", "page.png", "--json", "page.json"});
    Twice(args).expect_same(page, {"page.png", "page.json"});
  }
}

TEST(SameBytes, FontstripWritesTheSameStripForEveryKindOfStrip) {
  const std::string sans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
  const std::vector<std::vector<std::string>> strips{
      {sans, "--pixels", "13", "--height", "14", "--baseline", "11"},
      {"/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf", "--pixels", "20", "--height", "25",
       "--solid"},
      {sans, "--pixels", "20", "--height", "22", "--stride", "2100"},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "--pixels", "12", "--height", "12", "--solid",
       "--encoding", "cp437", "--first", "20"},
      {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf", "--pixels", "16", "--height", "19"},
  };
  for (const auto& options : strips) {
    std::vector<std::string> args{"fontstrip"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"--out", "strip.pcx"});
    Twice(args).expect_same(options[0], {"strip.pcx"});
  }
}

// Paletted and true-colour PNGs into PCX, and PCX and JPEG pictures back into PNG.
TEST(SameBytes, PcxAndTopngWriteTheSamePictures) {
  std::vector<std::string> pngs{std::string(TAVRO_ISSUE_SOURCE_DIR) + "/loading.png"}, jpegs;
  for (const auto& item : fs::directory_iterator(std::string(TAVRO_ISSUE_SOURCE_DIR) + "/pictures")) {
    (item.path().extension() == ".png" ? pngs : jpegs).push_back(item.path().string());
  }
  ASSERT_GE(pngs.size(), 2u);
  ASSERT_FALSE(jpegs.empty());
  test::TempDir made;
  for (const std::string& png : pngs) {
    const Twice pcx({"pcx", png, "picture.pcx"});
    pcx.expect_same(png, {"picture.pcx"});
    const std::string picture = made.file(fs::path(png).stem().string() + ".pcx");
    test::write_file(picture, pcx.first_files.count("picture.pcx") ? pcx.first_files.at("picture.pcx") : "");
    Twice({"topng", picture, "picture.png"}).expect_same(picture, {"picture.png"});
  }
  for (const std::string& jpeg : jpegs) Twice({"topng", jpeg, "picture.png"}).expect_same(jpeg, {"picture.png"});
}

// Through main.tvr's links to two articles, scrolled, and to the help page.
constexpr const char* kReplayScript =
    "wait 2\n"
    "shot start\n"
    "click left 60 127\n"
    "wait 3\n"
    "key PageDown\n"
    "wait 25\n"
    "shot reading\n"
    "click right 320 300\n"
    "wait 2\n"
    "click left 40 169\n"
    "wait 3\n"
    "wheel -240\n"
    "wait 20\n"
    "shot fonts\n"
    "key F1\n"
    "wait 2\n"
    "shot help\n"
    "key Escape\n"
    "wait 2\n"
    "key Escape\n"
    "wait 2\n"
    "key Escape\n";

TEST(SameBytes, ReplayWritesTheSameRecordsShotsAndSettings) {
  for (const auto& [what, issue] : built_issues()) {
    test::TempDir out;
    std::vector<Files> runs;
    for (const char* name : {"first", "again"}) {
      const std::string dir = out.file(name);
      fs::create_directories(dir + "/shots");
      for (const char* archive : {"library.dat", "articles.dat"}) {
        fs::copy_file(issue + "/" + archive, dir + "/" + archive);
      }
      test::write_file(dir + "/script.txt", kReplayScript);
      const test::ProcessResult result = test::run_program(
          {TAVRO_READER_PATH, "--replay", "script.txt", "--frames", "frames.jsonl", "--shots", "shots", "."}, dir);
      EXPECT_EQ(result.status, 0) << what << ": " << result.err;
      runs.push_back(files_under(dir));
    }
    const Files& first = runs[0];
    const std::string records = first.count("frames.jsonl") ? first.at("frames.jsonl") : "";
    for (const char* page : {"reading.tvr", "fonts.tvr", "help.tvr"}) {
      EXPECT_NE(records.find(std::string("\"page\":\"") + page + "\""), std::string::npos)
          << what << ": the script never reached " << page;
    }
    for (const char* shot : {"shots/start.png", "shots/reading.png", "shots/fonts.png", "shots/help.png"}) {
      EXPECT_TRUE(first.count(shot)) << what << ": " << shot;
    }
    EXPECT_TRUE(first.count("tavro.set")) << what;
    EXPECT_TRUE(same_files(first, runs[1])) << what;
  }
}

}  // namespace
