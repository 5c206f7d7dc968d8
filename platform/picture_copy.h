// Copying a picture over an older one, writing only the band of rows that
// changed: the rows the same at the top and at the bottom are compared and
// left alone, the rows between copied. A picture sent again unchanged costs a
// compare; one that changed everywhere, a copy.
#pragma once

#include "base/canvas.h"

// Rows first to last (inclusive) changed; none when first > last.
struct ChangedRows {
  int first = 0;
  int last = -1;
  bool any() const { return first <= last; }
};

// The smallest band holding both (either may be none).
ChangedRows join(ChangedRows a, ChangedRows b);

// Copies `source` over `target` (`rows` rows of `columns` pixels; pitches in
// bytes), writing only the changed band, and returns it.
ChangedRows copy_changed_rows(Pixel* target, int target_pitch, const Pixel* source, int source_pitch, int columns,
                              int rows);

// Draws source rows `rows` (`columns` pixels each) into `target` with each
// pixel a factor x factor block: source pixel (x, y) fills target pixels
// (x * factor + i, y * factor + j) for i, j below factor. Pitches in bytes.
void scale_rows(Pixel* target, int target_pitch, const Pixel* source, int source_pitch, int columns, ChangedRows rows,
                int factor);
