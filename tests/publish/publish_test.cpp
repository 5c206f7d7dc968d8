// tavro-tool publish: the files of the site, the names they get, and what the
// pages hold, read from the files themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <tuple>

#include "music/music.h"
#include "page/conventions.h"
#include "tests/music/music_fixtures.h"
#include "tests/page/page_fixture.h"
#include "tests/publish/site_fixture.h"
#include "tests/support/support.h"

namespace sitetest {
namespace {

// A set, so that comparisons do not depend on the order in which the directory lists its entries.
// Subfolders are not entered; one would show up as a name of its own.
std::set<std::string> files_in(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// Yields raw bytes, so "caf%E9" gives the Latin-1 name the file has on disk. A % with fewer than
// two characters after it is copied as it stands; two characters that are not hex make std::stoi
// throw.
std::string percent_decoded(const std::string& url) {
  std::string out;
  for (size_t i = 0; i < url.size(); ++i) {
    if (url[i] == '%' && i + 2 < url.size()) {
      out += char(std::stoi(url.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += url[i];
    }
  }
  return out;
}

// An anchor without an href is kept too, with has_href false and an empty file, so that a link
// leading nowhere can be told from one that was left out.
struct Anchor {
  bool has_href = false;
  std::string file;  // the href, percent-decoded
  std::string text;  // the text inside it, as written in the HTML
};

// The anchors over the page picture (not those of the issue's own links under it).
std::vector<Anchor> anchors_of(const std::string& html) {
  std::vector<Anchor> anchors;
  // Without a </main>, find gives npos and the whole text is searched. The cut is held in a named
  // string because the regex iterators point into it.
  const std::string page = html.substr(0, html.find("</main>"));
  // Group 1 is the whole href attribute, 2 its value and 3 the inside. The lazy .*? stops at the
  // first </a>, so neighbouring anchors are not run together, and since . matches no line break an
  // anchor has to stand on one line.
  const std::regex anchor("<a( href=\"([^\"]*)\")?[^>]*>(.*?)</a>");
  const std::regex text_run("<span class=\"t\"[^>]*>([^<]*)</span>");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), anchor); it != std::sregex_iterator(); ++it) {
    const std::string inside = (*it)[3];
    std::string text;
    for (auto run = std::sregex_iterator(inside.begin(), inside.end(), text_run); run != std::sregex_iterator(); ++run) {
      text += (*run)[1];
    }
    // Without an href group 2 is unmatched and converts to an empty string.
    anchors.push_back({(*it)[1].matched, percent_decoded((*it)[2]), text});
  }
  return anchors;
}

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
  // Lets EXPECT_EQ compare boxes, and vectors of them, field by field.
  bool operator==(const Box&) const = default;
};

// GoogleTest finds this by the argument's namespace and prints boxes with it when a check fails,
// so it has to stay in the same namespace as Box.
std::ostream& operator<<(std::ostream& out, const Box& box) {
  return out << "(" << box.x << ", " << box.y << ", " << box.width << " x " << box.height << ")";
}

// An anchor over the page picture as the site places it.
struct PlacedLink {
  int link = -1;   // the index of its record, from its place in the stack of anchors
  Box hit;         // where the mouse follows it
  Box underline;   // height 0 when it has none
  std::vector<Box> runs;  // its text: the place and height of each run (the width is the browser's)
};

// Reads the placement back from the inline styles, in the exact attribute order the pattern spells
// out. An anchor written in another way is skipped without an error, so a caller has to compare
// the number of results with the number of links.
std::vector<PlacedLink> placed_links(const std::string& html, int link_count) {
  std::vector<PlacedLink> links;
  const std::string page = html.substr(0, html.find("</main>"));
  // Groups 1 to 4 are the hit box, 5 the z-index, 6 the optional underline span with 7 to 9 as its
  // x, y and width, and 10 the rest of the anchor. The underline's height is part of the pattern,
  // so one that is not 1 high is not taken as an underline.
  const std::regex anchor(
      "<a[^>]*><span class=\"hit\" style=\"--x:(-?[0-9]+);--y:(-?[0-9]+);--w:([0-9]+);--h:([0-9]+);z-index:([0-9]+)\">"
      "</span>(<span class=\"u\" style=\"--x:(-?[0-9]+);--y:(-?[0-9]+);--w:([0-9]+);--h:1\"></span>)?(.*?)</a>");
  const std::regex text_run("<span class=\"t\" style=\"--x:(-?[0-9]+);--y:(-?[0-9]+);--h:([0-9]+);");
  auto number = [](const std::ssub_match& m) { return std::stoi(m.str()); };
  for (auto it = std::sregex_iterator(page.begin(), page.end(), anchor); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    PlacedLink link;
    // With 3 links, z-index 3 is record 0 and z-index 1 is record 2, so where links overlap the
    // earlier record gets the mouse.
    link.link = link_count - number(m[5]);  // the first record lies on top
    link.hit = {number(m[1]), number(m[2]), number(m[3]), number(m[4])};
    if (m[6].matched) link.underline = {number(m[7]), number(m[8]), number(m[9]), 1};
    const std::string inside = m[10];
    for (auto run = std::sregex_iterator(inside.begin(), inside.end(), text_run); run != std::sregex_iterator(); ++run) {
      // The style gives no width for a run, so the box holds 0 there.
      link.runs.push_back({number((*run)[1]), number((*run)[2]), 0, number((*run)[3])});
    }
    links.push_back(std::move(link));
  }
  return links;
}

// Searches the whole page and returns the pictures in the order of the HTML, which need not be
// that of the render's slots; compare them sorted.
std::vector<Box> placed_pictures(const std::string& html) {
  std::vector<Box> pictures;
  const std::regex picture(
      "<span class=\"pic\" role=\"img\" aria-label=\"[^\"]*\" "
      "style=\"--x:(-?[0-9]+);--y:(-?[0-9]+);--w:([0-9]+);--h:([0-9]+)\">");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), picture); it != std::sregex_iterator(); ++it) {
    pictures.push_back({std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3]), std::stoi((*it)[4])});
  }
  return pictures;
}

