// tavro-tool new and build as an editor uses them: a new issue builds, checks
// clean and renders; each mistake in the sources gives its finding at its
// place; pages in any of the encodings and line ends editors save make the same
// archive; a failed build leaves the archives as they were and a build with
// nothing changed writes nothing.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/music/music_fixtures.h"
#include "tests/support/png_file.h"
#include "tests/support/support.h"

namespace {

// A new issue in DIR/issue, as `tavro-tool new` makes it.
std::string new_issue(const test::TempDir& dir) {
  const std::string issue = dir.file("issue");
  const test::ProcessResult made = test::run_tool({"new", issue, "--title", "Tests"});
  EXPECT_EQ(made.status, 0) << made.err;
  return issue;
}

// Run in the issue's folder, so findings name its files as "pages/main.tvr".
test::ProcessResult build(const std::string& issue) { return test::run_tool({"build", "-j", "2"}, issue); }

struct FileState {
  std::string bytes;
  ino_t inode = 0;
  timespec modified{};
  bool operator==(const FileState& other) const {
    return bytes == other.bytes && inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec;
  }
};

FileState state_of(const std::string& path) {
  FileState state;
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  state.bytes = test::read_file(path);
  state.inode = info.st_ino;
  state.modified = info.st_mtim;
  return state;
}

TEST(NewIssue, BuildsChecksCleanAndRenders) {
  test::TempDir dir;
  const std::string issue = new_issue(dir);
  const test::ProcessResult built = build(issue);
  EXPECT_EQ(built.status, 0) << built.out << built.err;
  EXPECT_EQ(built.out, "0 errors, 0 warnings in 3 pages\n");
  EXPECT_EQ(built.err, "");  // no progress lines when standard error is no terminal
  const test::ProcessResult checked = test::run_tool({"check", "--dir", issue + "/build"});
  EXPECT_EQ(checked.status, 0);
  EXPECT_EQ(checked.out, "0 errors, 0 warnings in 3 pages\n");
  for (const char* page : {"article.tvr", "help.tvr"}) {
    const test::ProcessResult rendered = test::run_tool(
        {"render", "main.tvr", page, "--dir", issue + "/build", "-o", dir.file(std::string(page) + ".png")});
    EXPECT_EQ(rendered.status, 0) << rendered.err;
    EXPECT_EQ(rendered.err, "") << page;
  }
}

// The commands that read an issue's archives, given its source folder, name the
// build to run first; once it has run, the folder they read is the build's.
TEST(NewIssue, CommandsThatReadArchivesSayWhatToRunInASourceFolder) {
  test::TempDir dir;
  const std::string issue = new_issue(dir);
  const std::vector<std::vector<std::string>> commands = {
      {"check"}, {"publish", "--out", dir.file("site")}, {"render", "main.tvr"}};
  for (const std::vector<std::string>& command : commands) {
    const test::ProcessResult here = test::run_tool(command, issue);
    EXPECT_EQ(here.status, 2) << command[0];
    EXPECT_EQ(here.err, "tavro-tool: this folder holds an issue's sources (issue.toml) and no archives: run "
                        "'tavro-tool build', then 'tavro-tool " + command[0] + " --dir build'\n");
    std::vector<std::string> given = command;
    given.insert(given.end(), {"--dir", issue});
    const test::ProcessResult there = test::run_tool(given);
    EXPECT_EQ(there.status, 2) << command[0];
    EXPECT_NE(there.err.find("run 'tavro-tool build " + issue + "', then 'tavro-tool " + command[0] + " --dir " +
                             issue + "/build'"),
              std::string::npos)
        << there.err;
  }
  ASSERT_EQ(build(issue).status, 0);
  EXPECT_EQ(test::run_tool({"check", "--dir", issue + "/build"}).status, 0);
}

TEST(Build, TheSoundtrackGoesInAfterThePicturesInNameOrderAndTheReportNamesIt) {
  test::TempDir dir;
  const std::string issue = new_issue(dir);
  std::filesystem::create_directories(issue + "/music");
  test::write_file(issue + "/music/music2.ogg", music_fixture::as_text(music_fixture::tone_ogg(44100, 0.2)));
  test::write_file(issue + "/music/music.mod", music_fixture::as_text(music_fixture::sample_module()));
  const test::ProcessResult built = build(issue);
  EXPECT_EQ(built.status, 0) << built.out << built.err;
  const std::string report = "soundtrack: \"music.mod\", \"music2.ogg\"\n0 errors, 0 warnings in 3 pages\n";
  EXPECT_EQ(built.out, report);
  EXPECT_EQ(test::run_tool({"check", "--dir", issue + "/build"}).out, report);
  const std::string listed = test::run_tool({"list", issue + "/build/articles.dat"}).out;
  const size_t mod = listed.find("music.mod\t"), ogg = listed.find("music2.ogg\t");
  ASSERT_NE(ogg, std::string::npos) << listed;
  EXPECT_LT(mod, ogg);
  EXPECT_EQ(listed.find('\n', ogg), listed.size() - 1) << "the soundtrack comes last: " << listed;
  // The same report again from the cache.
  EXPECT_EQ(build(issue).out, report);
}

TEST(NewIssue, RefusesAFolderThatIsNotEmpty) {
  test::TempDir dir;
  test::write_file(dir.file("notes.txt"), "mine");
  const test::ProcessResult result = test::run_tool({"new", dir.path()});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("is not an empty folder"), std::string::npos) << result.err;
  EXPECT_EQ(test::run_program({"/bin/ls", "-A", dir.path()}).out, "notes.txt\n");
}

