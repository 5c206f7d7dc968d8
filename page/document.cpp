/*
 * Lays a page's lines out twice through interpret_line: a measure pass finds the height and fills
 * the picture slots, then, once layout_page has allocated the canvas, a separate render_page call
 * draws background, pictures and text in that order. Tracing runs the render pass alone and sizing
 * the measure pass alone, and neither leaves a page held. Releasing a page keeps the styles and
 * the recorded failure.
 */
#include "page/document.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "page/observer.h"
#include "page/pixel_block.h"
#include "page/scan.h"

namespace {

// Wraps modulo 2^32 where a signed sum would overflow: 2147483647 + 14 gives -2147483635.
int32_t wrap32(int64_t value) { return int32_t(uint32_t(uint64_t(value))); }

void copy_name(char* field, const char* name) {
  std::memset(field, 0, kRecordNameField);
  std::strncpy(field, name, kNameWindow - 1);  // names keep at most 19 bytes
}

// The x offset truncated toward zero, kept inside the 32-bit range.
int32_t truncate_offset(float offset) {
  if (std::isnan(offset)) return 0;
  if (offset <= float(INT32_MIN)) return INT32_MIN;
  // INT32_MAX has no exact float, so the bound is 2^31, from which the cast below is undefined.
  if (offset >= 2147483648.0f) return INT32_MAX;
  return int32_t(offset);
}

}  // namespace

void Document::init_document(int32_t width, Pixel default_text_colour, ResourceArchive& page_archive) {
  archive = &page_archive;
  page_width = width;
  colour = default_colour = default_text_colour;
  fixed_advance = 0;
  image_count = 0;
}

// Names are cut before they are compared, so two long names that share their kept bytes count as
// one style.
void Document::add_style(const char* name, const char* font_name, Pixel style_colour) {
  if (style_count >= kMaxStyles) return;
  char key[kRecordNameField];
  copy_name(key, name);
  for (int32_t k = 0; k < style_count; ++k) {
    if (std::strcmp(styles[k].name, key) == 0) return;  // the first definition stands
  }
  StyleRecord& style = styles[style_count++];
  std::memcpy(style.name, key, sizeof key);
  copy_name(style.font_name, font_name);
  style.colour = style_colour;
}

Status Document::load_page(const char* name, ResourceArchive& page_archive) {
  TAVRO_TRY(page_archive.find_entry(name));
  return layout_page(page_archive.stream, page_archive.entry_size);
}

Status Document::trace_page(const char* name, ResourceArchive& page_archive) {
  release_page();
  TAVRO_TRY(page_archive.find_entry(name));
  failure.reset();
  colour = default_colour;
  link_count = 0;
  links_opened.reset();
  links_completed.reset();
  fill_colour = make_pixel(0, 0, 0);
  link_colour = kWhite;
  line_count = lines.store_page_text(page_archive.stream, page_archive.entry_size, observer);
  tracing_ = true;
  // The release above left no pictures, background or canvas, so this pass only walks the lines.
  render_page(0.0f);  // without a canvas: nothing is drawn
  tracing_ = false;
  return {};
}

int32_t Document::measure_lines(std::FILE* stream, int32_t size) {
  failure.reset();
  image_count = 0;
  colour = default_colour;
  link_count = 0;
  links_opened.reset();
  links_completed.reset();
  has_background = 0;
  fill_colour = make_pixel(0, 0, 0);
  literal_mode = 0;
  link_colour = kWhite;
  line_count = lines.store_page_text(stream, size, observer);

  fixed_advance = 0;
  colour = default_colour;
  link_count = 0;
  current_font = 0;
  int32_t y = 0;
  for (int32_t k = 0; k < line_count && !failure; ++k) {
    // The height is added after the line is interpreted, so the font in force at its end decides
    // the step: three lines in a 14-row font give 42. render_page must step the same way, or text
    // would miss the measured rows.
    y = wrap32(int64_t(interpret_line(0, y, lines.line_text(k), Pass::measure)) + font().height);
  }
  return y;
}

Result<PageFootprint> Document::measure_page(const char* name, ResourceArchive& page_archive) {
  release_page();
  TAVRO_TRY(page_archive.find_entry(name));
  PageObserver* const told = observer;
  observer = nullptr;
  sizing_ = true;
  blocks_.count_only(true);
  const int32_t y = measure_lines(page_archive.stream, page_archive.entry_size);
  // A pass ended by a failure still gives a footprint of what came before it; the failure is
  // cleared below, not returned.
  const PageFootprint footprint{std::max(y, kMinCanvasRows), blocks_.held_bytes()};
  blocks_.count_only(false);
  sizing_ = false;
  observer = told;
  release_page();
  failure.reset();
  return footprint;
}

