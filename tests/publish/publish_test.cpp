// tavro-tool publish: the files of the site, the names they get, and what the
// pages hold, read from the files themselves.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "music/music.h"
#include "tests/music/music_fixtures.h"
#include "tests/publish/site_fixture.h"
#include "tests/support/support.h"

namespace sitetest {
namespace {

// Names without their folder, in a set, because a directory is listed in no fixed order.
// Subfolders are named but not entered.
std::set<std::string> files_in(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// Turns an href back into the bytes of a file name, so it can be compared with what lies on disk:
// "caf%E9.html" gives the single byte 0xE9. A percent sign with fewer than two characters after it
// is copied as it stands.
std::string percent_decoded(const std::string& url) {
  std::string out;
  for (size_t i = 0; i < url.size(); ++i) {
    if (url[i] == '%' && i + 2 < url.size()) {
      out += char(std::stoi(url.substr(i + 1, 2), nullptr, 16));
      // Skips the two digits; the loop's own step then moves on to the next character.
      i += 2;
    } else {
      out += url[i];
    }
  }
  return out;
}

struct Anchor {
  bool has_href = false;
  std::string file;  // the href, percent-decoded
  std::string text;  // the text inside it, as written in the HTML
};

// The anchors over the page picture (not those of the issue's own links under it).
std::vector<Anchor> anchors_of(const std::string& html) {
  std::vector<Anchor> anchors;
  // When the page has no "</main>", find gives npos and substr keeps the whole text.
  const std::string page = html.substr(0, html.find("</main>"));
  // Group 1 is the whole href attribute and optional, so an anchor without one still matches and
  // can be told apart. The href has to follow "<a" directly. The dot does not match a line break,
  // so an anchor must stand on one line.
  const std::regex anchor("<a( href=\"([^\"]*)\")?[^>]*>(.*?)</a>");
  const std::regex text_run("<span class=\"t\"[^>]*>([^<]*)</span>");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), anchor); it != std::sregex_iterator(); ++it) {
    const std::string inside = (*it)[3];
    std::string text;
    // An anchor may hold several text spans; their texts are joined in order with nothing between
    // them.
    for (auto run = std::sregex_iterator(inside.begin(), inside.end(), text_run); run != std::sregex_iterator(); ++run) {
      text += (*run)[1];
    }
    // When there is no href, group 2 did not take part in the match and converts to an empty
    // string, so file is empty.
    anchors.push_back({(*it)[1].matched, percent_decoded((*it)[2]), text});
  }
  return anchors;
}

// GoogleTest makes a new fixture object for each test, so no test sees the site of another.
class PublishTest : public ::testing::Test {
 protected:
  test::TempDir site_;
};

// Seven pages are main.tvr and the six of kAwkwardPages. The link to gone.tvr costs a warning, not
// the run: the status stays 0.
TEST_F(PublishTest, AwkwardPageNamesGetSafeDistinctFilesThatTheLinksReach) {
  test::TempDir issue;
  make_awkward_issue(issue.path());
  const test::ProcessResult result = test::run_tool({"publish", "--dir", issue.path(), "--out", site_.file("site")});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "published 7 pages to " + site_.file("site") + "\n");
  EXPECT_EQ(result.err, "tavro-tool: warning: main.tvr links to gone.tvr, which articles.dat does not hold\n");

  // Page name to file stem. A slash becomes "_", and so does the leading dot of "../up", which
  // gives "_._up". Page "a/b" comes first and takes "a_b", so the page really called "a_b" gets
  // "~2"; "index" gets it too, because index.html belongs to the site itself.
  const std::map<std::string, std::string> stems = {
      {"main.tvr", "main.tvr"}, {"a b#?%&'\"<x", "a b#?%&'\"<x"}, {"../up", "_._up"}, {"a/b", "a_b"},
      {"a_b", "a_b~2"},         {"index", "index~2"},             {"caf\xE9", "caf\xE9"},
  };
  // Two files for each of the seven pages and index.html make 15. Comparing whole sets also finds
  // a file that should not be there.
  std::set<std::string> want{"index.html"};
  for (const auto& [page, stem] : stems) want.insert({stem + ".html", stem + ".png"});
  EXPECT_EQ(files_in(site_.file("site")), want);

  const std::string main = test::read_file(site_.file("site/main.tvr.html"));
  // The start page is a byte for byte copy of the main page, so its relative links work the same.
  EXPECT_EQ(test::read_file(site_.file("site/index.html")), main);
  const std::vector<Anchor> anchors = anchors_of(main);
  // One anchor more than there are awkward pages: the link to gone.tvr, which comes last. The
  // count has to hold before the loop indexes into the vector.
  ASSERT_EQ(anchors.size(), kAwkwardPages.size() + 1);
  // The main page links to the names in the order of kAwkwardPages, so the anchor at k belongs to
  // the name at k.
  for (size_t k = 0; k < kAwkwardPages.size(); ++k) {
    EXPECT_TRUE(anchors[k].has_href) << kAwkwardPages[k];
    EXPECT_EQ(anchors[k].file, stems.at(kAwkwardPages[k]) + ".html") << kAwkwardPages[k];
  }
  EXPECT_FALSE(anchors.back().has_href) << "a link to a page the issue does not hold leads nowhere";
  EXPECT_EQ(anchors.back().text, "a page the issue does not hold");
  EXPECT_EQ(anchors[0].text, "open this one");

  // Titled by their first line, then the main page's.
  const std::string awkward = test::read_file(site_.file("site/a b#?%&'\"<x.html"));
  // The same name is escaped in two ways: as HTML references in the title here, and as percent
  // escapes in the picture's address below.
  EXPECT_NE(awkward.find("<title>This page is called a b#?%&amp;&#39;&quot;&lt;x - Pages with awkward names</title>"),
            std::string::npos);
  EXPECT_NE(awkward.find("<img src=\"a%20b%23%3F%25%26%27%22%3Cx.png\""), std::string::npos);
  EXPECT_NE(test::read_file(site_.file("site/caf\xE9.html"))
                .find("<title>This page is called caf\xC3\xA9 - Pages with awkward names</title>"),
            std::string::npos);
}

