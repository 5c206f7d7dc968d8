// The sample issue that the run command opens: its archives are built, every
// page renders as the reader shows it, and links from the main page reach
// every page and lead nowhere else.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/png_file.h"
#include "tests/support/support.h"

namespace {

// A name counts wherever it stands in the listing, so neither the order of entries nor further
// ones matter.
TEST(SampleIssue, LibraryHoldsTheSixFontStripsAndTheLoadingPicture) {
  const test::ProcessResult result = test::run_tool({"list", std::string(TAVRO_ISSUE_DIR) + "/library.dat"});
  ASSERT_EQ(result.status, 0) << result.err;
  for (const char* entry : {"fonts.pcx", "fontl.pcx", "arial.pcx", "ariala.pcx", "arials.pcx", "ariall.pcx",
                            "loading.pcx"}) {
    EXPECT_NE(result.out.find(entry), std::string::npos) << entry;
  }
}

TEST(SampleIssue, LoadingPictureIsThreeHundredTwentyByTwoHundred) {
  test::TempDir out;
  const test::ProcessResult extracted = test::run_tool(
      {"extract", std::string(TAVRO_ISSUE_DIR) + "/library.dat", "loading.pcx", "-o", out.file("loading.pcx")});
  ASSERT_EQ(extracted.status, 0) << extracted.err;
  const test::ProcessResult result = test::run_tool({"topng", out.file("loading.pcx"), out.file("loading.png")});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string png = test::read_file(out.file("loading.png"));
  // The signature, the chunk length and the chunk type take 16 bytes; width and height follow, 4
  // bytes each, so both reads need 24.
  ASSERT_GE(png.size(), 24u);
  // Each byte goes through uint8_t first, because a signed char of 0x80 or more would spread its
  // sign over the higher bytes. 320 is stored as 00 00 01 40: 256 + 64.
  auto be32 = [&](size_t at) {
    return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
           (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
  };
  EXPECT_EQ(be32(16), 320u);  // IHDR width
  EXPECT_EQ(be32(20), 200u);  // IHDR height
}

// Splits the comma-separated list in its order, which the caller relies on to find the main page
// first. An empty list gives no pages.
std::vector<std::string> issue_pages() {
  std::vector<std::string> pages;
  std::stringstream list(TAVRO_ISSUE_PAGES);
  for (std::string page; std::getline(list, page, ',');) pages.push_back(page);
  return pages;
}

// A failed render leaves this at height 0 with no targets, so a caller can go on and report what
// else is wrong.
struct RenderedPage {
  int height = 0;
  std::vector<std::string> targets;
};

// Renders the page after the main page, which makes the styles the others use.
RenderedPage render(const std::string& page) {
  test::TempDir out;
  std::vector<std::string> args{"render", "main.tvr"};
  if (page != "main.tvr") args.push_back(page);
  args.insert(args.end(), {"--dir", TAVRO_ISSUE_DIR, "--json", out.file("page.json")});
  const test::ProcessResult result = test::run_tool(args);
  // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function with a
  // result cannot do.
  EXPECT_EQ(result.status, 0) << page << ": " << result.err;
  EXPECT_EQ(result.err, "") << page;
  RenderedPage rendered;
  if (result.status != 0) return rendered;
  const std::string json = test::read_file(out.file("page.json"));
  std::smatch match;
  if (std::regex_search(json, match, std::regex("\"height\": (-?[0-9]+)"))) rendered.height = std::stoi(match[1]);
  // The regex and the JSON text are both named objects because the iterators below only refer to
  // them; a temporary would be gone while they still search.
  const std::regex target("\"target\": \"([^\"]*)\"");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), target); it != std::sregex_iterator(); ++it) {
    rendered.targets.push_back((*it)[1]);
  }
  return rendered;
}

TEST(SampleIssue, EveryPageRendersAndLinksReachEveryPageFromTheMainPage) {
  const std::vector<std::string> pages = issue_pages();
  ASSERT_FALSE(pages.empty());
  ASSERT_EQ(pages.front(), "main.tvr");
  const std::set<std::string> known(pages.begin(), pages.end());
  ASSERT_TRUE(known.count("help.tvr")) << "F1 opens help.tvr";

  std::map<std::string, RenderedPage> rendered;
  for (const auto& page : pages) rendered[page] = render(page);

  // Breadth-first from the main page: every target is a page of the issue,
  // every page is reached, and some chain is at least three links long.
  std::map<std::string, int> depth{{"main.tvr", 0}};
  std::vector<std::string> queue{"main.tvr"};
  int deepest = 0;
  // The queue grows inside the loop, so it is walked by index: push_back may move its elements and
  // would invalidate iterators.
  for (size_t i = 0; i < queue.size(); ++i) {
    for (const auto& target : rendered[queue[i]].targets) {
      EXPECT_TRUE(known.count(target)) << queue[i] << " links to a missing page " << target;
      // `depth` also serves as the set of pages seen, so links back and repeated links end here
      // and the walk terminates. An unknown target has been reported and is not followed, as it
      // has no rendered page.
      if (!known.count(target) || depth.count(target)) continue;
      // Pages are taken in order of distance, so the first depth set is the shortest: a page
      // linked from one at depth 2 gets 3 only if nothing nearer links to it.
      depth[target] = depth[queue[i]] + 1;
      deepest = std::max(deepest, depth[target]);
      queue.push_back(target);
    }
  }
  for (const auto& page : pages) EXPECT_TRUE(depth.count(page)) << page << " is not reached from main.tvr";
  EXPECT_GE(deepest, 3);
}

TEST(SampleIssue, MainPageListsTheArticlesAndTheLongArticleSpansMoreThanThreeScreens) {
  const RenderedPage main = render("main.tvr");
  EXPECT_GE(main.targets.size(), 7u);
  EXPECT_GT(main.height, 0);
  EXPECT_LE(main.height, 480) << "the contents fit one screen";
  // Three screens of 480 make 1440, and the article must be taller than that.
  EXPECT_GT(render("journey.tvr").height, 3 * 480);
}

// The sample issue passes the checker clean.
TEST(SampleIssue, CheckFindsNothing) {
  const test::ProcessResult result = test::run_tool({"check", "--dir", TAVRO_ISSUE_DIR});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  // The colons keep a summary that merely counts errors and warnings from matching; only a
  // finding's own line does.
  EXPECT_EQ(result.out.find(": warning:"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find(": error:"), std::string::npos) << result.out;
}

}  // namespace

// The README shows the main page as the reader does now: the committed picture
// is the one the build shoots (copy build/docs/main-page.png to docs/ when the
// page changes on purpose).
TEST(SampleIssue, TheReadmePictureIsTheMainPageAsTheReaderShowsIt) {
  const test::PngPixels shot = test::read_png_pixels(TAVRO_README_PICTURE);
  const test::PngPixels committed = test::read_png_pixels(TAVRO_COMMITTED_PICTURE);
  ASSERT_TRUE(shot.read) << shot.message;
  ASSERT_TRUE(committed.read) << committed.message;
  EXPECT_EQ(committed.width, shot.width);
  EXPECT_EQ(committed.height, shot.height);
  EXPECT_TRUE(committed.rgb == shot.rgb) << "docs/main-page.png differs from " << TAVRO_README_PICTURE;
}
