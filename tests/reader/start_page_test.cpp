// A page opened first, as the browser's reader opens a page's own link, meets
// what the pages on the way from the main page left: the sample issue's
// headings take styles the main page defines.
#include "reader/start_page.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "page/library_fonts.h"
#include "reader/startup.h"
#include "tests/support/failure_checks.h"
#include "tests/support/support.h"

namespace {

class StartPage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_OK(library_.open_archive_in(TAVRO_ISSUE_DIR, "library.dat"));
    ASSERT_OK(pages_.open_archive_in(TAVRO_ISSUE_DIR, "articles.dat"));
    ASSERT_OK(read_font_strips(library_, strips_));
  }
  std::unique_ptr<Document> fresh_document() {
    auto document = std::make_unique<Document>();
    document->init_document(kCanvasWidth, kDefaultTextColour, pages_);
    EXPECT_OK(register_library_fonts(*document, strips_));
    return document;
  }
  // The page laid out and drawn in `document`, its canvas's bytes.
  std::string drawn(Document& document, const char* page) {
    EXPECT_OK(document.load_page(page, pages_));
    document.render_page(kPageRenderOffset);
    const Canvas canvas = document.canvas_view();
    return std::string(reinterpret_cast<const char*>(canvas.pixels), size_t(canvas.pixel_count) * sizeof(Pixel));
  }

  ResourceArchive library_, pages_;
  LibraryFontStrips strips_;
};

TEST_F(StartPage, TheWayIsTheFewestLinksFromTheMainPage) {
  struct Case {
    const char* page;
    std::vector<std::string> way;
  };
  const std::vector<Case> cases = {
      {"main.tvr", {}},
      {"journey.tvr", {"main.tvr"}},
      {"placement.tvr", {"main.tvr", "pictures.tvr"}},
      {"keying.tvr", {"main.tvr", "pictures.tvr", "placement.tvr"}},
      // No link leads there: met from the main page all the same.
      {"gone.tvr", {"main.tvr"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    Result<std::vector<std::string>> way = pages_on_the_way(c.page, pages_);
    ASSERT_OK(way);
    EXPECT_EQ(*way, c.way);
  }
}

TEST_F(StartPage, APageOpenedFirstIsDrawnAsAfterFollowingItsLinkFromTheMainPage) {
  std::unique_ptr<Document> followed = fresh_document();
  drawn(*followed, "main.tvr");
  const std::string want = drawn(*followed, "journey.tvr");

  std::unique_ptr<Document> started = fresh_document();
  Result<std::vector<std::string>> way = pages_on_the_way("journey.tvr", pages_);
  ASSERT_OK(way);
  ASSERT_OK(walk_the_way(*started, pages_, *way));
  EXPECT_TRUE(drawn(*started, "journey.tvr") == want);

  // Without the way, the headings miss the main page's styles.
  std::unique_ptr<Document> alone = fresh_document();
  EXPECT_FALSE(drawn(*alone, "journey.tvr") == want);
}

}  // namespace
