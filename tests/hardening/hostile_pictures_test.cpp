// Pictures made to hurt, through the real entry points: `tavro-tool render`,
// `tavro-tool check` and the reader's headless run. Each row holds the status,
// what the run must say, and the peak memory it may take (the child's, from
// wait4); time only as a bound far above the run (the target is a benchmark).
// Then the budget's arithmetic at its edge, and shared blocks, on a Document.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include "page/document.h"
#include "page/observer.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "reader/startup.h"
#include "tests/hardening/fixtures.h"
#include "tests/support/failure_checks.h"
#include "tests/support/png_file.h"
#include "tests/support/support.h"

namespace {

using fixture::Entries;

#ifdef __SANITIZE_ADDRESS__
constexpr bool kSanitizer = true;
[[maybe_unused]] constexpr int kLeakStatus = 23;
#else
constexpr bool kSanitizer = false;
#endif

// The sanitizer's shadow memory and its quarantine of freed blocks (256 MB)
// come on top of what the program itself takes.
long peak_bound_kib(long mib) { return (kSanitizer ? 2 * mib + 320 : mib) * 1024; }

constexpr int kFourMebi = 4096;  // the side of the largest picture a tag may declare

// A three-plane PCX of 64 x 64 stored as literal bytes (all below 0xC0), every
// pixel red 10, green 150, blue 30; and the same cut after its first 24 rows.
constexpr int kCutSide = 64;
constexpr int kCutRows = 24;
std::string literal_pcx(int rows) {
  std::string pcx = fixture::pcx_header(fixture::pcx_fields(kCutSide - 1, kCutSide - 1, 3, kCutSide));
  for (int y = 0; y < rows; ++y) pcx += std::string(kCutSide, '\x0A') + std::string(kCutSide, '\x96') + std::string(kCutSide, '\x1E');
  return pcx;
}
// The 40 rows still to come, 7,680 bytes, take at least 244 bytes of runs.
constexpr int kCutMissing = 244;

// The hostile issues, made once each.
const std::string& issue(const std::string& name) {
  static std::map<std::string, std::string> made;
  auto found = made.find(name);
  if (found != made.end()) return found->second;
  Entries entries;
  if (name == "jpeg bomb") {
    entries = {{"main.tvr", fixture::picture_slots_page(100, kFourMebi, kFourMebi, "p.jpg", false)},
               {"p.jpg", fixture::jpeg_claiming(kFourMebi, kFourMebi)}};
  } else if (name == "jpeg bomb, distinct entries") {
    entries = {{"main.tvr", fixture::picture_slots_page(100, kFourMebi, kFourMebi, "p.jpg", true)}};
    for (int i = 0; i < 100; ++i) {
      entries.push_back({fixture::numbered_name("p.jpg", i), fixture::jpeg_claiming(kFourMebi, kFourMebi)});
    }
  } else if (name == "pcx bomb") {
    entries = {{"main.tvr", fixture::picture_slots_page(100, kFourMebi, kFourMebi, "p.pcx", false)},
               {"p.pcx", fixture::pcx_picture(kFourMebi, kFourMebi, 1)}};
  } else if (name == "pcx bomb, distinct entries") {
    entries = {{"main.tvr", fixture::picture_slots_page(100, kFourMebi, kFourMebi, "p.pcx", true)}};
    for (int i = 0; i < 100; ++i) entries.push_back({fixture::numbered_name("p.pcx", i), fixture::pcx_picture(16, 8, 1)});
  } else if (name == "many scans") {
    entries = {{"main.tvr", fixture::picture_slots_page(10, 1, 1, "s.jpg", false)},
               {"s.jpg", fixture::many_scan_jpeg(2048, 2048, 1000)}};
  } else if (name == "jpeg claiming the largest size, in a small slot") {
    entries = {{"main.tvr", "<img>64,64,p.jpg,LEFT>"}, {"p.jpg", fixture::jpeg_claiming(kFourMebi, kFourMebi)}};
  } else if (name == "many scans, in a slot of one pixel") {
    entries = {{"main.tvr", "<img>1,1,s.jpg,LEFT>"}, {"s.jpg", fixture::many_scan_jpeg(1024, 1024, 1000)}};
  } else if (name == "jpeg bomb, off the canvas") {
    entries = {{"main.tvr", fixture::off_canvas(fixture::picture_slots_page(100, kFourMebi, kFourMebi, "p.jpg", false))},
               {"p.jpg", fixture::jpeg_claiming(kFourMebi, kFourMebi)}};
  } else if (name == "pcx bomb, distinct entries, off the canvas") {
    entries = {{"main.tvr", fixture::off_canvas(fixture::picture_slots_page(8, kFourMebi, kFourMebi, "p.pcx", true))}};
    for (int i = 0; i < 8; ++i) entries.push_back({fixture::numbered_name("p.pcx", i), fixture::pcx_picture(9, 3, 1)});
  } else if (name == "cut pcx") {
    // The entry after it holds bytes its run-length data would take for more pixels.
    entries = {{"main.tvr", "<bcol>0,0,255><img>64,64,cut.pcx,LEFT>"},
               {"cut.pcx", literal_pcx(kCutRows)},
               {"next.pcx", literal_pcx(kCutSide)}};
  } else if (name == "cut jpeg") {
    const std::string jpeg = fixture::jpeg_picture(64, 64, true, false);
    entries = {{"main.tvr", "<img>64,64,cut.jpg,LEFT>"}, {"cut.jpg", jpeg.substr(0, jpeg.size() / 2)},
               {"next.jpg", jpeg}};
  } else {
    ADD_FAILURE() << "no issue " << name;
  }
  entries.push_back({"help.tvr", "Help"});  // so that check has no warning of its own to give
  return made[name] = fixture::archive(entries);
}

enum class Entry { render, check, reader };

struct Row {
  const char* rule;
  const char* issue;
  Entry entry;
  int status = 0;
  std::vector<std::string> says{};  // parts of standard output and error together
  long peak_mib = 0;
  int times = 1;           // how often says[0] must be said (-1: not counted)
  double seconds = 0;      // a bound far above the run, 0 for none
  bool cut_strip = false;  // library.dat's first font strip cut to half
};

std::string library_with_a_cut_strip() {
  const std::string strip = fixture::font_strip(2048, 12, 110, 7);
  std::string library = fixture::library();
  const size_t at = library.find("fonts.pcx");
  const size_t data = at + std::strlen("fonts.pcx") + 1 + 4;
  return library.substr(0, at) + fixture::archive({{"fonts.pcx", strip.substr(0, strip.size() / 2)}}) +
         library.substr(data + strip.size());
}

void PrintTo(const Row& row, std::ostream* out) { *out << row.rule; }

const char test_instance = 0;

test::ProcessResult run(const Row& row, const test::TempDir& dir) {
  switch (row.entry) {
    case Entry::render:
      return test::run_tool({"render", "main.tvr", "--dir", dir.path(), "--json", dir.file("out.json"), "-o",
                             dir.file("out.png")});
    case Entry::check:
      return test::run_tool({"check", "--dir", dir.path()});
    case Entry::reader:
      return test::run_in_child([&] {
        if (chdir(dir.path().c_str()) != 0) return 99;
        headless::reset();
        headless::set_dry_peek_limit(20000);
        headless::queue_wait(3);
        headless::queue_key_press(kKeyEscape);
        headless::queue_wait(3);
        const int status = run_reader(&test_instance);
#ifdef __SANITIZE_ADDRESS__
        if (__lsan_do_recoverable_leak_check() != 0) return kLeakStatus;
#endif
        return status;
      });
  }
  return {};
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

const std::string kShortJpeg = "Corrupt JPEG data: premature end of data segment\n";
const std::string kLeftOut =
    " is left out: the page's pictures need 6400 MB in all, more than the 256 MB the reader gives a page";
const std::string kManyScans = "JPEG picture has more than 64 scans; those after the 64th are left out\n";

std::vector<Row> rows() {
  const std::string cut_pcx_error = "main.tvr:1:26: error: picture \"cut.pcx\": its data ends before the picture "
                                    "does; at least " + std::to_string(kCutMissing) + " bytes are missing";
  return {
      // One 156-byte JPEG in 100 slots: one block, decoded once, told at every slot.
      {"JpegBombRendersInOneBlock", "jpeg bomb", Entry::render, 0, {kShortJpeg}, 200, 100},
      {"JpegBombCheckSaysEachSlotIsCut", "jpeg bomb", Entry::check, 1,
       {"main.tvr:1:16: error: picture \"p.jpg\": its data ends before the picture does; the reader decodes 0 of "
        "its 4096 rows whole",
        "100 errors, 100 warnings in 2 pages"},
       200, -1},
      {"JpegBombReader", "jpeg bomb", Entry::reader, 0, {kShortJpeg}, 200, 100},
      // 100 entries: four blocks fill the budget, the rest are left out.
      {"DistinctJpegBombKeepsTheBudget", "jpeg bomb, distinct entries", Entry::render, 0, {kShortJpeg}, 400, 4},
      {"DistinctJpegBombCheckWarnsAtEachLeftOut", "jpeg bomb, distinct entries", Entry::check, 1,
       {"main.tvr:5:16: warning: picture \"p4.jpg\"" + kLeftOut, "4 errors, 100 warnings in 2 pages"}, 400},
      {"DistinctJpegBombReader", "jpeg bomb, distinct entries", Entry::reader, 0, {kShortJpeg}, 400, 4},
      // A whole 4096 x 4096 PCX of 536 KB in 100 slots.
      {"PcxBombRendersInOneBlock", "pcx bomb", Entry::render, 0, {}, 200},
      // Every slot, 4096 columns wide, reaches past the page's edge: that is all check says.
      {"PcxBombCheckWarnsOnlyOfTheEdge", "pcx bomb", Entry::check, 0, {"0 errors, 100 warnings in 2 pages"}, 200},
      {"PcxBombReader", "pcx bomb", Entry::reader, 0, {}, 200},
      {"DistinctPcxBombKeepsTheBudget", "pcx bomb, distinct entries", Entry::render, 0, {}, 400},
      // The first 20 left out are told, the other 76 counted; the summary counts all.
      {"DistinctPcxBombCheckWarnsAtTheFirst20LeftOutAndCountsTheRest", "pcx bomb, distinct entries", Entry::check,
       1,
       {"main.tvr:24:16: warning: picture \"p23.pcx\"" + kLeftOut +
            "; it shows nothing of this one\n\u2026 and 76 more like this\n",
        "100 errors, 100 warnings in 2 pages"},
       400},
      {"DistinctPcxBombReader", "pcx bomb, distinct entries", Entry::reader, 0, {}, 400},
      // 1,000 scans in ten slots: 64 scans decoded once (some 18 s without the budget).
      {"ManyScanJpegStopsAt64Scans", "many scans", Entry::render, 0, {kManyScans}, 200, 10, 10.0},
      {"ManyScanJpegReader", "many scans", Entry::reader, 0, {kManyScans}, 200, 10, 10.0},
      {"ManyScanJpegCheck", "many scans", Entry::check, 1,
       {kManyScans, "main.tvr:10:10: error: picture \"s.jpg\" is declared 1 x 1 but is 2048 x 2048",
        "10 errors, 0 warnings"},
       200, -1, 10.0},
      // The same at the pen, far off the canvas: decoded, and drawn nowhere.
      {"JpegBombOffTheCanvasRendersInOneBlock", "jpeg bomb, off the canvas", Entry::render, 0, {kShortJpeg}, 200, 100},
      {"JpegBombOffTheCanvasReader", "jpeg bomb, off the canvas", Entry::reader, 0, {kShortJpeg}, 200, 100},
      {"DistinctPcxBombOffTheCanvasKeepsTheBudget", "pcx bomb, distinct entries, off the canvas", Entry::render, 0,
       {}, 400},
      {"DistinctPcxBombOffTheCanvasCheck", "pcx bomb, distinct entries, off the canvas", Entry::check, 1,
       {"main.tvr:5:32: warning: picture \"p4.pcx\" is left out: the page's pictures need 512 MB in all, more than "
        "the 256 MB the reader gives a page",
        "main.tvr:1:32: error: picture \"p0.pcx\" is declared 4096 x 4096 but is 9 x 3",
        "main.tvr:1:32: warning: picture lies wholly outside the page's 640 columns (columns 2147483649 to 2147487744)",
        "8 errors, 8 warnings in 2 pages"},
       400, -1},
      {"DistinctPcxBombOffTheCanvasReader", "pcx bomb, distinct entries, off the canvas", Entry::reader, 0, {}, 400},
      // A small slot decodes no more of a baseline picture than it shows, and
      // no more than 64 scans of one of many.
      {"JpegClaimingTheLargestSizeInASmallSlot", "jpeg claiming the largest size, in a small slot", Entry::render, 0,
       {kShortJpeg}, 100},
      {"JpegClaimingTheLargestSizeInASmallSlotReader", "jpeg claiming the largest size, in a small slot",
       Entry::reader, 0, {kShortJpeg}, 100},
      {"JpegClaimingTheLargestSizeInASmallSlotCheck", "jpeg claiming the largest size, in a small slot", Entry::check,
       1, {"main.tvr:1:12: error: picture \"p.jpg\" is declared 64 x 64 but is 4096 x 4096"}, 200, -1},
      {"ManyScanJpegInASlotOfOnePixel", "many scans, in a slot of one pixel", Entry::render, 0, {kManyScans}, 100, 1,
       10.0},
      {"ManyScanJpegInASlotOfOnePixelReader", "many scans, in a slot of one pixel", Entry::reader, 0, {kManyScans},
       100, 1, 10.0},
      // Cut pictures read no further than their entries.
      {"CutPcxRenders", "cut pcx", Entry::render, 0, {}, 100},
      {"CutPcxCheckSaysTheBytesMissing", "cut pcx", Entry::check, 1, {cut_pcx_error, "1 error, 0 warnings"}, 100},
      {"CutPcxReader", "cut pcx", Entry::reader, 0, {}, 100},
      {"CutJpegEndsAtItsEntry", "cut jpeg", Entry::render, 0, {"Premature end of JPEG file\n"}, 100},
      {"CutJpegCheckSaysTheRowsDecoded", "cut jpeg", Entry::check, 1,
       {"main.tvr:1:12: error: picture \"cut.jpg\": its data ends before the picture does; the reader decodes ",
        " of its 64 rows whole"},
       100},
      {"CutJpegReader", "cut jpeg", Entry::reader, 0, {"Premature end of JPEG file\n"}, 100},
      {"CutFontStripCheck", "cut jpeg", Entry::check, 1,
       {"library.dat:0:0: error: font strip \"fonts.pcx\": its data ends before the picture does; at least "},
       100, 1, 0, true},
  };
}

class HostilePictures : public ::testing::TestWithParam<Row> {};

TEST_P(HostilePictures, StayWithinTheirBounds) {
  const Row& row = GetParam();
  test::TempDir dir;
  test::write_file(dir.file("library.dat"), row.cut_strip ? library_with_a_cut_strip() : fixture::library());
  test::write_file(dir.file("articles.dat"), issue(row.issue));
  const test::ProcessResult result = run(row, dir);
  const std::string said = result.out + result.err;
  EXPECT_EQ(result.status, row.status) << said.substr(0, 4000);
  for (const std::string& part : row.says) {
    EXPECT_NE(said.find(part), std::string::npos) << part << "\n" << said.substr(0, 4000);
  }
  if (!row.says.empty() && row.times >= 0) {
    EXPECT_EQ(count_of(said, row.says[0]), size_t(row.times)) << said.substr(0, 4000);
  }
  EXPECT_LE(result.peak_kib, peak_bound_kib(row.peak_mib));
  if (row.seconds > 0) {
    EXPECT_LT(result.seconds, row.seconds);
  }
  if (row.entry != Entry::render || std::string(row.issue) != "cut pcx") return;
  // Rows the cut data reached are green; those after it stay black, over the blue canvas.
  const test::PngPixels png = test::read_png_pixels(dir.file("out.png"));
  ASSERT_TRUE(png.read) << png.message;
  auto at = [&](int x, int y) {
    const size_t i = (size_t(y) * size_t(png.width) + size_t(x)) * 3;
    return std::vector<int>{png.rgb[i], png.rgb[i + 1], png.rgb[i + 2]};
  };
  const int column = 2 + kCutSide / 2;  // the render offset, then the slot's middle
  EXPECT_EQ(at(column, kCutRows - 1), (std::vector<int>{10, 150, 30}));
  for (int y = kCutRows; y < kCutSide; ++y) EXPECT_EQ(at(column, y), (std::vector<int>{0, 0, 0})) << "row " << y;
  EXPECT_EQ(at(column, kCutSide), (std::vector<int>{0, 0, 255}));
}

INSTANTIATE_TEST_SUITE_P(Table, HostilePictures, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& param) { return param.param.rule; });

// ---------------------------------------------------------------------------
// The budget and shared blocks on a Document. Names of no picture kind give
// blocks that are made and never decoded.

struct BudgetTold final : PageObserver {
  std::vector<std::string> left_out;
  int64_t needed = 0, budget = 0;
  void picture_over_budget(const uint8_t*, const char* name, int64_t need, int64_t most) override {
    left_out.push_back(name);
    needed = need;
    budget = most;
  }
};

class PageBudget : public ::testing::Test {
 protected:
  void SetUp() override {
    test::write_file(folder_.dir().file("a.dat"), fixture::archive({{"page", ""}}));
    ASSERT_OK(archive_.open_archive("a.dat"));
    document_->init_document(640, kWhite, archive_);
    ASSERT_OK(document_->add_font("Arial", strip_.data(), 14, 1, 8, 1, 2048));
    document_->observer = &told_;
  }
  Status lay_out(const std::string& page) {
    test::write_file("a.dat", fixture::archive({{"page", page}}));
    return document_->load_page("page", archive_);
  }
  test::InTempFolder folder_;
  ResourceArchive archive_;
  std::vector<uint8_t> strip_ = std::vector<uint8_t>(size_t(2048) * 60, 0);
  std::unique_ptr<Document> document_ = std::make_unique<Document>();
  BudgetTold told_;
};

TEST_F(PageBudget, ExactlyTheBudgetFitsAndOnePixelMoreIsLeftOut) {
  static_assert(kPagePictureBytes == int64_t(4) * kFourMebi * kFourMebi * 4, "four of the largest pictures");
  ASSERT_OK(lay_out("<background>4096,4096,b0.bin<>" + fixture::picture_slots_page(3, kFourMebi, kFourMebi, "p.bin", true) +
                    "<img>1,1,one.bin,RIGHT>"));
  EXPECT_EQ(document_->background.width, kFourMebi);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(document_->images[i].width, kFourMebi) << i;
  const ImageSlot& over = document_->images[3];
  EXPECT_EQ(over.width, 0);
  EXPECT_EQ(over.height, 0);
  EXPECT_EQ(over.pixels, nullptr);
  EXPECT_EQ(over.x, 636 - 1);  // aligned by its declared width
  EXPECT_EQ(told_.left_out, std::vector<std::string>{"one.bin"});
  EXPECT_EQ(told_.needed, kPagePictureBytes + 4);
  EXPECT_EQ(told_.budget, kPagePictureBytes);
}

TEST_F(PageBudget, SlotsOfOneEntryAtOneSizeShareABlockFreedOnce) {
  ASSERT_OK(lay_out(fixture::picture_slots_page(100, kFourMebi, kFourMebi, "p.bin", false) + "<img>8,8,p.bin,LEFT>"));
  ASSERT_EQ(document_->image_count, 100);
  for (int i = 1; i < 100; ++i) EXPECT_EQ(document_->images[i].pixels, document_->images[0].pixels) << i;
  EXPECT_TRUE(told_.left_out.empty());
  // A second page over it, then a release: each block freed once (the sanitizer build checks).
  ASSERT_OK(lay_out("<img>8,8,p.bin,LEFT><img>8,4,p.bin,LEFT><img>8,8,p.bin,LEFT>"));
  EXPECT_EQ(document_->images[2].pixels, document_->images[0].pixels);
  EXPECT_NE(document_->images[1].pixels, document_->images[0].pixels);
  document_->release_page();
  document_->release_page();
  for (const ImageSlot& slot : document_->images) EXPECT_EQ(slot.pixels, nullptr);
}

}  // namespace
