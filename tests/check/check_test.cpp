// tavro-tool check on issues made here: one that holds each problem once and
// is compared with the whole report, one without a main page, unreadable
// input, and the sample issue, which passes clean.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/music/music_fixtures.h"
#include "tests/support/support.h"
#include "image/pcx_encode.h"
#include "archive/archive_file.h"
#include "checker/check_issue.h"
#include "checker/page_facts.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// A font strip whose glyphs are 6 columns wide, each followed by a marker.
std::string strip(int stride, int markers, int rows = 14) {
  // The first row alone carries the markers: value 1 in columns 6, 13, 20 and so on, so glyph k
  // ends just before column k * 7 - 1. The last marker must lie inside the row, so markers * 7 may
  // not exceed the stride: 240 markers need 1680 columns of the 2048.
  std::vector<uint8_t> pixels(size_t(stride) * rows, 0);
  for (int k = 1; k <= markers; ++k) pixels[size_t(k) * 7 - 1] = 1;
  for (int r = 1; r < rows; ++r) {
    for (int x = 0; x < stride; ++x) {
      // The test reads row 0, so the columns below a marker keep 0 while the glyph columns are
      // filled with 255. Each glyph is a solid block from the second row down.
      if (pixels[size_t(x)] != 1) pixels[size_t(r) * stride + x] = 255;
    }
  }
  const uint8_t palette[768] = {};
  return encode_pcx_indexed(stride, rows, pixels.data(), palette);
}

// Every channel of every pixel is 90, a plain grey, because the tests here depend on a picture's
// size and on whether it decodes, not on what it shows.
std::string picture(int width, int height) {
  std::vector<uint8_t> rgb(size_t(width) * height * 3, 90);
  return encode_pcx_rgb(width, height, rgb.data());
}

// The PCX bytes with a version the decoders refuse.
std::string old_version(std::string pcx) {
  // The second byte of a PCX header is the version. Changing it after encoding leaves the rest of
  // the picture whole, so the version is the one thing a decoder can object to.
  pcx[1] = 4;
  return pcx;
}

// Lines ended as the reader splits them, by carriage returns.
std::string page(const std::vector<std::string>& lines) {
  std::string text;
  // The carriage return goes before each line but the first, so the text has none at its end and
  // line i of the vector is line i + 1 in a finding.
  for (size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : "\r") + lines[i];
  return text;
}

// Pieces spread over lines of at most `per_line` pieces each.
std::vector<std::string> spread(const std::vector<std::string>& pieces, size_t per_line) {
  std::vector<std::string> lines;
  // The step is per_line, so 0 would never end the loop. The min cuts the last line short: 301
  // pieces at 8 a line give 37 full lines and one of 5.
  for (size_t i = 0; i < pieces.size(); i += per_line) {
    std::string line;
    for (size_t k = i; k < std::min(pieces.size(), i + per_line); ++k) line += pieces[k];
    lines.push_back(line);
  }
  return lines;
}

// loading.pcx 10 x 10, fontl.pcx with 240 markers, arial.pcx refused, arials.pcx missing.
std::string bad_library() {
  return test::make_archive({{"loading.pcx", picture(10, 10)},
                             {"fonts.pcx", strip(2048, 120)},
                             {"fontl.pcx", strip(2048, 240)},
                             {"arial.pcx", old_version(strip(2048, 120))},
                             {"ariala.pcx", strip(2048, 120)},
                             {"ariall.pcx", strip(2100, 120)}});
}

// This library gives no findings of its own, so whatever a test using it sees reported comes from
// its articles archive.
std::string good_library() {
  return test::make_archive({{"loading.pcx", picture(320, 200)},
                             {"fonts.pcx", strip(2048, 120)},
                             {"fontl.pcx", strip(2048, 120)},
                             {"arial.pcx", strip(2048, 120)},
                             {"ariala.pcx", strip(2048, 120)},
                             {"arials.pcx", strip(2048, 120)},
                             {"ariall.pcx", strip(2100, 120)}});
}

