/*
 * Turns text into a bordered box of pixels: characters are reduced to one byte per glyph, wrapped
 * into lines, measured in font pixels and painted block by block at the scale. Wrapping and
 * measuring count bytes as columns, so text outside ASCII has to pass through note_characters
 * first, as draw_note makes it do. Sizes stay in font pixels until they are multiplied by the
 * scale.
 */
#include "platform/note_picture.h"

#include <algorithm>

#include "base/plain_text.h"
#include "platform/note_font.h"

namespace {

// In font pixels: the box's border and padding, and the gap between lines.
constexpr int kBorder = 1;
constexpr int kPadding = 3;
constexpr int kLineAdvance = kNoteGlyphHeight + 2;
constexpr int kMargin = kBorder + kPadding;
// Outside the font's printable codes: drawn as its box.
constexpr char kBoxCode = 127;

// Does not clip: the block must lie wholly inside the picture.
void fill_block(NotePicture& note, int x, int y, int size, Pixel colour) {
  for (int row = y; row < y + size; ++row) {
    std::fill_n(note.pixels.begin() + (int64_t(row) * note.width + x), size, colour);
  }
}

}  // namespace

std::string note_characters(std::string_view text) {
  std::string characters;
  characters.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    size_t length = 1;
    const uint32_t code = decode_utf8(text, at, &length);
    // A two-byte é gives one box; a byte that is not well-formed UTF-8 is kept as it is and
    // advances by one, so the loop always moves on.
    if (code != kNotUtf8 && code >= 0x80) {
      characters += kBoxCode;
      at += length;
    } else {
      characters += text[at];
      at += 1;
    }
  }
  return characters;
}

std::vector<std::string> wrapped_lines(const std::string& text, int columns, int max_lines, int indent) {
  columns = std::max(1, columns);
  // Held below the column count so that each continued line takes in at least one new character
  // and the wrapping ends.
  indent = std::clamp(indent, 0, columns - 1);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size() && int(lines.size()) < max_lines) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    const size_t room = size_t(columns);
    while (int(lines.size()) < max_lines) {
      if (line.size() <= room) {
        lines.push_back(line);
        break;
      }
      // The last space that fits with the word before it; none: the word is cut.
      const size_t space = line.rfind(' ', room);
      // The search includes index room itself: at 5 columns "hello world" breaks at index 5 and
      // keeps all of "hello". Spaces that only lead the line, such as the indent, are no break
      // point, as cutting there would give a blank line and no progress.
      const bool at_space = space != std::string::npos && space > 0 && line.find_first_not_of(' ') < space;
      const size_t cut = at_space ? space : room;
      std::string head = line.substr(0, cut);
      while (!head.empty() && head.back() == ' ') head.pop_back();
      lines.push_back(head);
      const size_t rest = at_space ? line.find_first_not_of(' ', cut) : cut;
      // Only spaces were left, so no further line is started.
      if (rest == std::string::npos) break;
      line = std::string(size_t(indent), ' ') + line.substr(rest);
    }
    start = end + 1;
  }
  // A text ending in '\n' has no empty line after it.
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::vector<std::string> note_lines(const std::string& text, int max_columns) {
  return wrapped_lines(text, max_columns, kNoteMaxLines);
}

int note_columns(int output_width, int scale) {
  scale = std::max(1, scale);
  // Solves draw_note's width, 7 + 6 per character, for the characters: 320 pixels at scale 2 are
  // 160 font pixels, and 153 / 6 gives 25, which take 157.
  return std::max(1, (output_width / scale - 2 * kMargin + 1) / kNoteAdvance);
}

void draw_note_text(Pixel* picture, int width, int height, int x, int y, std::string_view text, int scale,
                    Pixel ink) {
  scale = std::max(1, scale);
  for (size_t c = 0; c < text.size(); ++c) {
    const NoteGlyph& glyph = note_glyph(static_cast<unsigned char>(text[c]));
    const int left = x + int(c) * kNoteAdvance * scale;
    // Later glyphs lie further right still, so none of them could show.
    if (left >= width) return;
    for (int gy = 0; gy < kNoteGlyphHeight; ++gy) {
      for (int gx = 0; gx < kNoteGlyphWidth; ++gx) {
        if (((glyph[size_t(gy)] >> (kNoteGlyphWidth - 1 - gx)) & 1) == 0) continue;
        const int block_x = left + gx * scale;
        const int block_y = y + gy * scale;
        for (int py = std::max(0, block_y); py < std::min(height, block_y + scale); ++py) {
          for (int px = std::max(0, block_x); px < std::min(width, block_x + scale); ++px) {
            picture[int64_t(py) * width + px] = ink;
          }
        }
      }
    }
  }
}

NotePicture draw_note(const std::string& text, int scale, int max_columns, int max_lines) {
  scale = std::max(1, scale);
  std::vector<std::string> lines = wrapped_lines(note_characters(text), max_columns, max_lines);
  NotePicture note;
  if (lines.empty()) return note;
  size_t columns = 0;
  for (const std::string& line : lines) columns = std::max(columns, line.size());
  const int font_width = 2 * kMargin + int(columns) * kNoteAdvance - 1;
  // The last line has no gap below it: one line makes 4 + 7 + 4 = 15.
  const int font_height = 2 * kMargin + int(lines.size()) * kLineAdvance - 2;
  note.width = font_width * scale;
  note.height = font_height * scale;
  // Everything starts in the border colour; the loops below repaint the inside and leave a rim one
  // font pixel wide.
  note.pixels.assign(size_t(note.width) * size_t(note.height), kNoteBorder);
  for (int y = kBorder; y < font_height - kBorder; ++y) {
    for (int x = kBorder; x < font_width - kBorder; ++x) fill_block(note, x * scale, y * scale, scale, kNoteBackground);
  }
  for (size_t l = 0; l < lines.size(); ++l) {
    draw_note_text(note.pixels.data(), note.width, note.height, kMargin * scale,
                   (kMargin + int(l) * kLineAdvance) * scale, lines[l], scale, kNoteInk);
  }
  return note;
}
