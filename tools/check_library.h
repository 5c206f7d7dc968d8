// The library archive as the reader's start-up reads it: the loading picture
// and the six font strips.
#pragma once

#include <string>

#include "archive/archive.h"
#include "page/library_fonts.h"
#include "tools/check_report.h"

// Reports what would stop the reader's start-up (a missing loading picture or
// strip, a loading picture not 320 x 200, a header the decoders refuse, a strip
// with more than 235 markers), then reads the strips with read_font_strips,
// with an empty strip wherever the reader would have stopped, so the pages can
// still be checked with the fonts that are there. `library_bytes` is the
// library file's content.
void check_library(ResourceArchive& library, const std::string& library_bytes, LibraryFontStrips& strips,
                   CheckReport& report);
