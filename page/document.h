// The Document: the fonts, the styles pages define, and the page on show (its
// pictures, background, links and canvas).
//
// A page is loaded in two passes over its lines (interpret_line): the measure
// pass finds the page height and loads the pictures before the canvas exists,
// the render pass draws the text and records the links.
//
// Bounds: a line keeps its first 299 bytes and a page its first 8000 lines
// (page/line_store.h); forward scans stop at the end of the line store, and a
// tag whose delimiter is missing there has no effect and ends the line; names
// are cut at 19 bytes; records past the 100th picture, link or style are
// ignored; everything drawn is clipped to the canvas memory, also below the
// measured height. A picture or background declared with a negative size or
// more than 16,777,216 pixels is empty (sizes 0, nothing allocated, still
// looked up by name, nothing drawn). New picture blocks are zero-filled. The
// pictures of a page (slots and background, each entry at each size counted
// once, page/page_blocks.h) take at most kPagePictureBytes: one that would
// take them past it is empty in the same way; a Document may be given a
// smaller budget, and a bound on its canvas past which a layout fails as when
// memory runs out (PageMemoryBudget). Slots that show an entry at the
// same size share its block; a JPEG shown at several sizes is decoded once
// (image/jpeg_cache.h), and what its decoder said is told at every slot.
//
// Everything a page's layout touches belongs to its Document, so two Documents
// lay out two pages at once. A failure while a page is laid out (a missing or
// refused picture, memory running out) ends the layout at once: the page is
// released and the failure returned.
#pragma once

#include <cstdint>
#include <cstdio>
#include <bitset>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "base/canvas.h"
#include "base/failure.h"
#include "font/font.h"
#include "image/jpeg_cache.h"
#include "image/picture.h"
#include "page/line_store.h"
#include "page/markup.h"
#include "page/page_blocks.h"

struct PageObserver;

inline constexpr int kMaxImages = 100;
inline constexpr int kMaxLinks = 100;
inline constexpr int kMaxStyles = 100;
inline constexpr int kRecordNameField = 80;
inline constexpr int kMinCanvasRows = 480;
// The most the pixel blocks of one page's pictures may take, in bytes.
inline constexpr int64_t kPagePictureBytes = int64_t(256) * 1024 * 1024;
inline constexpr Pixel kWhite = make_pixel(255, 255, 255);

// What one Document's pages may take: the reader's are the defaults, with no
// bound on the canvas beyond the memory there is. Smaller ones keep every page
// cheap where that matters more than showing it whole (the fuzz targets).
struct PageMemoryBudget {
  int64_t picture_bytes = kPagePictureBytes;  // the pictures' blocks together
  int64_t canvas_bytes = INT64_MAX;           // larger: out_of_memory_failure
};

struct LinkRecord {
  int32_t top = 0;
  int32_t bottom = 0;
  int32_t x_start = 0;
  int32_t x_end = 0;
  char target[kRecordNameField] = {};
};

// What laying a page out takes besides the Document itself: its canvas's rows
// (kCanvasWidth pixels each) and its pictures' blocks.
struct PageFootprint {
  int32_t canvas_rows = 0;
  int64_t picture_bytes = 0;
};

struct StyleRecord {
  char name[kRecordNameField] = {};
  char font_name[kRecordNameField] = {};
  Pixel colour = 0;
};

struct Document : FontTable {
  ImageSlot images[kMaxImages];
  int32_t image_count = 0;
  Pixel colour = 0;
  Pixel default_colour = 0;
  ResourceArchive* archive = nullptr;
  StyleRecord styles[kMaxStyles];
  int32_t style_count = 0;
  Pixel link_colour = 0;
  LinkRecord links[kMaxLinks];
  int32_t link_count = 0;
  // The records the page on show wrote: opened by "<link=", completed by
  // "</link>". The others hold what the pages before left, which is what a
  // caller following records from page to page needs to tell apart.
  std::bitset<kMaxLinks> links_opened, links_completed;
  Pixel* canvas = nullptr;
  int32_t canvas_rows = 0;  // max(page height, 480) while a canvas is held
  uint8_t has_background = 0;
  ImageSlot background;
  int32_t line_count = 0;
  int32_t max_scroll = 0;
  int32_t page_width = 0;
  int32_t literal_mode = 0;
  Pixel fill_colour = 0;  // a new canvas's colour; black at every page load, set by "<bcol>"
  LineStore lines;        // the text of the page on show
  // Told what the engine meets (page/observer.h); none in the reader, where
  // what the JPEG decoder says goes to standard error.
  PageObserver* observer = nullptr;

  Document() = default;
  explicit Document(PageMemoryBudget budget) : canvas_budget_(budget.canvas_bytes), blocks_{budget.picture_bytes} {}
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  ~Document() { release_page(); }
  // A Document is a quarter of a megabyte: its memory comes from
  // page/document_memory.cpp, which a program making them by the thousand
  // replaces to keep the blocks.
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