Entries bad_entries() {
  Entries entries;
  entries.push_back({"main.tvr", page({
      "<newstyle=body,Arial,200,200,200><style=body>Welcome",
      "<link=a.tvr>A</link> <link=gone.tvr>gone</link> <link=deep1.tvr>deep</link> <link=many.tvr>many</link>",
      "<link=long.tvr>long</link> <link=nineteen_chars1.tvr2>cut</link>",
      "<img>10,10,pic.pcx,LEFT><img>10,10,nopic.pcx,LEFT><img>20,10,pic.pcx,LEFT>",
      "<img>10,10,pic.gif,LEFT><img>10,10,bad.pcx,LEFT><img>10,10,bad.jpg,LEFT>",
      "<background>10,10,nobg.pcx<>",
      "Mistyped: <Col>255,0,0> <link =a.tvr>x <img 10,10,pic.pcx,LEFT> <colour>",
      "<font>Arial Fancy<> <newstyle=odd,Arial Bold,1,2,3> <style=later> <style=nothing> </link>",
      test::repeat("<pos=0>", 42) + "abcde" + "fghij",
      test::repeat("W", 100),
      "<-- a comment that goes on",
      "and ends here -->",
  })});
  entries.push_back({"a.tvr", page({"<newstyle=later,Arial,1,2,3>Page A", "<-- never closed"})});
  entries.push_back({"nineteen_chars1.tvr", "reached through a cut name"});
  for (int k = 1; k <= 11; ++k) {
    const std::string next = k < 11 ? "<link=deep" + std::to_string(k + 1) + ".tvr>on</link>" : "the end";
    entries.push_back({"deep" + std::to_string(k) + ".tvr", next});
  }
  std::vector<std::string> many;
  for (int k = 1; k <= 99; ++k) many.push_back("<newstyle=s" + std::to_string(k) + ",Arial,1,2,3>");
  for (int k = 0; k < 101; ++k) many.push_back("<img>10,10,pic.pcx,LEFT>");
  for (int k = 0; k < 101; ++k) many.push_back("<link=a.tvr>x</link>");
  entries.push_back({"many.tvr", page(spread(many, 8))});
  entries.push_back({"long.tvr", std::string(8001, '\r')});
  entries.push_back({"orphan.tvr", "nothing links here"});
  entries.push_back({"pic.pcx", picture(10, 10)});
  entries.push_back({"bad.pcx", old_version(picture(10, 10))});
  entries.push_back({"bad.jpg", "not a jpeg"});
  entries.push_back({"this_name_is_far_too_long.tvr", "x"});
  return entries;
}

std::string bad_articles() { return test::make_archive(bad_entries()); }

// Runs the tool on a folder holding just these two archives. Both are written before the tool
// starts, and each call has a folder of its own, so no case sees the files of another.
test::ProcessResult check(const std::string& library, const std::string& articles) {
  test::TempDir dir;
  test::write_file(dir.file("library.dat"), library);
  test::write_file(dir.file("articles.dat"), articles);
  return test::run_tool({"check", "--dir", dir.path()});
}

TEST(Check, ReportsEveryProblemOfABadIssueInPlace) {
  const std::string articles = bad_articles();
  const size_t long_name_at = articles.size() - (std::string("this_name_is_far_too_long.tvr").size() + 1 + 4 + 1);
  const test::ProcessResult result = check(bad_library(), articles);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            "articles.dat:0:0: error: archive is damaged at byte " + std::to_string(long_name_at) +
                ": entry name longer than 19 bytes\n"
                "library.dat:0:0: error: loading picture \"loading.pcx\" is 10 x 10, not 320 x 200\n"
                "library.dat:0:0: error: font strip \"arial.pcx\": the reader stops with \"this isn't a pcx file\"\n"
                "library.dat:0:0: error: no font strip \"arials.pcx\"\n"
                "library.dat:0:0: error: font strip \"fontl.pcx\" has 240 glyph markers; the reader stops at the 236th\n"
                "articles.dat:0:0: warning: no page \"help.tvr\"; F1 does nothing\n"
                "main.tvr:2:22: error: link target \"gone.tvr\" is not in articles.dat\n"
                "main.tvr:3:34: warning: name longer than 19 bytes; the reader cuts it to \"nineteen_chars1.tvr\"\n"
                "main.tvr:4:36: error: picture \"nopic.pcx\" is not in articles.dat\n"
                "main.tvr:4:62: error: picture \"pic.pcx\" is declared 20 x 10 but is 10 x 10\n"
                "main.tvr:5:12: error: picture \"pic.gif\" ends in neither PCX nor JPG; the reader shows nothing\n"
                "main.tvr:5:36: error: picture \"bad.pcx\": the reader stops with \"This isn't a pcx file\"\n"
                "main.tvr:5:60: error: picture \"bad.jpg\": the reader cannot decode it "
                "(Not a JPEG file: starts with 0x6e 0x6f)\n"
                "main.tvr:6:19: error: background \"nobg.pcx\" is not in articles.dat\n"
                "main.tvr:7:11: warning: \"<Col>\" is not a tag and is drawn as text; the tag is written \"<col>\"\n"
                "main.tvr:7:25: warning: \"<link =a.tvr>\" is not a tag and is drawn as text; "
                "the tag is written \"<link=\"\n"
                "main.tvr:7:40: warning: \"<img 10,10,pic.pcx,LEFT>\" is not a tag and is drawn as text; "
                "the tag is written \"<img>\"\n"
                "main.tvr:7:65: warning: \"<colour>\" is no known tag and is drawn as text; did you mean \"<col>\"?\n"
                "main.tvr:8:1: warning: font \"Arial Fancy\" matches no font; the fonts are \"Arial\", \"Arial Large\", \"Arial Small\", \"Arial Straight\", \"Dos\", \"Large\"\n"
                "main.tvr:8:21: warning: font \"Arial Bold\" of style \"odd\" matches no font; the fonts are \"Arial\", \"Arial Large\", \"Arial Small\", \"Arial Straight\", \"Dos\", \"Large\"\n"
                "main.tvr:8:53: warning: style \"later\" is not defined yet when this page is first shown\n"
                "main.tvr:8:67: warning: style \"nothing\" matches no style\n"
                "main.tvr:8:83: warning: \"</link>\" with no \"<link=\" open\n"
                "main.tvr:9:300: warning: line of 300 bytes or more; the reader keeps its first 299 bytes\n"
                "main.tvr:10:92: warning: text runs past the right edge and is drawn over the start of its line\n"
                "main.tvr:11:1: warning: comment runs on to line 12; the reader still draws the lines after this one "
                "as text\n"
                "a.tvr:2:1: warning: comment is never closed; the reader drops the rest of this line\n"
                "deep10.tvr:1:1: warning: this link is the 11th in a row from \"main.tvr\"; the reader follows no "
                "more than 10\n"
                // "body", "odd" and "later" came before: s98 is the 101st style.
                "many.tvr:13:27: warning: more than 100 styles; the reader ignores this new style \"s98\" and those "
                "after it\n"
                "many.tvr:25:169: warning: more than 100 pictures on the page; this one and those after it are not "
                "shown\n"
                "many.tvr:38:81: warning: more than 100 links on the page; this one and those after it cannot be "
                "followed\n"
                "long.tvr:8001:1: warning: more than 8000 lines; the reader drops the lines after the 8000th\n"
                "orphan.tvr:1:1: warning: no chain of links from \"main.tvr\" or \"help.tvr\" reaches this page\n"
                "12 errors, 21 warnings in 16 pages\n");
}

