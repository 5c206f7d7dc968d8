// The small bitmap font of the platform's on-screen notes: printable ASCII,
// 5 x 7 pixels a glyph, drawn for this program.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int kNoteGlyphWidth = 5;
inline constexpr int kNoteGlyphHeight = 7;

// Seven rows, top first; bit 4 is the leftmost pixel. Codes outside 32 to 126
// get a hollow box.
using NoteGlyph = std::array<uint8_t, kNoteGlyphHeight>;
const NoteGlyph& note_glyph(unsigned char code);
