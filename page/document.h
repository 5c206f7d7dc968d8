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
// looked up by name, nothing drawn). New picture blocks are zero-filled.
#pragma once

#include <cstdint>
#include <cstdio>

#include "archive/archive.h"
#include "base/canvas.h"
#include "font/font.h"
#include "image/picture.h"
#include "page/markup.h"

struct PageObserver;

inline constexpr int kMaxImages = 100;
inline constexpr int kMaxLinks = 100;
inline constexpr int kMaxStyles = 100;
inline constexpr int kRecordNameField = 80;
inline constexpr int kMinCanvasRows = 480;
inline constexpr Pixel kWhite = make_pixel(255, 255, 255);

struct LinkRecord {
  int32_t top = 0;
  int32_t bottom = 0;
  int32_t x_start = 0;
  int32_t x_end = 0;
  char target[kRecordNameField] = {};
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
  Pixel* canvas = nullptr;
  int32_t canvas_rows = 0;  // max(page height, 480) while a canvas is held
  uint8_t has_background = 0;
  ImageSlot background;
  int32_t line_count = 0;
  int32_t max_scroll = 0;
  int32_t page_width = 0;
  int32_t literal_mode = 0;
  PageObserver* observer = nullptr;  // told what the engine meets (page/observer.h); none in the reader

  Document() = default;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  ~Document() { release_page(); }

  void init_document(int32_t width, Pixel default_text_colour, ResourceArchive& page_archive);
  void add_style(const char* name, const char* font_name, Pixel style_colour);
  // Looks the page up in the archive (fatal when it is missing) and lays it out.
  void load_page(const char* name, ResourceArchive& page_archive);
  void layout_page(std::FILE* stream, int32_t size);
  void render_page(float x_offset);
  // Frees the page's pictures, background and canvas; the link records keep
  // their contents. A second call frees nothing.
  void release_page();

  // Interprets one line of the line store at (x, y) in the given pass; returns y.
  int32_t interpret_line(int32_t x, int32_t y, const uint8_t* line, Pass pass);

  Canvas canvas_view() const { return Canvas{canvas, int64_t(kCanvasWidth) * canvas_rows}; }
  int32_t page_height() const { return max_scroll + kMinCanvasRows; }

 private:
  const uint8_t* apply_tag(Tag tag, const uint8_t* at, int32_t& x, int32_t y, Pass pass);
  void put_character(uint8_t code, int32_t& x, int32_t y, Pass pass);
  void tile_background();
};