// What editors get wrong in a page, one case a main page, and the finding each
// gives; the text inside "<itag>" and comments, and numbers with spaces around
// them, give none.
// The warning for a letter the font's strip has no glyph for.
std::string no_glyph(int line, int column, const std::string& shown, int code, const std::string& font = "Arial") {
  // Eight bytes are enough for a code of one byte, which prints as four characters and the closing
  // zero, such as 0xE9. The code is the byte in the page, while the shown text is the same letter
  // in UTF-8, so byte 0xE9 is passed with the two bytes C3 A9.
  char number[8];
  std::snprintf(number, sizeof number, "0x%02X", unsigned(code));
  return "main.tvr:" + std::to_string(line) + ":" + std::to_string(column) + ": warning: character \"" + shown + "\" (" +
         number + ") has no glyph in the font \"" + font + "\"; the reader draws nothing for it";
}

TEST(Check, EditorsMistakesInAPageAreFoundAtTheirPlace) {
  // Where the reader wraps or shifts a value, the finding gives the result. Only the low byte of a
  // colour part is kept, so 300 becomes 300 - 256 = 44 and -1 becomes 255. A picture after
  // "<pos=600>" starts at column 602, so one 100 wide ends at 701, past the last column 639. A
  // misread number can also cause a second finding: "1O" reads as 1, and the picture is then
  // declared 1 x 10.
  const struct {
    std::string page;
    // Several findings are joined by line feeds, with none after the last. An empty string means
    // that the page must give no finding at all.
    std::string finding;  // the report's lines before its summary
  } cases[] = {
      {"line one\nline two",
       "main.tvr:1:9: error: LF line ends: the reader shows this page as one line; build it with tavro-tool build"},
      // The test library's fonts hold ASCII only: the bytes of a UTF-8 letter have no glyphs either.
      {"Caf\xC3\xA9 au lait",
       "main.tvr:1:4: warning: looks like UTF-8: \"\xC3\xA9\" will show as \"\xC3\x83\xC2\xA9\"; tavro-tool build "
       "writes pages in Latin-1\n" +
           no_glyph(1, 4, "\xC3\x83", 0xC3) + "\n" + no_glyph(1, 5, "\xC2\xA9", 0xA9)},
      {"\xEF\xBB\xBFHello", "main.tvr:1:1: warning: UTF-8 byte order mark: the reader draws it as "
                              "\"\xC3\xAF\xC2\xBB\xC2\xBF\"; tavro-tool build drops it\n" +
                                  no_glyph(1, 1, "\xC3\xAF", 0xEF) + "\n" + no_glyph(1, 2, "\xC2\xBB", 0xBB) + "\n" +
                                  no_glyph(1, 3, "\xC2\xBF", 0xBF)},
      // Told once a page for each font and letter.
      {"Caf\xE9, th\xE9\r<font>Dos</font>\xE9",
       no_glyph(1, 4, "\xC3\xA9", 0xE9) + "\n" + no_glyph(2, 17, "\xC3\xA9", 0xE9, "Dos")},
      {"Name\tValue\t2", "main.tvr:1:5: warning: tab: the reader's fonts have no tab; place text at a column with <pos=N>"},
      {"<img>10,10,pic.pcx,LFET>",
       "main.tvr:1:20: warning: placement \"LFET\" is none of LEFT, CENTER, RIGHT or -1; the picture is placed where "
       "the text is"},
      {"<img>10,10,pic.pcx,RIGHTWARDS>", "main.tvr:1:20: warning: placement \"RIGHTWARDS\" reads as \"RIGHT\""},
      {"<pos=16O>x", "main.tvr:1:6: warning: the number \"16O\" has letters in it; the reader reads 16"},
      {"<img>1O,10,pic.pcx,LEFT>",
       "main.tvr:1:6: warning: the number \"1O\" has letters in it; the reader reads 1\n"
       "main.tvr:1:12: error: picture \"pic.pcx\" is declared 1 x 10 but is 10 x 10"},
      {"<pos=>x", "main.tvr:1:6: warning: no number here; the reader reads 0"},
      {"<col>300,0,0>red", "main.tvr:1:6: warning: colour part 300 is outside 0 to 255; the reader takes 44"},
      {"<bcol>0,-1,0>", "main.tvr:1:9: warning: colour part -1 is outside 0 to 255; the reader takes 255"},
      {"<lcol>255,0>x",
       "main.tvr:1:11: warning: a colour has three parts, red, green and blue (\"<col>255,140,0>\"); the reader looks "
       "for the missing ones past this tag"},
      {"<fix>-3>x", "main.tvr:1:6: warning: cells of -3 pixels: \"<fix>\" takes 1 to 127 (0: letters of their own "
                   "width); the reader makes letters of their own width"},
      {"<fix>300>x", "main.tvr:1:6: warning: cells of 300 pixels: \"<fix>\" takes 1 to 127 (0: letters of their own "
                    "width); the reader makes cells of 44 pixels"},
      {"<link=help.tvr>help and <link=help.tvr>more",
       "main.tvr:1:25: warning: \"<link=\" is still open at the end of the page (no \"</link>\"); this link cannot "
       "be clicked"},
      {"<pos=600><img>100,10,wide.pcx,-1>",
       "main.tvr:1:22: warning: picture reaches past the page's right edge (columns 602 to 701 of 0 to 639); the "
       "reader draws that part at the other edge, a row down"},
      {"<pos=-50><img>100,10,wide.pcx,-1>",
       "main.tvr:1:22: warning: picture reaches past the page's left edge (columns -48 to 51 of 0 to 639); the reader "
       "draws that part at the other edge, a row up"},
      {"<pos=700><img>10,10,pic.pcx,-1>",
       "main.tvr:1:21: warning: picture lies wholly outside the page's 640 columns (columns 702 to 711)"},
      {"<img>100,10,wide.pcx,RIGHT><col> 255 , 9,0><fix>0><pos=-20>", ""},
      {"<itag><pos=16O><col>300,0,0></itag> <-- <fix>-3> -->", ""},
  };
  for (const auto& c : cases) {
    // The help page is there so that its absence adds no warning to each case, and the two
    // pictures have the sizes that the cases declare for them.
    const test::ProcessResult result = check(
        good_library(), test::make_archive({{"main.tvr", c.page}, {"help.tvr", "help"}, {"pic.pcx", picture(10, 10)},
                                            {"wide.pcx", picture(100, 10)}}));
    // Drops the summary line. The search starts at the second last character to pass over the
    // final line feed, so it finds the one that ends the last finding. With no findings it finds
    // nothing, and npos + 1 wraps to 0, which leaves an empty string.
    const std::string findings = result.out.substr(0, result.out.rfind('\n', result.out.size() - 2) + 1);
    EXPECT_EQ(findings, c.finding.empty() ? "" : c.finding + "\n") << c.page;
    // The expected status follows from the expected text: one error among the findings makes it 1,
    // and warnings alone keep it 0.
    EXPECT_EQ(result.status, c.finding.find(": error:") != std::string::npos ? 1 : 0) << c.page;
  }
}