// GoogleTest builds a new fixture for each test, so no test finds the files another one published.
class PublishTest : public ::testing::Test {
 protected:
  test::TempDir site_;
};

TEST_F(PublishTest, AwkwardPageNamesGetSafeDistinctFilesThatTheLinksReach) {
  test::TempDir issue;
  make_awkward_issue(issue.path());
  const test::ProcessResult result = test::run_tool({"publish", "--dir", issue.path(), "--out", site_.file("site")});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "published 7 pages to " + site_.file("site") + "\n");
  EXPECT_EQ(result.err, "tavro-tool: warning: main.tvr links to gone.tvr, which articles.dat does not hold\n");

  // Maps a page's name to the stem of its files. In "../up" the leading dot and the slash become
  // _, which keeps the file inside the site and visible. "a/b" and "a_b" would both be a_b, so one
  // gets ~2, and "index" gets it because index.html is taken by the site's first page.
  const std::map<std::string, std::string> stems = {
      {"main.tvr", "main.tvr"}, {"a b#?%&'\"<x", "a b#?%&'\"<x"}, {"../up", "_._up"}, {"a/b", "a_b"},
      {"a_b", "a_b~2"},         {"index", "index~2"},             {"caf\xE9", "caf\xE9"},
  };
  std::set<std::string> want{"index.html"};
  // Seven pages with an HTML file and a picture each, plus index.html, make 15 files; comparing
  // whole sets also catches a stray one.
  for (const auto& [page, stem] : stems) want.insert({stem + ".html", stem + ".png"});
  EXPECT_EQ(files_in(site_.file("site")), want);

  const std::string main = test::read_file(site_.file("site/main.tvr.html"));
  // The first page is a byte for byte copy of the main page under a second name.
  EXPECT_EQ(test::read_file(site_.file("site/index.html")), main);
  const std::vector<Anchor> anchors = anchors_of(main);
  // The main page links to the awkward pages in the order of kAwkwardPages, then to gone.tvr. The
  // count has to hold before the loop indexes the anchors.
  ASSERT_EQ(anchors.size(), kAwkwardPages.size() + 1);
  for (size_t k = 0; k < kAwkwardPages.size(); ++k) {
    EXPECT_TRUE(anchors[k].has_href) << kAwkwardPages[k];
    EXPECT_EQ(anchors[k].file, stems.at(kAwkwardPages[k]) + ".html") << kAwkwardPages[k];
  }
  EXPECT_FALSE(anchors.back().has_href) << "a link to a page the issue does not hold leads nowhere";
  EXPECT_EQ(anchors.back().text, "a page the issue does not hold");
  EXPECT_EQ(anchors[0].text, "open this one");

  // Titled by their first line, then the main page's.
  const std::string awkward = test::read_file(site_.file("site/a b#?%&'\"<x.html"));
  // One name takes three spellings: its own bytes on disk, character references in the title and
  // percent escapes in the picture's URL.
  EXPECT_NE(awkward.find("<title>This page is called a b#?%&amp;&#39;&quot;&lt;x - Pages with awkward names</title>"),
            std::string::npos);
  EXPECT_NE(awkward.find("<img src=\"a%20b%23%3F%25%26%27%22%3Cx.png\""), std::string::npos);
  EXPECT_NE(test::read_file(site_.file("site/caf\xE9.html"))
                .find("<title>This page is called caf\xC3\xA9 - Pages with awkward names</title>"),
            std::string::npos);
}

