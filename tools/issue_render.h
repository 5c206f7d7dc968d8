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
};

// An output path as given, made independent of the folder the tool moves into;
// the _telling forms give false with the message instead of ending the run.
bool outside_path_telling(const std::string& path, std::string* absolute, std::string* problem);
std::string outside_path(const std::string& path);

// Moves into DIR, as the archives are opened by their bare names.
bool enter_dir_telling(const std::string& dir, std::string* problem);
void enter_issue_dir_or_fail(const std::string& dir);

// Opens "library.dat" and "articles.dat" of the current folder and registers the
// fonts. Failures of the archives and strips end the run as they end the reader:
// "CAPTION: TEXT" on standard error and the reader's exit status.
std::unique_ptr<IssueRenderer> open_issue();
// Another renderer of the same issue, for a thread of its own: its own page
// archive and Document, its fonts drawn from the strips `first` read.
std::unique_ptr<IssueRenderer> open_issue_sharing_fonts(const IssueRenderer& first);

// Writes the whole page canvas, 640 pixels wide, as an 8-bit RGB PNG.
void write_canvas_png(const Document& document, const std::string& path);
// The same PNG in memory; false with the encoder's error.
bool encode_canvas_png(const Document& document, std::string* png, std::string* error);