// Chains of "<link=NEXT>on</link>" pages, each name followed by the names it links to.
std::string link_pages(const std::vector<std::vector<std::string>>& pages) {
  // With a help page in place, no warning about a missing one gets into the reports compared
  // below. It also adds one to their page counts.
  Entries entries{{"help.tvr", "help"}};
  for (const auto& links : pages) {
    std::string text;
    // Starts at 1 because element 0 is the page's own name. A page that lists no targets gets an
    // empty text, which ends a chain.
    for (size_t k = 1; k < links.size(); ++k) text += "<link=" + links[k] + ">on</link> ";
    entries.push_back({links[0], text});
  }
  return test::make_archive(entries);
}

std::vector<std::vector<std::string>> chain(const std::string& prefix, int from, int to, const std::string& last) {
  std::vector<std::vector<std::string>> pages;
  for (int k = from; k <= to; ++k) {
    // Each page links to the next number and the page numbered `to` links to `last`. So chain("q",
    // 1, 9, "p11.tvr") gives q1 to q9, with q9 leading to p11.
    pages.push_back({prefix + std::to_string(k) + ".tvr", k < to ? prefix + std::to_string(k + 1) + ".tvr" : last});
  }
  // Without a target the final page would hold an empty name and so a link to nothing. Removing it
  // leaves the page without links. There must be a page to take it from, so `from` may not be
  // greater than `to`.
  if (last.empty()) pages.back().pop_back();
  return pages;
}