Status Document::layout_page(std::FILE* stream, int32_t size) {
  release_page();  // a page that was never released leaves nothing behind
  const int32_t y = measure_lines(stream, size);
  if (failure) {
    // release_page leaves `failure` set, so it can still be returned.
    release_page();
    return *failure;
  }
  // Negative for a short page: y = 300 gives -180, and page_height() adds the 480 back.
  max_scroll = wrap32(int64_t(y) - kMinCanvasRows);
  // Only the measure pass uses the decoded JPEGs, so their memory goes before the canvas is
  // allocated.
  jpegs_.clear();
  if (observer != nullptr) {
    for (const LeftOut& left : left_out_) {
      observer->picture_over_budget(left.name_at, left.name.c_str(), blocks_.needed_bytes(), blocks_.budget_bytes());
    }
  }
  left_out_.clear();

  canvas_rows = std::max(y, kMinCanvasRows);
  int64_t count = int64_t(kCanvasWidth) * canvas_rows;
  Result<Pixel*> block =
      count > canvas_budget_ / int64_t(sizeof(Pixel)) ? Result<Pixel*>(out_of_memory_failure()) : new_pixel_block(count);
  if (!block.ok()) {
    release_page();
    failure = block.failure();
    return *failure;
  }
  canvas = *block;
  if (fill_colour != 0) std::fill(canvas, canvas + count, fill_colour);
  return {};
}

void Document::tile_background() {
  const int32_t width = background.width;
  const int32_t height = background.height;
  if (width <= 0 || height <= 0 || background.pixels == nullptr || canvas == nullptr) return;
  // The first tile row of rows is built by doubling a copy of the tile's row;
  // every later row repeats the row one tile height above it.
  for (int32_t j = 0; j < canvas_rows; ++j) {
    Pixel* row = canvas + int64_t(j) * kCanvasWidth;
    if (j >= height) {
      std::memcpy(row, row - int64_t(height) * kCanvasWidth, sizeof(Pixel) * kCanvasWidth);
      continue;
    }
    int32_t filled = std::min(width, kCanvasWidth);
    std::memcpy(row, background.pixels + int64_t(j) * width, sizeof(Pixel) * size_t(filled));
    while (filled < kCanvasWidth) {
      // Each copy doubles the filled part, so a tile 100 wide fills 100, 200, then 400 pixels, the
      // last copy cut to the space left. n never exceeds `filled`, so the two ranges cannot
      // overlap, as memcpy requires.
      int32_t n = std::min(filled, kCanvasWidth - filled);
      std::memcpy(row + filled, row, sizeof(Pixel) * size_t(n));
      filled += n;
    }
  }
}

void Document::render_page(float x_offset) {
  // Both passes must start from the same font and modes, or the rows drawn would differ from those
  // measured.
  current_font = 0;
  literal_mode = 0;
  if (has_background) tile_background();
  for (int32_t k = 0; k < image_count; ++k) {
    // Doubles hold any 32-bit x exactly. A NaN offset fails the range test below, so no picture is
    // drawn.
    double column = std::trunc(double(x_offset) + double(images[k].x));
    // A column outside the 32-bit range draws nothing.
    if (!(column >= double(INT32_MIN) && column <= double(INT32_MAX))) continue;
    blit_keyed(images[k], canvas_view(), int64_t(column), images[k].y);
  }

  fixed_advance = 0;
  colour = default_colour;
  const int32_t start_x = truncate_offset(x_offset);
  int32_t y = 0;
  for (int32_t k = 0; k < line_count; ++k) {
    y = wrap32(int64_t(interpret_line(start_x, y, lines.line_text(k), Pass::render)) + font().height);
  }
}

void Document::release_page() {
  // The slots only point at pixels blocks_ owns, so they are cleared here and never freed one by
  // one.
  background.pixels = nullptr;
  has_background = 0;
  // Every loaded slot, not only those below image_count: a page laid out over
  // an unreleased one must not find its slots taken.
  for (ImageSlot& slot : images) {
    slot.pixels = nullptr;
    slot.loaded = 0;
  }
  blocks_.release();  // the slots' and the background's blocks, each once
  jpegs_.clear();
  left_out_.clear();
  image_count = 0;
  link_count = 0;
  free_pixel_block(canvas);
  canvas = nullptr;
  canvas_rows = 0;
}