// A PNG whose header declares width x height, with no picture data after it.
std::string png_header(uint32_t width, uint32_t height) {
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (uint32_t value : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) png += char((value >> shift) & 0xFF);
  }
  return png + std::string("\x08\x02\0\0\0", 5);
}

// Each mistake made in a new issue, and the finding it gives (the start of one
// line of the report); errors end the build with status 1.
TEST(Build, EachMistakeInTheSourcesGivesItsFinding) {
  const struct {
    const char* name;
    std::string file;      // relative to the issue's folder
    std::string contents;  // written over or beside what `new` made
    std::string finding;   // for a font table of the case's, "{N}" stands for the table's line N in the file
  } cases[] = {
      {"no Latin-1 byte", "pages/extra.tvr", "Price: 5 \xE2\x82\xAC",
       "pages/extra.tvr:1:10: error: character \"\xE2\x82\xAC\" (U+20AC) has no Latin-1 byte; pages hold Latin-1 "
       "letters only; write \"EUR\" in its place"},
      {"no Latin-1 byte nor look-alike", "pages/extra.tvr", "Arrow \xE2\x86\x92",
       "pages/extra.tvr:1:7: error: character \"\xE2\x86\x92\" (U+2192) has no Latin-1 byte; pages hold Latin-1 "
       "letters only"},
      // Not UTF-8: Windows-1252, whose quotes and dashes have no Latin-1 byte.
      {"Windows-1252 quote", "pages/extra.tvr", "He said \x93yes\x94",
       "pages/extra.tvr:1:9: error: character \"\xE2\x80\x9C\" (U+201C) has no Latin-1 byte; pages hold Latin-1 "
       "letters only; write \"\\\"\" in its place"},
      {"Windows-1252 dash", "pages/extra.tvr", "caf\xE9 \x96 bar",
       "pages/extra.tvr:1:6: error: character \"\xE2\x80\x93\" (U+2013) has no Latin-1 byte; pages hold Latin-1 "
       "letters only; write \"-\" in its place"},
      {"tab", "pages/extra.tvr", "one\n\ta\tb",
       "pages/extra.tvr:2:1: error: tab: the reader's fonts have no tab; place text at a column with <pos=N>"},
      {"long line", "pages/extra.tvr", "short\n" + std::string(300, 'x'),
       "pages/extra.tvr:2:300: error: line of 300 bytes or more: the reader keeps its first 299; split it in two"},
      {"mixed encodings", "pages/extra.tvr", "caf\xC3\xA9 and caf\xE9",
       "pages/extra.tvr:1:13: error: byte 0xE9 is not UTF-8, though the page holds UTF-8 elsewhere"},
      {"long name", "pages/twenty_bytes_long.tvr", "x",
       "pages/twenty_bytes_long.tvr:0:0: error: the entry name \"twenty_bytes_long.tvr\" is 21 bytes; the reader's "
       "names are at most 19"},
      {"two sources of an entry", "pictures/tile.pcx", "",
       "pictures/tile.png:0:0: error: gives the entry \"tile.pcx\", as pictures/tile.pcx does"},
      {"unreadable picture", "pictures/broken.png", "not a png",
       "pictures/broken.png:0:0: error: is not a PNG that can be read"},
      {"picture too large", "pictures/huge.png", png_header(5000, 5000),
       "pictures/huge.png:0:0: error: is 5000 x 5000, larger than the reader takes (at most 16777216 pixels"},
      {"JPEG named .jpeg", "pictures/photo.jpeg", "x",
       "pictures/photo.jpeg:0:0: error: the reader takes a JPEG picture only by a name ending in \"jpg\""},
      {"loading picture of another size", "loading.png", "",
       "loading.png:0:0: error: the loading picture is 64 x 64; the reader shows it at 320 x 200"},
      {"picture of no pixels", "pictures/empty.png", png_header(0, 7), "pictures/empty.png:0:0: error: has no pixels (0 x 7)"},
      {"unknown key", "issue.toml", "titel = \"x\"\n", "issue.toml:1:1: warning: unknown key \"titel\""},
      {"not TOML", "issue.toml", "title = \"x\n", "issue.toml:1:"},
      {"missing font file", "issue.toml", "[fonts.Dos]\nfont = \"fonts/none.ttf\"\npixels = 12\n",
       "issue.toml:{2}:8: error: cannot read the font file "},
      {"font family not installed", "issue.toml", "[fonts.Dos]\nfont = \"No Such Family Here\"\npixels = 12\n",
       "issue.toml:{2}:8: error: the font pattern \"No Such Family Here\" matches no installed font of the family"},
      {"strip taller than the font", "issue.toml", "[fonts.Dos]\nfont = \"DejaVu Sans Mono\"\npixels = 12\nheight = 20\n",
       "issue.toml:{4}:10: error: the reader draws \"Dos\" 12 rows high"},
      {"a font missing", "issue.toml", "[fonts.Dos]\nfont = \"DejaVu Sans Mono\"\n",
       "issue.toml:{2}:8: error: the font \"Dos\" needs pixels = N"},
      {"entry packed first that is not there", "issue.toml", "first = [\"gone.tvr\"]\n",
       "issue.toml:1:10: error: no page or picture gives the entry \"gone.tvr\""},
      {"music that does not play", "music/music.xm", "not a module",
       "music/music.xm:0:0: error: the reader's player cannot play it: not a module the player reads"},
      {"music of a name that does not play", "music/song.ogg", "x",
       "music/song.ogg:0:0: error: is not played: a soundtrack file's name starts with \"music\""},
      {"checker error", "pages/main.tvr", "<img>10,10,nothing.pcx,LEFT>",
       "pages/main.tvr:1:12: error: picture \"nothing.pcx\" is not in articles.dat"},
      {"checker warning", "pages/main.tvr", "<pos=16O>x<link=help.tvr>help</link>",
       "pages/main.tvr:1:6: warning: the number \"16O\" has letters in it; the reader reads 16"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string issue = new_issue(dir);
    std::string contents = c.contents;
    std::string finding = c.finding;
    if (c.file == "issue.toml") {
      // The manifest `new` made, with the case's lines: a font table of the case's replaces the one made.
      std::string manifest = test::read_file(issue + "/issue.toml");
      if (contents.rfind("[fonts.Dos]", 0) == 0) {
        manifest = manifest.substr(0, manifest.find("[fonts.\"Dos\"]"));
        const size_t mark = finding.find('{');
        const int line = int(std::count(manifest.begin(), manifest.end(), '\n')) + (finding[mark + 1] - '0');
        finding.replace(mark, 3, std::to_string(line));
        contents = manifest + contents;
      } else if (c.finding != "issue.toml:1:") {  // that one is the whole file, not TOML
        contents += manifest;
      }
    }
    if (c.file == "loading.png") contents = test::read_file(issue + "/pictures/tile.png");
    std::filesystem::create_directories(std::filesystem::path(issue + "/" + c.file).parent_path());
    test::write_file(issue + "/" + c.file, contents);
    if (c.file == "pictures/tile.pcx") {
      // A PCX of the same picture, beside the PNG that gives the same entry.
      ASSERT_EQ(test::run_tool({"pcx", issue + "/pictures/tile.png", issue + "/pictures/tile.pcx"}).status, 0);
    }
    const test::ProcessResult result = build(issue);
    EXPECT_NE(("\n" + result.out).find("\n" + finding), std::string::npos) << finding << "\n" << result.out << result.err;
    EXPECT_EQ(result.status, finding.find(": warning:") != std::string::npos ? 0 : 1) << result.out;
  }
}

// PNG opacity as the reader has it: below 128 the pixel is its see-through key
// colour, from 128 on opaque, and opacity between 128 and 254 on a pixel the
// picture shows is warned about; alike for an alpha channel and for a
// palette's transparency (tRNS), whose unused entries say nothing.
TEST(Build, PngOpacityBelow128IsTheKeyColourAndPartialOpacityIsWarnedAbout) {
  const struct {
    uint8_t alpha;
    bool key;
    bool warned;
  } cases[] = {{0, true, false}, {127, true, false}, {128, false, true}, {254, false, true}, {255, false, false}};
  const uint8_t colour[3] = {40, 160, 90}, opaque[3] = {200, 30, 10};
  test::TempDir dir;
  const std::string issue = new_issue(dir);
  for (const auto& c : cases) {
    const std::string alpha = std::to_string(c.alpha);
    // Two pixels: the case's, then an opaque one.
    ASSERT_EQ(test::write_png_pixels(issue + "/pictures/rgba" + alpha + ".png", 2, 1, PNG_FORMAT_RGBA,
                                     {colour[0], colour[1], colour[2], c.alpha, opaque[0], opaque[1], opaque[2], 255}),
              "");
    ASSERT_EQ(test::write_png_pixels(issue + "/pictures/palette" + alpha + ".png", 2, 1, PNG_FORMAT_RGBA_COLORMAP,
                                     {0, 1},
                                     {colour[0], colour[1], colour[2], c.alpha, opaque[0], opaque[1], opaque[2], 255,
                                      1, 2, 3, 200}),  // unused
              "");
  }
  const test::ProcessResult built = build(issue);
  ASSERT_EQ(built.status, 0) << built.out;
  for (const auto& c : cases) {
    for (const std::string kind : {"rgba", "palette"}) {
      const std::string name = kind + std::to_string(c.alpha);
      SCOPED_TRACE(name);
      const std::string warning = "\npictures/" + name + ".png:0:0: warning: has partly transparent pixels; the reader "
                                  "has no partial transparency, so those with opacity of 128 or more are drawn "
                                  "opaque and the others see-through\n";
      EXPECT_EQ(("\n" + built.out).find(warning) != std::string::npos, c.warned) << built.out;
      const std::string pcx = dir.file(name + ".pcx"), png = dir.file(name + ".png");
      ASSERT_EQ(test::run_tool({"extract", issue + "/build/articles.dat", name + ".pcx", "-o", pcx}).status, 0);
      ASSERT_EQ(test::run_tool({"topng", pcx, png}).status, 0);
      const test::PngPixels shown = test::read_png_pixels(png);
      ASSERT_TRUE(shown.read) << shown.message;
      const std::vector<uint8_t> first = c.key ? std::vector<uint8_t>{255, 0, 255}
                                               : std::vector<uint8_t>{colour, colour + 3};
      EXPECT_EQ(shown.rgb, (std::vector<uint8_t>{first[0], first[1], first[2], opaque[0], opaque[1], opaque[2]}));
    }
  }
}

// The same page as editors save it: UTF-8 with LF, CRLF or a byte order mark,
// Latin-1, and the reader's own bytes made by hand. Each makes the same archive.
TEST(Build, PagesInEveryEncodingAndLineEndMakeTheSameArchive) {
  const std::string latin1_by_hand = "<font>Arial<>Caf\xE9, na\xEFve, \xFC" "ber, \xA9 1999\rSecond line\rThird";
  const std::string utf8 = "<font>Arial<>Caf\xC3\xA9, na\xC3\xAFve, \xC3\xBC" "ber, \xC2\xA9 1999\nSecond line\nThird\n";
  std::string crlf;
  for (char c : utf8) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const std::string latin1_lf = "<font>Arial<>Caf\xE9, na\xEFve, \xFC" "ber, \xA9 1999\nSecond line\nThird";
  const std::vector<std::string> sources = {latin1_by_hand, utf8, crlf, "\xEF\xBB\xBF" + utf8, latin1_lf};
  std::string first_archive, first_render;
  for (const std::string& source : sources) {
    test::TempDir dir;
    const std::string issue = new_issue(dir);
    test::write_file(issue + "/pages/main.tvr", source);
    const test::ProcessResult built = build(issue);
    ASSERT_EQ(built.status, 0) << built.out;
    const test::ProcessResult rendered =
        test::run_tool({"render", "main.tvr", "--dir", issue + "/build", "-o", dir.file("main.png")});
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    const std::string archive = test::read_file(issue + "/build/articles.dat");
    const std::string render = test::read_file(dir.file("main.png"));
    EXPECT_NE(archive.find(latin1_by_hand), std::string::npos);
    if (first_archive.empty()) {
      first_archive = archive;
      first_render = render;
    }
    EXPECT_EQ(archive, first_archive);
    EXPECT_EQ(render, first_render);
  }
}

// A build with an error in a source, or in what the check finds, leaves the
// archives exactly as they were; a build with nothing changed writes nothing,
// and a changed page rewrites only the page archive.
TEST(Build, ArchivesChangeOnlyWhenAGoodBuildChangesTheirBytes) {
  test::TempDir dir;
  const std::string issue = new_issue(dir);
  ASSERT_EQ(build(issue).status, 0);
  const std::string library = issue + "/build/library.dat", articles = issue + "/build/articles.dat";
  const FileState library_before = state_of(library), articles_before = state_of(articles);

  const test::ProcessResult again = build(issue);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, "0 errors, 0 warnings in 3 pages\n");
  EXPECT_TRUE(state_of(library) == library_before);
  EXPECT_TRUE(state_of(articles) == articles_before);

  const std::string main_page = test::read_file(issue + "/pages/main.tvr");
  for (const std::string& broken : {main_page + "5 \xE2\x82\xAC\n", main_page + "<img>1,1,none.pcx,LEFT>\n"}) {
    test::write_file(issue + "/pages/main.tvr", broken);
    EXPECT_EQ(build(issue).status, 1);
    EXPECT_TRUE(state_of(library) == library_before);
    EXPECT_TRUE(state_of(articles) == articles_before);
  }

  test::write_file(issue + "/pages/main.tvr", main_page + "One more line.\n");
  EXPECT_EQ(build(issue).status, 0);
  EXPECT_TRUE(state_of(library) == library_before);
  EXPECT_NE(state_of(articles).bytes, articles_before.bytes);
}

