// An issue opened for drawing its pages exactly as the reader draws them: the
// archives opened by their bare names inside the issue's folder, the library's
// fonts registered as start-up does, and pages rendered at the reader's offset.
#pragma once

#include <memory>
#include <string>

#include "archive/archive.h"
#include "page/conventions.h"
#include "page/document.h"
#include "page/library_fonts.h"

struct IssueRenderer {
  ResourceArchive library;
  ResourceArchive articles;
  LibraryFontStrips strips;
  Document document;  // initialised with `articles`, holding no page

  // Holding a Document, it is as large: its memory comes from
  // checker/issue_render_memory.cpp, for a program to replace as Document's.
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);
};

// Opens FOLDER's "library.dat" and "articles.dat" ("" for the current folder)
// and registers the fonts; the failure is the one the reader would show for
// the archives and strips.
Result<std::unique_ptr<IssueRenderer>> open_issue(const std::string& folder);
// Another renderer of the same issue, for a thread of its own: its own page
// archive and Document, its fonts drawn from the strips `first` read.
Result<std::unique_ptr<IssueRenderer>> open_issue_sharing_fonts(const std::string& folder, const IssueRenderer& first);

// Writes the whole page canvas, 640 pixels wide, as an 8-bit RGB PNG; false
// with "cannot write PATH: REASON" in *problem.
bool write_canvas_png(const Document& document, const std::string& path, std::string* problem);
// The same PNG in memory; false with the encoder's error.
bool encode_canvas_png(const Document& document, std::string* png, std::string* error);
