// Two Documents laying out two pages at the same time, each on its own thread,
// come out exactly as when the pages are laid out one after the other: nothing
// a layout touches is shared between Documents.
#include <gtest/gtest.h>

#include <cstring>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "image/jpeg.h"
#include "page/conventions.h"
#include "page/document.h"
#include "page/observer.h"
#include "tests/page/page_fixture.h"

namespace pagetest {
namespace {

// Keeps what the JPEG decoder said; every other hook does nothing.
struct MessageLog : PageObserver {
  // Grows with each message until lay_out_and_render clears it. It has no lock, so each Document
  // needs a log of its own.
  std::string messages;
  void line_cut(int32_t) override {}
  void lines_dropped() override {}
  void plain_angle(const uint8_t*, Pass) override {}
  void text_wraps(const uint8_t*, Pass) override {}
  void comment(const uint8_t*, const uint8_t*, Pass) override {}
  void name_cut(const uint8_t*, Pass) override {}
  void font_named(const uint8_t*, const char*, Pass) override {}
  void style_defined(const uint8_t*, const char*, const char*) override {}
  void style_named(const uint8_t*, const char*) override {}
  void link_opened(const uint8_t*, const char*) override {}
  void link_closed(const uint8_t*) override {}
  void record_dropped(PageRecord, const uint8_t*) override {}
  // The one hook that gives an answer: true for each picture, so this observer turns none away.
  bool picture_wanted(const uint8_t*, const char*, int32_t, int32_t, bool) override { return true; }
  void picture_messages(const uint8_t*, const char* name, const std::string& text) override {
    messages += std::string(name) + ": " + text;
  }
};

// Everything a laid-out and rendered page leaves in its Document.
struct Outcome {
  // Stays false, with all the other fields at their defaults, when the page does not load.
  bool ok = false;
  std::vector<Pixel> canvas;
  int32_t canvas_rows = 0, max_scroll = 0, line_count = 0, image_count = 0, link_count = 0, style_count = 0;
  std::vector<int32_t> geometry;  // x, y, width, height of each picture, then top, bottom, x_start, x_end of each link
  std::vector<std::string> names;  // link targets, then style names and their fonts
  Pixel fill_colour = 0, colour = 0;
  int32_t current_font = 0;
  std::string messages;

