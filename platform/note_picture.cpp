/*
 * Turns a text into a small picture in two stages: note_lines breaks it into rows of characters,
 * then draw_note sizes a box around them and paints border, background and glyphs in that order,
 * each over the last. Layout is computed in font pixels and multiplied by the scale only when
 * sizing and filling. note_columns inverts the box width formula, giving a column limit that makes
 * the box fit an output.
 */
#include "platform/note_picture.h"

#include <algorithm>

#include "platform/note_font.h"

namespace {

// In font pixels: the box's border and padding, and the gaps between glyphs and lines.
constexpr int kBorder = 1;
constexpr int kPadding = 3;
constexpr int kAdvance = kNoteGlyphWidth + 1;
constexpr int kLineAdvance = kNoteGlyphHeight + 2;
constexpr int kMargin = kBorder + kPadding;

// Nothing is clipped here: the block must lie wholly inside the picture.
void fill_block(NotePicture& note, int x, int y, int size, Pixel colour) {
  for (int row = y; row < y + size; ++row) {
    std::fill_n(note.pixels.begin() + (int64_t(row) * note.width + x), size, colour);
  }
}

}  // namespace

std::vector<std::string> note_lines(const std::string& text, int max_columns) {
  max_columns = std::max(1, max_columns);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size() && int(lines.size()) < kNoteMaxLines) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // The body runs at least once, so an empty line between two others is kept as a blank row.
    // With 10 columns, 25 characters become 10, 10 and 5, and exactly 20 become two rows with no
    // blank third.
    do {
      lines.push_back(line.substr(0, size_t(max_columns)));
      line.erase(0, std::min(line.size(), size_t(max_columns)));
    } while (!line.empty() && int(lines.size()) < kNoteMaxLines);
    start = end + 1;
  }
  // A text ending in '\n' has no empty line after it.
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

int note_columns(int output_width, int scale) {
  scale = std::max(1, scale);
  // Solves 2 * kMargin + columns * kAdvance - 1 <= width for columns. An output 320 wide at scale
  // 2 gives (160 - 8 + 1) / 6 = 25; those need 157 font pixels, or 314 real ones, while 26 would
  // need 326.
  return std::max(1, (output_width / scale - 2 * kMargin + 1) / kAdvance);
}

NotePicture draw_note(const std::string& text, int scale, int max_columns) {
  scale = std::max(1, scale);
  std::vector<std::string> lines = note_lines(text, max_columns);
  NotePicture note;
  if (lines.empty()) return note;
  size_t columns = 0;
  for (const std::string& line : lines) columns = std::max(columns, line.size());
  // The last glyph has no gap after it, hence the 1 taken off; the last line likewise drops its
  // gap of 2.
  const int font_width = 2 * kMargin + int(columns) * kAdvance - 1;
  const int font_height = 2 * kMargin + int(lines.size()) * kLineAdvance - 2;
  note.width = font_width * scale;
  note.height = font_height * scale;
  note.pixels.assign(size_t(note.width) * size_t(note.height), kNoteBorder);
  for (int y = kBorder; y < font_height - kBorder; ++y) {
    for (int x = kBorder; x < font_width - kBorder; ++x) fill_block(note, x * scale, y * scale, scale, kNoteBackground);
  }
  for (size_t l = 0; l < lines.size(); ++l) {
    const int top = kMargin + int(l) * kLineAdvance;
    for (size_t c = 0; c < lines[l].size(); ++c) {
      const NoteGlyph& glyph = note_glyph(static_cast<unsigned char>(lines[l][c]));
      const int left = kMargin + int(c) * kAdvance;
      for (int gy = 0; gy < kNoteGlyphHeight; ++gy) {
        for (int gx = 0; gx < kNoteGlyphWidth; ++gx) {
          if ((glyph[size_t(gy)] >> (kNoteGlyphWidth - 1 - gx)) & 1) {
            fill_block(note, (left + gx) * scale, (top + gy) * scale, scale, kNoteInk);
          }
        }
      }
    }
  }
  return note;
}
