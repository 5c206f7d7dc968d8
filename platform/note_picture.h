// The picture of an on-screen note: its text in the note font, white on a
// dark box with a light border, every font pixel a block of `scale` pixels.
// Both backends make it the same way; it never touches the window's picture.
#pragma once

#include <string>
#include <vector>

#include "base/canvas.h"

inline constexpr int kNoteMaxLines = 6;
inline constexpr Pixel kNoteBackground = 0x00202020;
inline constexpr Pixel kNoteBorder = 0x00C0C0C0;
inline constexpr Pixel kNoteInk = 0x00FFFFFF;

struct NotePicture {
  int width = 0;
  int height = 0;
  std::vector<Pixel> pixels;  // 0x00RRGGBB, rows top-down
};

// The text's lines ('\n' ends a line) as the note shows them: a line longer
// than max_columns characters goes on in the next, and lines past
// kNoteMaxLines are left out. max_columns is at least 1.
std::vector<std::string> note_lines(const std::string& text, int max_columns);

// Empty (0 x 0) for a text with no characters.
NotePicture draw_note(const std::string& text, int scale, int max_columns);

// The most characters a line of a note can hold in an output this wide.
int note_columns(int output_width, int scale);