// The reader's history holds ten pages: a link is the 11th in a row when its
// page's shortest chain from the main page is ten links long, whichever chain
// the reading order meets first.
TEST(Check, ChainDepthIsTheShortestChainFromTheMainPage) {
  // p1 to p11 in a row, but main.tvr links p9 too: p11 is three links away.
  std::vector<std::vector<std::string>> shortcut{{"main.tvr", "p1.tvr", "p9.tvr"}};
  for (auto& page : chain("p", 1, 11, "")) shortcut.push_back(page);
  // p1 to p12 in a row, and q1 to q9 lead to p11: p11 is ten links away, p12 eleven.
  std::vector<std::vector<std::string>> detour{{"main.tvr", "p1.tvr", "q1.tvr"}};
  for (auto& page : chain("p", 1, 12, "")) detour.push_back(page);
  for (auto& page : chain("q", 1, 9, "p11.tvr")) detour.push_back(page);
  const struct {
    std::vector<std::vector<std::string>> pages;
    std::string report;
  } cases[] = {
      {shortcut, "0 errors, 0 warnings in 13 pages\n"},
      {detour,
       "p11.tvr:1:1: warning: this link is the 11th in a row from \"main.tvr\"; the reader follows no more than 10\n"
       "0 errors, 1 warning in 23 pages\n"},
  };
  for (const auto& c : cases) {
    const test::ProcessResult result = check(good_library(), link_pages(c.pages));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.report);
  }
}

// Soundtrack entries are opened as the reader's player opens them: one it
// cannot play is an error at its name, even where another entry has the same
// error (an empty module beside a damaged one); the others are named as the
// soundtrack.
TEST(Check, NamesTheSoundtrackAndReportsEntriesThePlayerCannotPlay) {
  const test::ProcessResult result =
      check(good_library(), test::make_archive({{"main.tvr", "<link=help.tvr>help</link>"},
                                                {"help.tvr", "Help"},
                                                {"music.mod", music_fixture::as_text(music_fixture::sample_module())},
                                                {"music2.xm", "not a module"},
                                                {"music3.ogg", ""},
                                                {"music4.s3m", ""},
                                                {"musical.txt", "not part of it"}}));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            "music2.xm:0:0: error: the reader's player cannot play this soundtrack entry: not a module the player "
            "reads\n"
            "music3.ogg:0:0: error: the reader's player cannot play this soundtrack entry: not an Ogg Vorbis stream "
            "the player reads\n"
            "music4.s3m:0:0: error: the reader's player cannot play this soundtrack entry: not a module the player "
            "reads\n"
            "soundtrack: \"music.mod\"\n"
            "3 errors, 0 warnings in 2 pages\n");
}