// The manifest with `key = value` in the table `[fonts."FONT"]`, in place of
// the key's line or first in the table.
std::string with_font_key(const std::string& manifest, const std::string& font, const std::string& key,
                          const std::string& value) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < manifest.size();) {
    const size_t end = std::min(manifest.find('\n', at), manifest.size());
    lines.push_back(manifest.substr(at, end - at));
    at = end + 1;
  }
  const std::string header = std::string("[fonts.\"").append(font).append("\"]");
  const std::string line = std::string(key).append(" = ").append(value);
  const auto table = std::find(lines.begin(), lines.end(), header);
  EXPECT_NE(table, lines.end()) << header;
  auto at = table + 1;
  while (at != lines.end() && at->rfind('[', 0) != 0 && at->rfind(key + " = ", 0) != 0) ++at;
  if (at != lines.end() && at->rfind(key + " = ", 0) == 0) {
    *at = line;
  } else {
    lines.insert(table + 1, line);
  }
  std::string text;
  for (const std::string& kept : lines) text.append(kept).append("\n");
  return text;
}

// What a build says and makes, the archives only when it succeeds.
struct Outcome {
  int status = -1;
  std::string report;  // the output folder named OUT
  std::string library, articles;
  bool operator==(const Outcome& other) const {
    return status == other.status && report == other.report && library == other.library && articles == other.articles;
  }
};

