// Copying a picture row by row while telling whether it differed from what it
// overwrote: one pass, so that a picture sent again unchanged costs what a
// plain copy does and can then skip its drawing.
#pragma once

#include "base/canvas.h"

// Copies `rows` rows of `columns` pixels; pitches in bytes. True when any
// pixel written differs from the one it replaced.
bool copy_rows_noting_change(Pixel* target, int target_pitch, const Pixel* source, int source_pitch, int columns,
                             int rows);