// A name that matches nothing is told with the name it most likely meant.
TEST(Check, NamesThatMatchNothingSuggestTheNearest) {
  const test::ProcessResult result = check(
      good_library(),
      test::make_archive({{"main.tvr", "<link=artcle.tvr>a</link><link=help.tvr>h</link>\r<img>10,10,Pic.pcx,LEFT>\r"
                                       "<font>arial large<>x"},
                          {"help.tvr", "Help"},
                          {"article.tvr", "Article"},
                          {"pic.pcx", picture(10, 10)}}));
  EXPECT_NE(result.out.find("main.tvr:1:1: error: link target \"artcle.tvr\" is not in articles.dat; did you mean "
                            "\"article.tvr\"?\n"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("main.tvr:2:12: error: picture \"Pic.pcx\" is not in articles.dat; did you mean "
                            "\"pic.pcx\"?\n"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("main.tvr:3:1: warning: font \"arial large\" matches no font; did you mean \"Arial "
                            "Large\"? The fonts are \"Arial\", "),
            std::string::npos)
      << result.out;
}

TEST(Check, AnIssueWithoutAMainPageIsCheckedFromItsHelpPage) {
  // A missing main page is an error, yet the check goes on from help.tvr. The finding in more.tvr
  // shows that links are followed from there too, and neither page is reported as out of reach.
  const test::ProcessResult result = check(
      good_library(), test::make_archive({{"help.tvr", "<link=more.tvr>more</link>"}, {"more.tvr", "<Left>"}}));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            "articles.dat:0:0: error: no page \"main.tvr\"; the reader cannot start\n"
            "more.tvr:1:1: warning: \"<Left>\" is not a tag and is drawn as text; the tag is written \"<left>\"\n"
            "1 error, 1 warning in 2 pages\n");
}

// A stray "</link>" completes the record slot it meets with what the slot held
// before: here main.tvr's unfinished link to z.tvr, which a reader of a.tvr can click.
TEST(Check, FollowsTheLinksAReaderCanClickAsPublishDoes) {
  test::TempDir dir;
  test::write_file(dir.file("library.dat"), good_library());
  // In main.tvr the link to a.tvr takes the first record slot and the open link to z.tvr the
  // second. On a.tvr the link back takes the first slot again, so the stray "</link>" falls on the
  // second, which still holds z.tvr.
  test::write_file(dir.file("articles.dat"),
                   test::make_archive({{"main.tvr", "<link=a.tvr>a</link> <link=z.tvr>never closed"},
                                       {"a.tvr", "<link=main.tvr>back</link> and</link>"},
                                       {"z.tvr", "reached"}}));
  const test::ProcessResult checked = test::run_tool({"check", "--dir", dir.path()});
  EXPECT_EQ(checked.status, 0);
  // Three pages and no warning that z.tvr is out of reach: the check has followed the link that
  // only a.tvr makes clickable.
  EXPECT_EQ(checked.out,
            "articles.dat:0:0: warning: no page \"help.tvr\"; F1 does nothing\n"
            "main.tvr:1:22: warning: \"<link=\" is still open at the end of the page (no \"</link>\"); this link "
            "cannot be clicked\n"
            "a.tvr:1:31: warning: \"</link>\" with no \"<link=\" open\n"
            "0 errors, 3 warnings in 3 pages\n");
  // Publishing the same folder must arrive at the same three pages, so the two commands agree on
  // which links can be clicked.
  const test::ProcessResult published = test::run_tool({"publish", "--dir", dir.path(), "--out", dir.file("site")});
  EXPECT_EQ(published.status, 0) << published.err;
  EXPECT_EQ(published.out, "published 3 pages to " + dir.file("site") + "\n");
}

// Every file of a folder, by name; none when there is no folder.
std::map<std::string, std::string> folder_files(const std::string& dir) {
  std::map<std::string, std::string> files;
  // Iterating over a folder that does not exist would throw, and a run that publishes nothing may
  // leave none. Two such runs then compare as equal empty maps.
  if (!std::filesystem::exists(dir)) return files;
  for (const auto& item : std::filesystem::directory_iterator(dir)) {
    // A directory is listed in no fixed order. The map sorts by name, so two folders are equal
    // exactly when they hold the same names with the same contents.
    files[item.path().filename().string()] = test::read_file(item.path().string());
  }
  return files;
}

// "main.tvr" for 0, else "pK.tvr"; built by appending, which GCC 12's
// -Wrestrict does not misread.
std::string chain_page(int k) {
  if (k == 0) return "main.tvr";
  std::string name = "p";
  name += std::to_string(k);
  name += ".tvr";
  return name;
}

// A long chain of pages, each defining a style the next ones use. Even pages
// leave a link to a side page unfinished; the odd page after completes it
// with a stray "</link>", so it can be clicked there, and every fourth side
// page exists: what a page shows and links to depends on the page before it.
std::string chain_articles(int pages) {
  Entries entries;
  for (int k = 0; k < pages; ++k) {
    const std::string side = "side" + std::to_string(k) + ".tvr";
    // The last page links to a page number that is not in the archive, so the chain ends in a
    // missing target.
    std::string links = "<link=" + chain_page(k + 1) + ">next</link>";
    // The order of the three parts matters. On page 1 the next link takes the first slot, and the
    // stray tag then completes the second, left open by page 0 with side0.tvr. Only after that
    // does page 1 open a link of its own.
    if (k % 2 == 1) links += " and</link>";
    links += " <link=" + side + ">open";
    // Page k defines style sK and uses s(K/2), which it or an earlier page has defined, as well as
    // s(K+1), which only the next page defines. The remainder by 256 keeps the colour part within
    // 0 to 255 for chains of any length.
    entries.push_back({chain_page(k), page({"<newstyle=s" + std::to_string(k) + ",Arial Large," +
                                                std::to_string(k % 256) + ",9,9><style=s" + std::to_string(k / 2) +
                                                ">Page " + std::to_string(k),
                                            "<img>10,10,pic.pcx,RIGHT> <style=s" + std::to_string(k + 1) + ">", links})});
    // Only links left by even pages get completed, so side0, side4 and so on are reached, while
    // side2, side6 and the like are clickable links to missing pages. Both outcomes occur all
    // along the chain.
    if (k % 4 == 0) entries.push_back({side, "a side page"});
  }
  entries.push_back({"pic.pcx", picture(10, 10)});
  return test::make_archive(entries);
}

// Pages are checked and published on several threads with the output of one.
TEST(ParallelWalk, ReportsAndSitesAreTheSameForAnyNumberOfThreads) {
  // One issue is full of findings, and the other makes each page depend on what earlier pages left
  // behind. Sixty pages stay under the limit of 100 styles, so that limit plays no part in the
  // second.
  const std::vector<std::pair<std::string, std::string>> issues{
      {bad_library(), bad_articles()}, {good_library(), chain_articles(60)}};
  for (const auto& [library, articles] : issues) {
    test::TempDir dir;
    test::write_file(dir.file("library.dat"), library);
    test::write_file(dir.file("articles.dat"), articles);
    const test::ProcessResult one = test::run_tool({"check", "--dir", dir.path(), "-j", "1"});
    const test::ProcessResult site_one =
        test::run_tool({"publish", "--dir", dir.path(), "--out", dir.file("site1"), "-j", "1"});
    for (const std::string jobs : {"2", "7", "16"}) {
      // The check takes the count attached, as in -j7, and publish takes it as a separate
      // argument, so both spellings are covered in each round.
      std::string attached = "-j";  // as make takes it
      attached += jobs;
      const test::ProcessResult many = test::run_tool({"check", "--dir", dir.path(), attached});
      EXPECT_EQ(many.out, one.out) << jobs;
      EXPECT_EQ(many.err, one.err) << jobs;
      EXPECT_EQ(many.status, one.status) << jobs;
      const std::string site = dir.file("site" + jobs);
      const test::ProcessResult site_many = test::run_tool({"publish", "--dir", dir.path(), "--out", site, "-j", jobs});
      // Standard output is not compared for publish because its closing message names the target
      // folder, which differs between the runs.
      EXPECT_EQ(site_many.err, site_one.err) << jobs;
      EXPECT_EQ(site_many.status, site_one.status) << jobs;
      EXPECT_EQ(folder_files(site), folder_files(dir.file("site1"))) << jobs;
    }
  }
}

// A page that stops the reader ends publish there, whatever the other threads drew.
TEST(ParallelWalk, APageThatFailsEndsPublishWithTheSameSiteAndMessage) {
  test::TempDir dir;
  test::write_file(dir.file("library.dat"), good_library());
  Entries entries;
  for (int k = 0; k < 40; ++k) {
    // The missing picture is on p25.tvr, far enough along that pages on both sides of it can be in
    // work at once when there are eight threads.
    std::string body = k == 25 ? "<img>10,10,missing.pcx,LEFT>" : "";
    body += "<link=" + chain_page(k + 1) + ">next</link>";
    entries.push_back({chain_page(k), body});
  }
  test::write_file(dir.file("articles.dat"), test::make_archive(entries));
  const test::ProcessResult one = test::run_tool({"publish", "--dir", dir.path(), "--out", dir.file("a"), "-j1"});
  EXPECT_EQ(one.status, 255);
  EXPECT_EQ(one.err, "TAVRO LIBRARY ERROR: File not found : missing.pcx\n");
  // Pages 0 to 24 are written, one file each, and nothing for the page that failed or any after
  // it.
  EXPECT_EQ(folder_files(dir.file("a")).size(), 25u);  // main.tvr to p24.tvr
  const test::ProcessResult many = test::run_tool({"publish", "--dir", dir.path(), "--out", dir.file("b"), "-j8"});
  EXPECT_EQ(many.status, one.status);
  EXPECT_EQ(many.err, one.err);
  // Other threads may have drawn pages past p25 by the time it fails. Equal folders show that none
  // of those were written and that no earlier page was lost.
  EXPECT_EQ(folder_files(dir.file("b")), folder_files(dir.file("a")));
}

TEST(ParallelWalk, JobCountsOutsideOneTo1024AreUsageErrors) {
  // Covers the values just outside both ends of the range, a word, an empty argument and a
  // negative number.
  for (const char* jobs : {"0", "1025", "x", "", "-3"}) {
    const test::ProcessResult result = test::run_tool({"check", "-j", jobs});
    EXPECT_EQ(result.status, 2) << jobs;
    // Unreadable archives also end with status 2, so the status alone would not show that the
    // count was refused. The message has to be matched as well.
    EXPECT_NE(result.err.find("-j needs a number of threads from 1 to 1024"), std::string::npos) << result.err;
  }
}

TEST(Check, ArchivesThatCannotBeReadEndTheCheckWithStatusTwo) {
  test::TempDir dir;
  test::write_file(dir.file("library.dat"), good_library());
  // The library is present, so the missing articles archive is the only cause. Status 2 sets a
  // check that could not be made apart from status 1, where it was made and found errors. No
  // summary is printed.
  const test::ProcessResult missing = test::run_tool({"check", "--dir", dir.path()});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "tavro-tool: cannot read " + dir.file("articles.dat") + ": No such file or directory\n");
  const test::ProcessResult no_folder = test::run_tool({"check", "--dir", dir.file("nothing")});
  EXPECT_EQ(no_folder.status, 2);
  EXPECT_EQ(no_folder.out, "");
}