Outcome build_into(const std::string& issue, const std::string& out) {
  const test::ProcessResult result = test::run_tool({"build", "-j", "2", "--out", out}, issue);
  Outcome outcome{result.status, result.out, "", ""};
  for (size_t at; (at = outcome.report.find(out)) != std::string::npos;) outcome.report.replace(at, out.size(), "OUT");
  if (result.status == 0) {
    outcome.library = test::read_file(out + "/library.dat");
    outcome.articles = test::read_file(out + "/articles.dat");
  }
  return outcome;
}

// A source changed after a build makes in that build's folder what a build
// into a fresh folder makes of it: nothing kept from the first build passes
// for what the changed source makes, the findings included.
TEST(Build, AfterEachKindOfChangeABuildMakesWhatAFreshFolderGets) {
  namespace fs = std::filesystem;
  const std::string mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono";
  test::TempDir dir;
  // A new issue with a font file of its own for "Dos" and a soundtrack, built once.
  const std::string base = new_issue(dir);
  fs::create_directories(base + "/fonts");
  fs::copy_file(mono + ".ttf", base + "/fonts/mono.ttf");
  test::write_file(base + "/issue.toml",
                   with_font_key(test::read_file(base + "/issue.toml"), "Dos", "font", "\"fonts/mono.ttf\""));
  fs::create_directories(base + "/music");
  test::write_file(base + "/music/music.ogg", music_fixture::as_text(music_fixture::tone_ogg(44100, 0.2)));
  const Outcome first = build_into(base, dir.file("built"));
  ASSERT_EQ(first.status, 0) << first.report;

  auto font_key = [&](const std::string& font, const std::string& key, const std::string& value) {
    return [=](const std::string& issue) {
      test::write_file(issue + "/issue.toml", with_font_key(test::read_file(issue + "/issue.toml"), font, key, value));
    };
  };
  const struct {
    const char* name;
    std::function<void(const std::string& issue)> change;
  } cases[] = {
      {"a page's bytes, with a finding",
       [](const std::string& issue) {
         test::write_file(issue + "/pages/main.tvr", test::read_file(issue + "/pages/main.tvr") + "<pos=16O>x\n");
       }},
      {"a page a link leads to, removed",
       [](const std::string& issue) { fs::remove(issue + "/pages/article.tvr"); }},
      {"a page added", [](const std::string& issue) { test::write_file(issue + "/pages/more.tvr", "More\n"); }},
      {"a picture's bytes",
       [](const std::string& issue) {
         std::vector<uint8_t> rgb(64 * 64 * 3);
         for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 7);
         ASSERT_EQ(test::write_png_pixels(issue + "/pictures/tile.png", 64, 64, PNG_FORMAT_RGB, rgb), "");
       }},
      {"a picture's name, which says its kind",
       [](const std::string& issue) { fs::rename(issue + "/pictures/picture.png", issue + "/pictures/picture.jpg"); }},
      {"pixels", font_key("Dos", "pixels", "11")},
      {"height", font_key("Dos", "height", "11")},
      {"baseline", font_key("Dos", "baseline", "9")},
      {"solid", font_key("Dos", "solid", "false")},
      // Arial Large is made before Arial Small, of the same font: the same sizes, another stride.
      {"stride",
       [&](const std::string& issue) {
         font_key("Arial Large", "pixels", "11")(issue);
         font_key("Arial Large", "height", "12")(issue);
         font_key("Arial Large", "baseline", "10")(issue);
       }},
      {"encoding", font_key("Dos", "encoding", "\"cp437\"")},
      {"first, of a font: letters of the page lose their glyphs", font_key("Dos", "first", "100")},
      {"the font file's bytes",
       [&](const std::string& issue) {
         fs::copy_file(mono + "-Bold.ttf", issue + "/fonts/mono.ttf", fs::copy_options::overwrite_existing);
       }},
      {"a soundtrack file's bytes, which no longer play",
       [](const std::string& issue) { test::write_file(issue + "/music/music.ogg", "no Ogg at all"); }},
      {"a soundtrack file's name, which says its kind",
       [](const std::string& issue) { fs::rename(issue + "/music/music.ogg", issue + "/music/music.mod"); }},
      {"the entries packed first",
       [](const std::string& issue) {
         test::write_file(issue + "/issue.toml", "first = [\"help.tvr\"]\n" + test::read_file(issue + "/issue.toml"));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir work;
    const std::string issue = work.file("issue"), out = work.file("built");
    fs::copy(base, issue, fs::copy_options::recursive);
    fs::copy(dir.file("built"), out, fs::copy_options::recursive);
    c.change(issue);
    const Outcome again = build_into(issue, out);
    EXPECT_FALSE(again == first) << "the change changes what the build says or makes";
    const Outcome fresh = build_into(issue, work.file("fresh"));
    EXPECT_EQ(again.status, fresh.status);
    EXPECT_EQ(again.report, fresh.report);
    EXPECT_TRUE(again.library == fresh.library);
    EXPECT_TRUE(again.articles == fresh.articles);
  }
}

// The manifest with the line of `key` in the font table `font` set to
// `value`; `line` is set to the number of that key's line.
std::string with_font_key_at(const std::string& manifest, const std::string& font, const std::string& key,
                             const std::string& value, int* line = nullptr) {
  const size_t table = manifest.find("[fonts.\"" + font + "\"]");
  EXPECT_NE(table, std::string::npos) << font;
  const size_t at = manifest.find("\n" + key + " = ", table) + 1;
  const size_t end = manifest.find('\n', at);
  if (line != nullptr) *line = int(std::count(manifest.begin(), manifest.begin() + long(at), '\n')) + 1;
  return manifest.substr(0, at) + key + " = " + value + manifest.substr(end);
}

// What a strip cuts off or leaves out: an error at the first place a page
// draws such a letter in that font, a warning at the font's size for the
// rest, each naming the size that mends it; the same from the cache, and
// the size named really mends it.
TEST(Build, LettersAStripCutsAreErrorsWhereAPageDrawsThemAndWarningsOtherwise) {
  const struct {
    const char* name;
    std::string font, key, value;  // the manifest's change
    std::string page_line;         // added to pages/help.tvr (its line 12), "" for none
    std::vector<std::string> findings;  // "{size}" stands for the place of the font's pixels
    std::string fix_key;                // the key of the setting the findings name first
  } cases[] = {
      {"accents above, drawn", "Arial", "pixels", "13", "<font>Arial<>\xC3\x84rger",
       {"pages/help.tvr:12:14: error: the font \"Arial\" cuts off the top of \xC3\x84 (first used here): the ink "
        "reaches above row 1, the strip's first row of glyphs; pixels = 10 keeps every letter whole in 14 rows",
        "{size}: warning: the font \"Arial\" cuts off the tops of $ \xC3\x80 \xC3\x81"},
       "pixels"},
      {"accents above, drawn by no page", "Arial", "pixels", "13", "",
       {"{size}: warning: the font \"Arial\" cuts off the tops of $ \xC3\x80 \xC3\x81 \xC3\x82 \xC3\x83 \xC3\x84 "},
       "pixels"},
      {"descenders below, drawn", "Arial", "baseline", "13", "",
       {"pages/main.tvr:8:78: error: the font \"Arial\" cuts off the bottoms of ( ) g p y (first used here): the ink "
        "reaches below row 13, the last of its 14 rows; baseline = 11 keeps every letter whole in 14 rows at this "
        "size, as does pixels = 4",
        "{size}: warning: the font \"Arial\" cuts off the bottoms of Q [ ] _ j q"},
       "baseline"},
      {"left out, drawn", "Arial Large", "pixels", "20", "<font>Arial Large<>Caf\xC3\xA9",
       {"pages/help.tvr:12:23: error: the font \"Arial Large\" leaves out \xC3\xA9 (first used here): its marker row "
        "has room for codes 32..230 only; pixels = 17 fits codes 32..254 in it",
        "{size}: warning: the font \"Arial Large\" leaves out \xC3\xA7 \xC3\xA8 \xC3\xAA ",
        "{size}: warning: the font \"Arial Large\" cuts off the tops of "},
       "pixels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string issue = new_issue(dir);
    int line = 0;
    const std::string made = test::read_file(issue + "/issue.toml");
    std::string manifest = with_font_key_at(made, c.font, c.key, c.value);
    with_font_key_at(manifest, c.font, "pixels", "0", &line);
    test::write_file(issue + "/issue.toml", manifest);
    if (!c.page_line.empty()) {
      test::write_file(issue + "/pages/help.tvr", test::read_file(issue + "/pages/help.tvr") + c.page_line + "\n");
    }
    const test::ProcessResult built = build(issue);
    bool error = false;
    for (std::string finding : c.findings) {
      if (finding.rfind("{size}", 0) == 0) finding.replace(0, 6, "issue.toml:" + std::to_string(line) + ":10");
      error = error || finding.find(": error: ") != std::string::npos;
      EXPECT_NE(("\n" + built.out).find("\n" + finding), std::string::npos) << finding << "\n" << built.out;
    }
    EXPECT_EQ(built.status, error ? 1 : 0) << built.out;
    EXPECT_EQ(build(issue).out, built.out) << "again, from the cache";

    // The setting the findings name first, once given, leaves nothing to find.
    const std::string named = "; " + c.fix_key + " = ";
    const size_t at = built.out.find(named);
    ASSERT_NE(at, std::string::npos) << built.out;
    const std::string value = std::to_string(std::stoi(built.out.substr(at + named.size())));
    test::write_file(issue + "/issue.toml", with_font_key_at(manifest, c.font, c.fix_key, value));
    const test::ProcessResult mended = build(issue);
    EXPECT_EQ(mended.status, 0) << mended.out;
    EXPECT_EQ(mended.out, "0 errors, 0 warnings in 3 pages\n") << c.fix_key << " = " << value;
  }

  // With an error in the sources the pages are not checked, so no letter is
  // known to be drawn: each fault is a warning that says nothing of pages.
  test::TempDir dir;
  const std::string issue = new_issue(dir);
  test::write_file(issue + "/issue.toml", with_font_key_at(test::read_file(issue + "/issue.toml"), "Arial", "pixels", "13"));
  test::write_file(issue + "/pages/help.tvr", test::read_file(issue + "/pages/help.tvr") + "\t\xC3\x84rger\n");
  const test::ProcessResult unchecked = build(issue);
  EXPECT_EQ(unchecked.status, 1);
  EXPECT_NE(unchecked.out.find(": warning: the font \"Arial\" cuts off the tops of $ \xC3\x80 "), std::string::npos)
      << unchecked.out;
  EXPECT_NE(unchecked.out.find(" \xC3\xA5: the ink reaches above row 1"), std::string::npos) << unchecked.out;
  EXPECT_EQ(unchecked.out.find("first used here"), std::string::npos) << unchecked.out;
}

}  // namespace