TEST_F(PublishTest, SampleIssueSiteHoldsEveryReachablePageAsRenderedAndNeedsNothingElse) {
  const test::ProcessResult result = test::run_tool({"publish", "--dir", sample_issue(), "--out", site_.path()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // Rendered into the site's own folder; being a PNG, it is passed over by the loop over the HTML
  // files below.
  const Rendered main = render(sample_issue(), {"main.tvr"}, site_.file("render-main.png"));
  // Compares decoded pixels, not file bytes, so a difference in PNG compression alone does not
  // fail the test.
  EXPECT_EQ(first_difference(decode_png(test::read_file(site_.file("main.tvr.png"))),
                             decode_png(test::read_file(site_.file("render-main.png")))),
            "");
  for (const std::string& name : files_in(site_.path())) {
    // The size is checked first because size() - 5 is unsigned and would wrap around for a shorter
    // name, and substr would then throw.
    if (name.size() < 5 || name.substr(name.size() - 5) != ".html") continue;
    const std::string html = test::read_file(site_.file(name));
    EXPECT_EQ(html.find("<script"), std::string::npos) << name;
    // Absolute addresses contain "://" and style sheets load through "url(", so the absence of
    // both, and of scripts, is what lets the page work from its folder alone.
    EXPECT_EQ(html.find("://"), std::string::npos) << name << " loads something from elsewhere";
    EXPECT_EQ(html.find("url("), std::string::npos) << name;
    for (const Anchor& anchor : anchors_of(html)) {
      EXPECT_TRUE(anchor.has_href) << name << ": " << anchor.text;
      EXPECT_TRUE(std::filesystem::exists(site_.file(anchor.file))) << name << " links to " << anchor.file;
    }
  }
  // Every page a link of the main page names is part of the site.
  for (const Link& link : main.links) EXPECT_TRUE(std::filesystem::exists(site_.file(link.target + ".html")));
}

// On every page of a site the anchors and pictures lie where `render` places
// the page's links and pictures: each anchor over the pixels strictly inside
// its link's rectangle, underlined on the row the reader underlines, with the
// first text drawn inside it there; each picture over its slot, at the render
// offset, and no picture over an empty slot. The sample's pages, and a page of
// overlapping links, a link over two lines and an empty slot.
TEST_F(PublishTest, TheTextLayerLiesOverTheLinksAndPicturesWhereRenderPlacesThem) {
  test::TempDir edges;
  test::write_file(edges.file("library.dat"), test::read_file(sample_issue() + "/library.dat"));
  // The second picture slot is as large as box.pcx, while the first is 0 wide and must get no
  // picture. The last link breaks over two lines, so only its first line lies in the link's
  // rectangle.
  test::write_file(
      edges.file("articles.dat"),
      test::make_archive({{"main.tvr", "<font>Arial<>Edges\r<img>0,16,box.pcx,LEFT><img>30,20,box.pcx,RIGHT>\r"
                                       "<link=next.tvr>one two three</link><pos=30><link=next.tvr>four</link>\r"
                                       "Read <link=next.tvr>the page\rthat comes next</link> and return.\r"},
                          {"next.tvr", "Next\r<link=main.tvr>back</link>\r"},
                          {"box.pcx", pagetest::pcx_picture(30, 20, [](int, int) { return make_pixel(200, 30, 30); })}}));
  test::TempDir work;
  // These two gather over both issues what the loops met, so that the checks at the end can tell a
  // real pass from one that compared nothing.
  int deepest_link = 0;
  size_t pictures = 0;
  for (const std::string& issue : {sample_issue(), edges.path()}) {
    SCOPED_TRACE(issue);
    const std::string site = work.file("site");
    // Both issues publish to the same folder. Pages left from the first would otherwise be looked
    // up in the second, which does not hold them.
    std::filesystem::remove_all(site);
    ASSERT_EQ(test::run_tool({"publish", "--dir", issue, "--out", site}).status, 0);
    for (const std::string& file : files_in(site)) {
      // The suffix is 9 characters long. index.html falls out here, and no page name could be cut
      // from it for render.
      if (file.size() < 9 || file.substr(file.size() - 9) != ".tvr.html") continue;
      // Cuts off ".html": "main.tvr.html" gives "main.tvr", the page's name in the archive.
      const std::string page = file.substr(0, file.size() - 5);
      SCOPED_TRACE(page);
      const std::string html = test::read_file(site + "/" + file);
      const Rendered rendered = render(issue, {page}, work.file("page.png"));
      EXPECT_NE(html.find("<div class=\"page\" style=\"--rows:" + std::to_string(rendered.canvas_rows) + "\">"),
                std::string::npos);

      std::vector<PlacedLink> placed = placed_links(html, int(rendered.links.size()));
      // The anchors need not stand in the HTML in record order. Sorted by index, placed[k] belongs
      // to rendered.links[k].
      std::sort(placed.begin(), placed.end(), [](const PlacedLink& a, const PlacedLink& b) { return a.link < b.link; });
      ASSERT_EQ(placed.size(), rendered.links.size());
      for (size_t k = 0; k < placed.size(); ++k) {
        const Link& link = rendered.links[k];
        // The expected boxes below have no cutting in them, so they are right only for links that
        // lie wholly inside the canvas.
        ASSERT_TRUE(link.x_start >= 0 && link.x_end <= kScreenWidth && link.top >= 0 &&
                    link.bottom <= rendered.canvas_rows)
            << "the links lie inside the canvas, where nothing of them is cut";
        deepest_link = std::max(deepest_link, link.bottom);
        // With the counts equal, this shows that each record has exactly one anchor, with no index
        // used twice or left out.
        EXPECT_EQ(placed[k].link, int(k));
        // A link from (10, 20) to (60, 34) is followed over 49 x 13 pixels at (11, 21) and
        // underlined on row 32 from column 10, 50 wide.
        EXPECT_EQ(placed[k].hit, (Box{link.x_start + 1, link.top + 1, link.x_end - link.x_start - 1,
                                      link.bottom - link.top - 1}))
            << link.target;
        EXPECT_EQ(placed[k].underline, (Box{link.x_start, link.bottom - 2, link.x_end - link.x_start, 1}))
            << link.target;
        ASSERT_FALSE(placed[k].runs.empty()) << link.target;
        const Box& run = placed[k].runs.front();  // a link's rectangle is that of its first line
        // Only the start of the run is checked sideways, as its width is up to the browser, but
        // its full height has to fit the link's rectangle.
        EXPECT_TRUE(run.x >= link.x_start && run.x < link.x_end && run.y >= link.top &&
                    run.y + run.height <= link.bottom)
            << link.target << ": its text starts at " << run;
      }

      std::vector<Box> want;
      for (const Slot& slot : rendered.images) {
        if (slot.width <= 0 || slot.height <= 0) continue;
        // Slots are given in page columns, the site's pictures in canvas columns; the render
        // offset lies between them.
        want.push_back({slot.x + int(kPageRenderOffset), slot.y, slot.width, slot.height});
      }
      std::vector<Box> got = placed_pictures(html);
      // Sorted by row, then column, the two lists compare whatever order each came in, and a
      // picture that is missing or placed twice still shows.
      auto by_place = [](const Box& a, const Box& b) { return std::tie(a.y, a.x) < std::tie(b.y, b.x); };
      std::sort(want.begin(), want.end(), by_place);
      std::sort(got.begin(), got.end(), by_place);
      EXPECT_EQ(got, want);
      pictures += want.size();
    }
  }
  EXPECT_GT(deepest_link, kScreenHeight) << "a link below the first screen";
  EXPECT_GT(pictures, 0u);
}

TEST_F(PublishTest, TheSoundtrackIsOneOggInArchiveOrderAndOneControlUnderEveryPageWhichIsOtherwiseUnchanged) {
  const std::vector<std::pair<std::string, std::string>> pages = {
      {"main.tvr", "<lcol>255,0,0>A page with music\r<link=two.tvr>the next page</link>\r"},
      {"two.tvr", "Another page\r"}};
  const std::string tone = music_fixture::as_text(music_fixture::tone_ogg(44100, 0.3));
  std::vector<std::pair<std::string, std::string>> with_music = pages;
  // Inserted between the two pages, so the archive holds music among its pages and the module
  // comes before the Ogg entry, the order the soundtrack has to keep.
  with_music.insert(with_music.begin() + 1, {"music.mod", music_fixture::as_text(music_fixture::sample_module())});
  // 500 letters that form no module: the entry must cost a warning, not the whole site.
  with_music.push_back({"music.xm", std::string(500, 'x')});
  with_music.push_back({"music2.ogg", tone});
  test::TempDir silent_issue, music_issue;
  // The two issues differ in nothing but the music entries, so a difference between their sites
  // comes from the music.
  for (const auto& [dir, entries] : {std::pair{&silent_issue, pages}, std::pair{&music_issue, with_music}}) {
    test::write_file(dir->file("library.dat"), test::read_file(sample_issue() + "/library.dat"));
    test::write_file(dir->file("articles.dat"), test::make_archive(entries));
  }
  const std::string silent_site = site_.file("silent"), music_site = site_.file("music");
  ASSERT_EQ(test::run_tool({"publish", "--dir", silent_issue.path(), "--out", silent_site}).status, 0);
  const test::ProcessResult result = test::run_tool({"publish", "--dir", music_issue.path(), "--out", music_site});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "tavro-tool: warning: music.xm: not a module the player reads; left out of the site\n");

  // Music may add one file and nothing else: three entries still make a single soundtrack.ogg, and
  // no page or picture comes or goes.
  std::set<std::string> expected_files = files_in(silent_site);
  expected_files.insert("soundtrack.ogg");
  EXPECT_EQ(files_in(music_site), expected_files);
  // One stream at 48,000 Hz: the module rendered once through, then the
  // Ogg entry's 0.3 s of 440 Hz brought from 44,100 Hz.
  Result<std::unique_ptr<MusicDecoder>> rendered =
      open_music("music.ogg", music_fixture::as_bytes(test::read_file(music_site + "/soundtrack.ogg")));
  ASSERT_TRUE(rendered.ok());
  EXPECT_EQ((*rendered)->rate(), 48000);
  // render counts frames, and a stereo frame is two samples, so 4096 frames need room for 8192 and
  // got frames append 2 * got. A return of 0 ends the stream.
  std::vector<int16_t> samples, block(2 * 4096);
  for (size_t got; (got = (*rendered)->render(block.data(), 4096)) > 0;) {
    samples.insert(samples.end(), block.begin(), block.begin() + std::ptrdiff_t(2 * got));
  }
  // Half the samples are frames, and 31.1 s are expected. The tolerance is under the tone's 0.3 s,
  // so a soundtrack that lost the tone, 30.8 s long, would fail.
  EXPECT_NEAR(double(samples.size() / 2) / 48000, 30.8 + 0.3, 0.15);
  // The last 0.2 s is the tone: 88 cycles, each crossing zero twice, in the left channel.
  const size_t tail = 2 * 48000 / 5;
  ASSERT_GT(samples.size(), tail);
  int crossings = 0;
  // Steps of 2 stay in the left channel. The start is moved on by one frame so that samples[i - 2]
  // still lies in the tail.
  for (size_t i = samples.size() - tail + 2; i < samples.size(); i += 2) {
    crossings += (samples[i - 2] < 0) != (samples[i] < 0) ? 1 : 0;
  }
  // This also proves the change of rate: the 44,100 Hz samples played unchanged at 48,000 Hz would
  // sound at about 479 Hz and cross zero some 192 times.
  EXPECT_NEAR(crossings, 176, 4);
  // A sine has an RMS of its peak divided by the square root of 2; at half of full scale that is
  // about 11,585.
  EXPECT_NEAR(music_fixture::rms(samples, samples.size() - tail, samples.size()), 0.5 * 32767 / std::sqrt(2.0), 1500);

  const std::string controls =
      "<audio class=\"sound\" controls loop preload=\"none\" src=\"soundtrack.ogg\" aria-label=\"Soundtrack\">"
      "</audio>\n";
  for (const std::string name : {"index.html", "main.tvr.html", "two.tvr.html"}) {
    // The expected page is the silent one with the control put in right before its last </main>,
    // so any other change that music makes to a page fails.
    std::string expected = test::read_file(silent_site + "/" + name);
    const size_t main_end = expected.rfind("</main>");
    ASSERT_NE(main_end, std::string::npos) << name;
    expected.insert(main_end, controls);
    EXPECT_EQ(test::read_file(music_site + "/" + name), expected) << name;
  }
}

// A language the site's own words are not written in keeps them English and says so.
TEST_F(PublishTest, ALanguageWithoutTheSitesWordsKeepsThemEnglishWithAWarning) {
  test::TempDir issue;
  test::write_file(issue.file("library.dat"), test::read_file(sample_issue() + "/library.dat"));
  test::write_file(issue.file("articles.dat"),
                   test::make_archive({{"main.tvr", "Main page\r<link=help.tvr>help</link>\r"}, {"help.tvr", "Help\r"}}));
  const test::ProcessResult result =
      test::run_tool({"publish", "--dir", issue.path(), "--out", site_.path(), "--lang", "el"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The missing words are a warning only: the status stays 0 and the site is written.
  EXPECT_EQ(result.err, "tavro-tool: warning: the site's own words are not written in el; they stay English\n");
  const std::string html = test::read_file(site_.file("index.html"));
  // The pages keep the language asked for, as their text is in it, though the help link beside
  // them is in English.
  EXPECT_NE(html.find("<html lang=\"el\">"), std::string::npos);
  EXPECT_NE(html.find("<a href=\"help.tvr.html\">Help</a>"), std::string::npos);
}

TEST_F(PublishTest, HelpAndThePagesItLeadsToArePublishedAndEveryPageLinksToHelp) {
  test::TempDir issue;
  test::write_file(issue.file("library.dat"), test::read_file(sample_issue() + "/library.dat"));
  test::write_file(issue.file("articles.dat"),
                   test::make_archive({{"main.tvr", "Main page\r"},
                                       {"help.tvr", "Help\r<link=keys.tvr>the keys</link>\r"},
                                       {"keys.tvr", "Keys\r"},
                                       {"unlinked.tvr", "Nobody links here\r"}}));
  // The main page links to nothing, so help.tvr has to be published on its own account and
  // keys.tvr is reached through it. unlinked.tvr is reached from neither and stays out of the
  // site.
  const test::ProcessResult result =
      test::run_tool({"publish", "--dir", issue.path(), "--out", site_.path(), "--lang", "de-CH"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(files_in(site_.path()), (std::set<std::string>{"index.html", "main.tvr.html", "main.tvr.png", "help.tvr.html",
                                                           "help.tvr.png", "keys.tvr.html", "keys.tvr.png"}));
  for (const std::string name : {"index.html", "main.tvr.html", "help.tvr.html", "keys.tvr.html"}) {
    const std::string html = test::read_file(site_.file(name));
    EXPECT_NE(html.find("<html lang=\"de-CH\">"), std::string::npos) << name;
    // If there is no nav this is npos, and the search for the help link that starts from it finds
    // nothing and fails.
    const size_t chrome = html.find("<nav class=\"chrome\"");
    EXPECT_GT(chrome, html.find("</main>")) << name << ": the help link lies outside the page picture";
    // The site's own words follow the language of the pages.
    EXPECT_NE(html.find("<a href=\"help.tvr.html\">Hilfe</a>", chrome), std::string::npos) << name;
  }
  // A page is titled by its own first line and then the main page's; the main page has its line
  // just once, as checked further down.
  EXPECT_NE(test::read_file(site_.file("keys.tvr.html")).find("<title>Keys - Main page</title>"), std::string::npos);

  // Without a help page, no help link.
  test::write_file(issue.file("articles.dat"), test::make_archive({{"main.tvr", "Main page\r"}}));
  // A new folder, because site_ already holds the help pages from the first run.
  test::TempDir bare;
  ASSERT_EQ(test::run_tool({"publish", "--dir", issue.path(), "--out", bare.path()}).status, 0);
  const std::string main = test::read_file(bare.file("main.tvr.html"));
  EXPECT_EQ(main.find("<nav"), std::string::npos);
  // No --lang was given this time, so this is the default.
  EXPECT_NE(main.find("<html lang=\"en\">"), std::string::npos);
  EXPECT_NE(main.find("<title>Main page</title>"), std::string::npos);
}

TEST_F(PublishTest, RefusesAnIssueWithoutMainPageAndUsageErrors) {
  test::TempDir issue;
  test::write_file(issue.file("library.dat"), test::read_file(sample_issue() + "/library.dat"));
  test::write_file(issue.file("articles.dat"), test::make_archive({{"other.tvr", "text\r"}}));
  // Status 1 is for an issue that cannot be published, 2 for a command line that is wrong.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // The language tag is written into an attribute of each page, so one with a quote or an angle
  // bracket is refused rather than put there.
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
  // The cases that name an output folder share this one, so a single check after the loop covers
  // them.
  EXPECT_FALSE(std::filesystem::exists(site_.file("s"))) << "nothing is made for an issue that cannot be published";

  // An ordinary file stands where the folder should go. The issue is a good one, so the folder is
  // the only thing that can fail.
  test::write_file(site_.file("file"), "x");
  const test::ProcessResult onto_file =
      test::run_tool({"publish", "--dir", sample_issue(), "--out", site_.file("file")});
  EXPECT_EQ(onto_file.status, 2);
  // rfind with position 0 matches only at the start, so this tests the beginning of the message
  // and leaves the reason after the colon open.
  EXPECT_EQ(onto_file.err.rfind("tavro-tool: cannot make the folder " + site_.file("file") + ": ", 0), 0u)
      << onto_file.err;
}

}  // namespace
}  // namespace sitetest
