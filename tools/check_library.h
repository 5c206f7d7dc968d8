// The library archive as the reader's start-up reads it: the loading picture
// and the six font strips.
#pragma once

#include "archive/archive.h"
#include "page/library_fonts.h"
#include "tools/check_report.h"

// Reports what would stop the reader's start-up (a missing loading picture or
// strip, a loading picture not 320 x 200, a header the decoders refuse, a strip
// with more than 235 markers) and reads the strips into `strips` the way
// start-up does, leaving an empty strip where the reader would have stopped,
// so the pages can still be checked with the fonts that are there.
void check_library(ResourceArchive& library, LibraryFontStrips& strips, CheckReport& report);
