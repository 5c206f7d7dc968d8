// What the page engine meets while it lays out and draws a page, told to an
// observer that `tavro-tool check` and `publish` set on the Document; every hook does
// nothing unless overridden. The reader sets none:
// every hook sits behind a null test on a path that is not the plain
// character's, so an unobserved page costs nothing more.
//
// Positions are pointers into the Document's line store (page/line_store.h):
// line k starts at lines.begin() + 300 k. A hook may be met twice for the same
// place, once in each pass, and again where a comment that ran into later lines
// is read over.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/canvas.h"
#include "image/picture.h"
#include "page/markup.h"

enum class PageRecord { image, link };

struct PageObserver {
  virtual ~PageObserver() = default;

  // The line store kept the first 299 bytes of line `line` (0-based) and dropped the rest.
  virtual void line_cut(int32_t /*line*/) {}
  // The page has more lines than the store holds; those after the 8000th were dropped.
  virtual void lines_dropped() {}

  // A '<' outside literal text that starts no tag in this pass: it is drawn as text.
  virtual void plain_angle(const uint8_t* /*at*/, Pass /*pass*/) {}
  // The pen went back to the line's start x before the byte at `at`.
  virtual void text_wraps(const uint8_t* /*at*/, Pass /*pass*/) {}
  // A comment opened at `at` and closed by the "-->" at `close`, or never closed (nullptr).
  virtual void comment(const uint8_t* /*at*/, const uint8_t* /*close*/, Pass /*pass*/) {}
  // A name read through the 20-byte window at `at` was cut at 19 bytes.
  virtual void name_cut(const uint8_t* /*at*/, Pass /*pass*/) {}

  // "<font>" naming `name`, after select_font.
  virtual void font_named(const uint8_t* /*at*/, const char* /*name*/, Pass /*pass*/) {}
  // "<newstyle=", before add_style (render pass).
  virtual void style_defined(const uint8_t* /*at*/, const char* /*name*/, const char* /*font_name*/) {}
  // "<style=", after the styles were searched (render pass).
  virtual void style_named(const uint8_t* /*at*/, const char* /*name*/) {}
  // "<link=" recorded (render pass).
  virtual void link_opened(const uint8_t* /*at*/, const char* /*target*/) {}
  // "</link>" (render pass).
  virtual void link_closed(const uint8_t* /*at*/) {}
  // A picture or link past the 100 a page holds, left out at the tag at `at`.
  virtual void record_dropped(PageRecord /*record*/, const uint8_t* /*at*/) {}

  // Asked before a picture or the background is loaded (measure pass), with the
  // position of its name and its declared size; false: it is not loaded and the
  // slot keeps its zero-filled block.
  virtual bool picture_wanted(const uint8_t* /*name_at*/, const char* /*name*/, int32_t /*width*/,
                              int32_t /*height*/, bool /*background*/) {
    return true;
  }
  // What the JPEG decoder said of a picture just loaded, each message ending
  // in '\n'; by default written to standard error, as the reader does.
  virtual void picture_messages(const uint8_t* /*name_at*/, const char* /*name*/, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
  }
  // The picture just loaded (or met again) has an entry whose data ends before
  // the picture does (measure pass).
  virtual void picture_cut(const uint8_t* /*name_at*/, const char* /*name*/, const PictureShortfall& /*shortfall*/) {}
  // A picture left out because its block would take the page's pictures past
  // the budget, told at each of its slots once the measure pass has ended:
  // `needed`, the bytes the page's pictures take in all (each entry at each
  // size once), and `budget`, kPagePictureBytes.
  virtual void picture_over_budget(const uint8_t* /*name_at*/, const char* /*name*/, int64_t /*needed*/,
                                   int64_t /*budget*/) {}

  // A run: plain characters of one line that the render pass drew one after
  // the other at one pen row, in one font, colour and cell width; it ends at
  // every tag, at a wrap and at the end of the line (a '<' that starts no tag,
  // and every byte of literal text, belong to it). Spaces are in runs too,
  // though they draw nothing; a run has at least one byte.
  struct TextRun {
    const uint8_t* at = nullptr;  // its first byte in the line store
    int32_t length = 0;           // its bytes, [at, at + length)
    int32_t x = 0;                // the pen before its first character (a fixed cell's start, not its glyph's)
    int32_t y = 0;                // the line's row: the glyphs' top
    int64_t width = 0;            // the pen after its last character, spacing included, minus x
    int32_t height = 0;           // the font's height: the glyphs' rows
    int32_t font = 0;             // index in the Document's fonts
    Pixel colour = 0;
  };
  // Told once a run ends, before the tag that ends it is applied (render pass,
  // not while tracing).
  virtual void text_run(const TextRun& /*run*/) {}
};
