// The library archive as the reader's start-up reads it: the loading picture
// and the six font strips.
#pragma once

#include "archive/archive.h"
#include "page/document.h"
#include "page/library_fonts.h"
#include "checker/check_report.h"

// Reports what would stop the reader's start-up (a missing loading picture or
// strip, a loading picture not 320 x 200, a header the decoders refuse, a strip
// with more than 235 markers) and reads the strips that can be read. A failure
// only when the library cannot be read again.
Status check_library(ResourceArchive& library, LibraryFontStrips& strips, CheckReport& report);

// Registers the six fonts from the strips check_library read, each whose strip
// would stop the reader with no strip at all, so the pages can still be
// checked with the fonts that are there.
void register_checked_fonts(Document& document, const LibraryFontStrips& strips);