// Publishes into a folder that is already there, unlike the test above, which has the tool make
// it.
TEST_F(PublishTest, SampleIssueSiteHoldsEveryReachablePageAsRenderedAndNeedsNothingElse) {
  const test::ProcessResult result = test::run_tool({"publish", "--dir", sample_issue(), "--out", site_.path()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // Rendered into the site folder after publishing. That PNG and the JSON beside it do not disturb
  // the loop below, which looks at names ending in ".html".
  const Rendered main = render(sample_issue(), {"main.tvr"}, site_.file("render-main.png"));
  // Pixels are compared, not file bytes, so the two PNGs may be encoded differently.
  EXPECT_EQ(first_difference(decode_png(test::read_file(site_.file("main.tvr.png"))),
                             decode_png(test::read_file(site_.file("render-main.png")))),
            "");
  for (const std::string& name : files_in(site_.path())) {
    if (name.size() < 5 || name.substr(name.size() - 5) != ".html") continue;
    const std::string html = test::read_file(site_.file(name));
    // The three searches cover scripts, absolute addresses of whatever scheme, and resources
    // loaded from styles.
    EXPECT_EQ(html.find("<script"), std::string::npos) << name;
    EXPECT_EQ(html.find("://"), std::string::npos) << name << " loads something from elsewhere";
    EXPECT_EQ(html.find("url("), std::string::npos) << name;
    // The sample has no dead links, so here an anchor without an href is an error, where the
    // awkward issue expects one.
    for (const Anchor& anchor : anchors_of(html)) {
      EXPECT_TRUE(anchor.has_href) << name << ": " << anchor.text;
      EXPECT_TRUE(std::filesystem::exists(site_.file(anchor.file))) << name << " links to " << anchor.file;
    }
  }
  // Every page a link of the main page names is part of the site.
  for (const Link& link : main.links) EXPECT_TRUE(std::filesystem::exists(site_.file(link.target + ".html")));
}

TEST_F(PublishTest, TheSoundtrackIsAnOggControlUnderEveryPageWhichIsOtherwiseUnchanged) {
  const std::vector<std::pair<std::string, std::string>> pages = {
      {"main.tvr", "<lcol>255,0,0>A page with music\r<link=two.tvr>the next page</link>\r"},
      {"two.tvr", "Another page\r"}};
  const std::string tone = music_fixture::as_text(music_fixture::tone_ogg(44100, 0.3));
  std::vector<std::pair<std::string, std::string>> with_music = pages;
  // The music entries stand among the pages and after them. The 500 bytes of "x" under the name
  // music.xm are no module; they are there to be refused.
  with_music.insert(with_music.begin() + 1, {"music.mod", music_fixture::as_text(music_fixture::sample_module())});
  with_music.push_back({"music.xm", std::string(500, 'x')});
  with_music.push_back({"music2.ogg", tone});
  test::TempDir silent_issue, music_issue;
  // Both issues get the same library and the same pages, so a difference between the two sites can
  // come from the music entries alone.
  for (const auto& [dir, entries] : {std::pair{&silent_issue, pages}, std::pair{&music_issue, with_music}}) {
    test::write_file(dir->file("library.dat"), test::read_file(sample_issue() + "/library.dat"));
    test::write_file(dir->file("articles.dat"), test::make_archive(entries));
  }
  const std::string silent_site = site_.file("silent"), music_site = site_.file("music");
  ASSERT_EQ(test::run_tool({"publish", "--dir", silent_issue.path(), "--out", silent_site}).status, 0);
  const test::ProcessResult result = test::run_tool({"publish", "--dir", music_issue.path(), "--out", music_site});
  ASSERT_EQ(result.status, 0) << result.err;
  // An unreadable track is reported and skipped, and the publish still succeeds.
  EXPECT_EQ(result.err, "tavro-tool: warning: music.xm: not a module the player reads; left out of the site\n");

  // The refused entry takes no number: music.mod becomes soundtrack1 and music2.ogg soundtrack2,
  // with no gap for music.xm.
  std::set<std::string> expected_files = files_in(silent_site);
  expected_files.insert({"soundtrack1.ogg", "soundtrack2.ogg"});
  EXPECT_EQ(files_in(music_site), expected_files);
  // The module rendered once through, the Ogg entry as it is.
  Result<std::unique_ptr<MusicDecoder>> rendered =
      open_music("music.ogg", music_fixture::as_bytes(test::read_file(music_site + "/soundtrack1.ogg")));
  ASSERT_TRUE(rendered.ok());
  EXPECT_EQ((*rendered)->rate(), 48000);
  // Room for 4096 frames of two samples each. The decoder is asked for frames and answers in
  // frames, so the loop below adds up frames, not samples, until it gets 0.
  std::vector<int16_t> block(2 * 4096);
  size_t frames = 0;
  for (size_t got; (got = (*rendered)->render(block.data(), 4096)) > 0;) frames += got;
  // 30.8 seconds at 48000 frames a second are 1478400 frames; the tolerance of 0.15 seconds allows
  // 7200 either way. A module that looped would go far beyond that.
  EXPECT_NEAR(double(frames) / 48000, 30.8, 0.15);
  // An entry that is already Ogg is copied byte for byte and keeps its own rate of 44100.
  EXPECT_EQ(test::read_file(music_site + "/soundtrack2.ogg"), tone);

  const std::string controls =
      "<audio controls loop preload=\"none\" src=\"soundtrack1.ogg\" aria-label=\"Soundtrack, part 1 of 2\" "
      "style=\"display:block;width:640px\"></audio>\n"
      "<audio controls loop preload=\"none\" src=\"soundtrack2.ogg\" aria-label=\"Soundtrack, part 2 of 2\" "
      "style=\"display:block;width:640px\"></audio>\n";
  // The expected page is the silent one with the controls put in right before its last "</main>".
  // Comparing the whole text shows that nothing else on the page changed, index.html included.
  for (const std::string name : {"index.html", "main.tvr.html", "two.tvr.html"}) {
    std::string expected = test::read_file(silent_site + "/" + name);
    const size_t main_end = expected.rfind("</main>");
    ASSERT_NE(main_end, std::string::npos) << name;
    expected.insert(main_end, controls);
    EXPECT_EQ(test::read_file(music_site + "/" + name), expected) << name;
  }
}

// The main page links nowhere, so help.tvr is published for its own sake, and keys.tvr because
// help links to it. Nothing leads to unlinked.tvr, and it stays out.
TEST_F(PublishTest, HelpAndThePagesItLeadsToArePublishedAndEveryPageLinksToHelp) {
  test::TempDir issue;
  test::write_file(issue.file("library.dat"), test::read_file(sample_issue() + "/library.dat"));
  test::write_file(issue.file("articles.dat"),
                   test::make_archive({{"main.tvr", "Main page\r"},
                                       {"help.tvr", "Help\r<link=keys.tvr>the keys</link>\r"},
                                       {"keys.tvr", "Keys\r"},
                                       {"unlinked.tvr", "Nobody links here\r"}}));
  const test::ProcessResult result =
      test::run_tool({"publish", "--dir", issue.path(), "--out", site_.path(), "--lang", "de-CH"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The exact set: index.html and a page with its picture for main, help and keys.
  EXPECT_EQ(files_in(site_.path()), (std::set<std::string>{"index.html", "main.tvr.html", "main.tvr.png", "help.tvr.html",
                                                           "help.tvr.png", "keys.tvr.html", "keys.tvr.png"}));
  for (const std::string name : {"index.html", "main.tvr.html", "help.tvr.html", "keys.tvr.html"}) {
    const std::string html = test::read_file(site_.file(name));
    EXPECT_NE(html.find("<html lang=\"de-CH\">"), std::string::npos) << name;
    // The search for the help link starts at this position, so a link within the page picture does
    // not count, and without the nav element nothing is found.
    const size_t chrome = html.find("<nav class=\"chrome\"");
    EXPECT_GT(chrome, html.find("</main>")) << name << ": the help link lies outside the page picture";
    EXPECT_NE(html.find("<a href=\"help.tvr.html\">Help</a>", chrome), std::string::npos) << name;
  }
  // A page's own first line comes first, then the main page's. The main page itself, below, has
  // its line just once.
  EXPECT_NE(test::read_file(site_.file("keys.tvr.html")).find("<title>Keys - Main page</title>"), std::string::npos);

  // Without a help page, no help link.
  test::write_file(issue.file("articles.dat"), test::make_archive({{"main.tvr", "Main page\r"}}));
  // A second folder, because the help files of the first run are still in site_.
  test::TempDir bare;
  ASSERT_EQ(test::run_tool({"publish", "--dir", issue.path(), "--out", bare.path()}).status, 0);
  const std::string main = test::read_file(bare.file("main.tvr.html"));
  EXPECT_EQ(main.find("<nav"), std::string::npos);
  // The language when --lang is not given.
  EXPECT_NE(main.find("<html lang=\"en\">"), std::string::npos);
  EXPECT_NE(main.find("<title>Main page</title>"), std::string::npos);
}

// Status 1 stands for an issue that cannot be published, status 2 for a command line that cannot
// be carried out.
TEST_F(PublishTest, RefusesAnIssueWithoutMainPageAndUsageErrors) {
  test::TempDir issue;
  test::write_file(issue.file("library.dat"), test::read_file(sample_issue() + "/library.dat"));
  test::write_file(issue.file("articles.dat"), test::make_archive({{"other.tvr", "text\r"}}));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // The whole error text is compared, so usage errors must name the offending option or value and
  // point to the help. The last value carries a quote and angle brackets, which would end the lang
  // attribute it is meant for.
  const Case cases[] = {
      {{"publish", "--dir", issue.path(), "--out", site_.file("s")}, 1,
       "tavro-tool: articles.dat holds no page main.tvr\n"},
      {{"publish", "--dir", issue.path()}, 2, "tavro-tool: publish needs --out SITE (see 'tavro-tool publish --help')\n"},
      {{"publish", "--out", site_.file("s"), "--depth"}, 2,
       "tavro-tool: unknown option --depth (see 'tavro-tool publish --help')\n"},
      {{"publish", "--out", site_.file("s"), "main.tvr"}, 2,
       "tavro-tool: unexpected argument main.tvr (see 'tavro-tool publish --help')\n"},
      {{"publish", "--out", site_.file("s"), "--lang", "en\"><x"}, 2,
       "tavro-tool: --lang needs a language tag such as en or de-CH, not 'en\"><x' (see 'tavro-tool publish --help')\n"},
  };
  for (const Case& c : cases) {
    const test::ProcessResult result = test::run_tool(c.args);
    EXPECT_EQ(result.status, c.status) << c.err;
    EXPECT_EQ(result.err, c.err);
  }
  // Four of the five cases name this folder, so it must still be missing after all of them.
  EXPECT_FALSE(std::filesystem::exists(site_.file("s"))) << "nothing is made for an issue that cannot be published";

  // An ordinary file stands where the folder should go.
  test::write_file(site_.file("file"), "x");
  const test::ProcessResult onto_file =
      test::run_tool({"publish", "--dir", sample_issue(), "--out", site_.file("file")});
  EXPECT_EQ(onto_file.status, 2);
  // The message has to start with this text; the reason after the last colon is not compared.
  EXPECT_EQ(onto_file.err.rfind("tavro-tool: cannot make the folder " + site_.file("file") + ": ", 0), 0u)
      << onto_file.err;
}

}  // namespace
}  // namespace sitetest