  // The defaulted comparison covers each member, so a field added here is compared without further
  // work, provided lay_out_and_render fills it.
  bool operator==(const Outcome&) const = default;
};

Outcome lay_out_and_render(Document& document, MessageLog& log, ResourceArchive& archive, const char* page) {
  Outcome outcome;
  // Without this, a later round would carry the messages of earlier ones and differ from the
  // first.
  log.messages.clear();
  // The same Document is used round after round, so the canvas and pictures of the last page go
  // before the next is loaded.
  document.release_page();
  outcome.ok = document.load_page(page, archive).ok();
  // A failed load returns before the canvas is touched, as there may be none to copy.
  if (!outcome.ok) return outcome;
  // Links and styles are recorded while rendering, so their counts mean nothing before this call.
  document.render_page(kPageRenderOffset);
  // The pixels are copied because the canvas goes with the next release_page, while the Outcome is
  // compared long after.
  outcome.canvas.assign(document.canvas, document.canvas + document.canvas_view().pixel_count);
  outcome.canvas_rows = document.canvas_rows;
  outcome.max_scroll = document.max_scroll;
  outcome.line_count = document.line_count;
  outcome.image_count = document.image_count;
  outcome.link_count = document.link_count;
  outcome.style_count = document.style_count;
  // Only records below the counts are read: those above may still hold values from earlier pages.
  for (int32_t i = 0; i < document.image_count; ++i) {
    const ImageSlot& slot = document.images[i];
    outcome.geometry.insert(outcome.geometry.end(), {slot.x, slot.y, slot.width, slot.height});
  }
  for (int32_t i = 0; i < document.link_count; ++i) {
    const LinkRecord& link = document.links[i];
    outcome.geometry.insert(outcome.geometry.end(), {link.top, link.bottom, link.x_start, link.x_end});
    outcome.names.push_back(link.target);
  }
  // Styles outlast a release, and defining a name again adds no record, so the count stays the
  // same from round to round.
  for (int32_t i = 0; i < document.style_count; ++i) {
    outcome.names.push_back(document.styles[i].name);
    outcome.names.push_back(document.styles[i].font_name);
  }
  outcome.fill_colour = document.fill_colour;
  outcome.colour = document.colour;
  outcome.current_font = document.current_font;
  outcome.messages = log.messages;
  return outcome;
}

Pixel stripes(int x, int y) { return make_pixel(uint8_t(x * 7), uint8_t(y * 3), uint8_t((x + y) & 0xF0)); }
// Every fifth diagonal is magenta, the rest a colour that changes with x, so a picture shifted
// sideways shows up in the canvas.
Pixel dots(int x, int y) { return (x + y) % 5 == 0 ? make_pixel(255, 0, 255) : make_pixel(20, uint8_t(x), 200); }

std::string jpeg_picture(int width, int height) {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < height; ++y) {
    // At 120 by 90 the doubled values reach 238 and 178, so neither channel wraps round.
    for (int x = 0; x < width; ++x) rgb.insert(rgb.end(), {uint8_t(x * 2), uint8_t(y * 2), 128});
  }
  test::TempDir dir;
  const std::string path = dir.file("p.jpg");
  EXPECT_OK(write_jpeg(path.c_str(), 90, rgb.data(), width, height));
  // The bytes are read before dir goes out of scope and takes the file with it.
  return test::read_file(path);
}

// Two pages that differ in every respect the Document keeps: fonts, colours,
// fill, background, pictures of both kinds, links, styles, long lines, heights.
std::string first_page() {
  std::string page = "<bcol>10,20,30><background>32,24,tile.pcx<><newstyle=warm,Large,255,128,0>";
  // 60 lines give 60 links and 60 pictures, below the 100 records a Document keeps of each.
  for (int i = 0; i < 60; ++i) {
    // Each line has its own link target and is one W longer than the last, from 40 to 99, so a
    // line or a name taken from elsewhere would be noticed.
    page += "<style=warm>Line " + std::to_string(i) + " <link=two" + std::to_string(i) + ">to two</link>" +
            repeat("W", 40 + i) + "<img>40,30,stripes.pcx,RIGHT>\r";
  }
  return page + "<font>Dos<><col>1,2,3>end";
}

std::string second_page() {
  std::string page = "<bcol>200,100,50><lcol>0,0,255><newstyle=cool,Dos,0,200,255><font>Large<>";
  // Two pictures a line make 90 slots, still below 100. "bad.jpg" does not decode, which is what
  // gives the log something to hold.
  for (int i = 0; i < 45; ++i) {
    page += "<center><img>120,90,photo.jpg,LEFT><fix>12>cells " + repeat("iN", i) +
            "<fix>0><style=cool><link=one>back</link><img>16,16,bad.jpg,CENTER>\r";
  }
  return page + "<font>Arial<>last";
}

using ConcurrencyTest = PageTest;

TEST_F(ConcurrencyTest, TwoDocumentsLayOutDifferentPagesAtOnceAsTheyWouldOneAfterTheOther) {
  test::write_file("pages.dat", test::make_archive({{"one", first_page()},
                                                    {"two", second_page()},
                                                    {"tile.pcx", pcx_picture(32, 24, stripes)},
                                                    {"stripes.pcx", pcx_picture(40, 30, dots)},
                                                    {"photo.jpg", jpeg_picture(120, 90)},
                                                    {"bad.jpg", "not a JPEG"}}));
  const char* const pages[2] = {"one", "two"};
  // Document, archive and log come in pairs under one index, and a thread touches only those of
  // its own index.
  Document documents[2];
  ResourceArchive archives[2];
  MessageLog logs[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_OK(archives[i].open_archive("pages.dat"));
    documents[i].init_document(640, kWhite, archives[i]);
    documents[i].observer = &logs[i];
    // Opening, fonts and observers are all settled on this thread, before either worker starts.
    fonts().register_fonts(documents[i]);
  }

  Outcome alone[2];
  // These results are the yardstick, made by the same Documents that the threads use afterwards.
  for (int i = 0; i < 2; ++i) alone[i] = lay_out_and_render(documents[i], logs[i], archives[i], pages[i]);
  // Two failed loads would compare equal and prove nothing, so both pages must have loaded.
  ASSERT_TRUE(alone[0].ok && alone[1].ok);
  // Were the two canvases alike, a mix-up between the Documents could pass unseen.
  ASSERT_NE(alone[0].canvas, alone[1].canvas);
  ASSERT_NE(alone[1].messages, "") << "the broken JPEG speaks";

  // Each thread lays out its own page over and over, starting together, so
  // that the two layouts overlap throughout.
  constexpr int kRounds = 12;
  // Each thread appends to its own vector, so the results need no lock; they are read only after
  // both joins.
  std::vector<Outcome> together[2];
  // Counts the two workers: neither goes past the latch until both have arrived.
  std::latch start(2);
  auto work = [&](int i) {
    start.arrive_and_wait();
    for (int round = 0; round < kRounds; ++round) {
      together[i].push_back(lay_out_and_render(documents[i], logs[i], archives[i], pages[i]));
    }
  };
  // The workers refer to locals of this test, so both must be joined before it returns. They make
  // no checks of their own; all of those follow on this thread.
  std::thread first(work, 0), second(work, 1);
  first.join();
  second.join();
  for (int i = 0; i < 2; ++i) {
    // Ensures that the rounds indexed below exist.
    ASSERT_EQ(together[i].size(), size_t(kRounds));
    for (int round = 0; round < kRounds; ++round) {
      // Each round is held against the result made alone, not against the round before, so a
      // lasting change after the first round is caught too. A mismatch is reported by page and
      // round.
      EXPECT_TRUE(together[i][size_t(round)] == alone[i]) << pages[i] << ", round " << round;
    }
  }
}

}  // namespace
}  // namespace pagetest
