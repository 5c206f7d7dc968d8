// The picture of an on-screen note or mark: its text in the note font, white
// on a dark box with a light border, every font pixel a block of `scale`
// pixels. Both backends make it the same way, and the reader draws its own
// pages of text with the same letters; it never touches the window's picture.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/canvas.h"

inline constexpr int kNoteMaxLines = 6;
inline constexpr Pixel kNoteBackground = 0x00202020;
inline constexpr Pixel kNoteBorder = 0x00C0C0C0;
inline constexpr Pixel kNoteInk = 0x00FFFFFF;
// In font pixels: the advance from one glyph to the next.
inline constexpr int kNoteAdvance = 6;

struct NotePicture {
  int width = 0;
  int height = 0;
  std::vector<Pixel> pixels;  // 0x00RRGGBB, rows top-down
};

// The characters of a text as the note font draws them, one byte each: a
// well-formed UTF-8 sequence of a character outside ASCII becomes one code
// the font shows as its hollow box, so that a line is as long as it reads.
std::string note_characters(std::string_view text);

// The text's lines ('\n' ends a line) in at most `columns` characters (at
// least 1): a longer line goes on in the next, broken at its last space that
// fits (the space dropped), or inside a word longer than the line; a line
// that goes on starts with `indent` spaces (held below `columns`). Lines past
// `max_lines` are left out.
std::vector<std::string> wrapped_lines(const std::string& text, int columns, int max_lines, int indent = 0);

// The lines of a note: wrapped_lines at kNoteMaxLines.
std::vector<std::string> note_lines(const std::string& text, int max_columns);

// One line of text in the note font drawn into a picture of width x height
// pixels with its top-left at (x, y), every font pixel a block of `scale`; what
// falls outside the picture is left out.
void draw_note_text(Pixel* picture, int width, int height, int x, int y, std::string_view text, int scale, Pixel ink);

// Empty (0 x 0) for a text with no characters.
NotePicture draw_note(const std::string& text, int scale, int max_columns, int max_lines = kNoteMaxLines);

// The most characters a line of a note can hold in an output this wide.
int note_columns(int output_width, int scale);