TEST(Check, TheSampleIssuePassesClean) {
  const test::ProcessResult result = test::run_tool({"check", "--dir", TAVRO_ISSUE_DIR});
  EXPECT_EQ(result.err, "");
  // A failure prints the report, so the findings that broke the sample are in the test log.
  EXPECT_EQ(result.status, 0) << result.out;
  // Every page of the sample is reachable, so every one is checked; its soundtrack plays.
  EXPECT_EQ(result.out, "soundtrack: \"music.mod\"\n0 errors, 0 warnings in " + std::to_string(TAVRO_ISSUE_PAGE_COUNT) +
                            " pages\n");
}

}  // namespace

namespace {

// A memo of the test's own, in memory, which can damage what it holds.
class MemoInMemory final : public CheckMemo {
 public:
  std::optional<std::string> recall(const std::string& key) override {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = kept_.find(key);
    if (found == kept_.end()) return std::nullopt;
    return found->second;
  }
  void keep(const std::string& key, std::string record) override {
    std::lock_guard<std::mutex> lock(mutex_);
    kept_[key] = std::move(record);
  }
  void damage(const std::function<void(std::string&)>& how) {
    for (auto& [key, record] : kept_) how(record);
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::string> kept_;
};

struct Checked {
  std::string text;
  std::vector<std::string> letters;  // font, code and place of each, in order
  int32_t drawn = 0;
  bool operator==(const Checked& other) const { return text == other.text && letters == other.letters; }
};

Checked check_with(const std::string& library, const Entries& entries, size_t jobs, CheckMemo* memo) {
  test::TempDir dir;
  test::write_file(dir.file("library.dat"), library);
  test::write_file(dir.file("articles.dat"), test::make_archive(entries));
  ArchiveOnDisk library_file, articles_file;
  EXPECT_TRUE(library_file.open(dir.file("library.dat")));
  EXPECT_TRUE(articles_file.open(dir.file("articles.dat")));
  Result<CheckReport> report = check_issue(dir.path(), library_file, articles_file, jobs, {}, memo);
  EXPECT_TRUE(report.ok());
  if (!report.ok()) return {};
  Checked checked{report->text(), {}, report->pages_drawn};
  for (const LetterUse& use : report->letters) {
    checked.letters.push_back(std::to_string(use.font) + " " + std::to_string(use.code) + " " +
                              std::to_string(use.group) + " " + use.entry + ":" + std::to_string(use.line) + ":" +
                              std::to_string(use.column));
  }
  return checked;
}

Entries with_entry(Entries entries, const std::string& name, const std::optional<std::string>& bytes) {
  auto at = std::find_if(entries.begin(), entries.end(), [&](const auto& entry) { return entry.first == name; });
  if (!bytes) {
    if (at != entries.end()) entries.erase(at);
  } else if (at != entries.end()) {
    at->second = *bytes;
  } else {
    entries.insert(entries.begin() + 1, {name, *bytes});
  }
  return entries;
}

}  // namespace

// A check that keeps its pages, after one change, says what a check of the
// changed issue from nothing says, and draws again only the pages whose
// inputs changed.
TEST(CheckMemo, AfterOneChangeTheReportIsAFreshChecksAndOnlyWhatChangedIsDrawn) {
  const Entries base = bad_entries();
  const std::string library = bad_library();
  const struct {
    const char* name;
    std::string library;
    Entries entries;
    int32_t drawn;  // -1: not told
  } cases[] = {
      {"a page's text", library, with_entry(base, "a.tvr", page({"<newstyle=later,Arial,1,2,3>Page A again"})), 1},
      // main.tvr and many.tvr show it: pic.pcx, declared 10 x 10, is now 12 x 10.
      {"a picture two pages use", library, with_entry(base, "pic.pcx", picture(12, 10)), 2},
      {"a font strip", good_library(), base, -1},
      // main.tvr's link to gone.tvr now leads somewhere, and the new page is drawn.
      {"a link target page added", library, with_entry(base, "gone.tvr", "here now"), 2},
      {"a link target page removed", library, with_entry(base, "nineteen_chars1.tvr", std::nullopt), -1},
      {"a page nothing links to removed", library, with_entry(base, "orphan.tvr", std::nullopt), 0},
      // A style defined earlier in the walk reaches every page after it.
      {"a style the pages after meet", library,
       with_entry(base, "a.tvr", page({"<newstyle=later,Arial,1,2,3><newstyle=nothing,Arial,1,2,3>Page A"})), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const size_t jobs : {size_t(1), size_t(3)}) {
      MemoInMemory memo;
      const Checked first = check_with(library, base, jobs, &memo);
      EXPECT_EQ(check_with(library, base, jobs, &memo).drawn, 0) << "nothing changed, nothing drawn";
      const Checked again = check_with(c.library, c.entries, jobs, &memo);
      const Checked fresh = check_with(c.library, c.entries, jobs, nullptr);
      EXPECT_FALSE(fresh == first) << "the change changes the report";
      EXPECT_EQ(again.text, fresh.text);
      EXPECT_EQ(again.letters, fresh.letters);
      if (c.drawn >= 0) {
        EXPECT_EQ(again.drawn, c.drawn);
      }
      EXPECT_EQ(check_with(c.library, c.entries, jobs, &memo).drawn, 0) << "what was drawn is kept";
    }
  }
}

// A kept record that does not restore, or restores to other answers, is one
// not kept: every page is drawn again and the report is a fresh check's.
TEST(CheckMemo, ADamagedRecordIsNotKept) {
  const Entries entries = bad_entries();
  const Checked fresh = check_with(bad_library(), entries, 2, nullptr);
  const std::function<void(std::string&)> damages[] = {
      [](std::string& record) { record.resize(record.size() / 2); },
      [](std::string& record) { record += "1:x"; },
      [](std::string& record) {
        for (char& c : record) c = c == '1' ? '9' : c;
      },
      [](std::string& record) { record.clear(); },
  };
  for (const auto& damage : damages) {
    MemoInMemory memo;
    check_with(bad_library(), entries, 2, &memo);
    memo.damage(damage);
    const Checked again = check_with(bad_library(), entries, 2, &memo);
    EXPECT_EQ(again.text, fresh.text);
    EXPECT_EQ(again.letters, fresh.letters);
  }
}