  void init_document(int32_t width, Pixel default_text_colour, ResourceArchive& page_archive);
  void add_style(const char* name, const char* font_name, Pixel style_colour);
  // Looks the page up in the archive ("File not found : NAME" when it is
  // missing) and lays it out.
  Status load_page(const char* name, ResourceArchive& page_archive);
  Status layout_page(std::FILE* stream, int32_t size);
  // Looks the page up and runs its render pass alone, reading its tags and
  // none of its text: the styles defined, and the link records with their
  // targets, top and bottom, come out as load_page and render_page make them
  // (tags never depend on the measure pass, on what is drawn or on where text
  // ends), but x positions are not computed and nothing is drawn. The Document
  // holds no page afterwards; link_count and the links stay as recorded.
  Status trace_page(const char* name, ResourceArchive& page_archive);
  // Looks the page up and runs its measure pass alone, without loading a
  // picture or making the canvas and without telling the observer: what
  // load_page would take for the canvas and the pictures' blocks, so that a
  // caller laying out pages side by side can wait for the memory first. The
  // Document holds no page afterwards.
  Result<PageFootprint> measure_page(const char* name, ResourceArchive& page_archive);
  void render_page(float x_offset);
  // Frees the page's pictures, background and canvas; the link records keep
  // their contents. A second call frees nothing.
  void release_page();

  // Interprets one line of the line store at (x, y) in the given pass; returns
  // y. A failure met on the way ends the line and is kept in `failure`.
  int32_t interpret_line(int32_t x, int32_t y, const uint8_t* line, Pass pass);

  Canvas canvas_view() const { return Canvas{canvas, int64_t(kCanvasWidth) * canvas_rows}; }
  int32_t page_height() const { return max_scroll + kMinCanvasRows; }

  // The failure that ended the last layout; empty once a layout starts.
  std::optional<Failure> failure;

 private:
  // Each tag's handler: `at` is its '<', `args` the byte after its spelling.
  // Returns where reading goes on, or nullptr when a delimiter the tag needs is
  // missing from the rest of the store (the tag then has no effect and the line
  // ends) or a failure was met.
  const uint8_t* apply_tag(Tag tag, const uint8_t* at, int32_t& x, int32_t y, Pass pass);
  const uint8_t* apply_comment(const uint8_t* at, Pass pass);
  const uint8_t* apply_colour(Tag tag, const uint8_t* args);
  const uint8_t* apply_literal(const uint8_t* args);
  const uint8_t* apply_font(const uint8_t* at, const uint8_t* args, Pass pass);
  const uint8_t* apply_fixed(const uint8_t* args);
  const uint8_t* apply_link(const uint8_t* at, const uint8_t* args, int32_t x, int32_t y);
  const uint8_t* apply_end_link(const uint8_t* at, const uint8_t* args, int32_t x);
  const uint8_t* apply_new_style(const uint8_t* at, const uint8_t* args);
  const uint8_t* apply_style(const uint8_t* at, const uint8_t* args);
  const uint8_t* apply_alignment(Tag tag, const uint8_t* args, int32_t& x);
  const uint8_t* apply_position(const uint8_t* args, int32_t& x);
  const uint8_t* apply_background(const uint8_t* args, Pass pass);
  const uint8_t* apply_image(const uint8_t* at, const uint8_t* args, int32_t x, int32_t y, Pass pass);

  // Gives the slot the block of the named picture at the declared size,
  // decoded on its first slot, or makes the slot empty (a size refused, or
  // past the budget); false on a failure.
  bool place_picture(ImageSlot& slot, const uint8_t* name_at, const char* name, int32_t width, int32_t height,
                     bool is_background);
  // Loads the block's picture; false on a failure.
  bool load_block(PageBlocks::Block& block);
  // Tells the observer what loading the block's picture met, at the slot's name.
  void tell_loaded(const PageBlocks::Block& block, const uint8_t* name_at, const char* name);
  // Keeps the first failure of the layout; returns nullptr for the handler to return.
  const uint8_t* fail(Failure met);

  // The measure pass over the page's text: the state every page starts in,
  // the lines stored, each line measured until a failure; the page's height.
  int32_t measure_lines(std::FILE* stream, int32_t size);
  void put_character(uint8_t code, int32_t& x, int32_t y, Pass pass);
  // Tells the observer of the run [run_at, end) that the pen crossed from run_x to x.
  void end_run(const uint8_t* run_at, const uint8_t* end, int32_t run_x, int32_t x, int32_t y, Pass pass);
  void tile_background();

  bool tracing_ = false;  // within trace_page
  bool sizing_ = false;   // within measure_page
  int64_t canvas_budget_ = PageMemoryBudget{}.canvas_bytes;
  PageBlocks blocks_{PageMemoryBudget{}.picture_bytes};
  JpegCache jpegs_;  // while the measure pass runs
  // The pictures left out past the budget, at their names, told once the measure pass has ended.
  struct LeftOut {
    const uint8_t* name_at;
    std::string name;
  };
  std::vector<LeftOut> left_out_;
};
