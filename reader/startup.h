// Start-up and shutdown of the reader, and the program-wide objects they make.
//
// The reader runs in the folder (reader/issue_folder.h): "library.dat",
// "articles.dat" and "tavro.set" are read there, and screenshots are written there.
#pragma once

#include "archive/archive.h"
#include "page/conventions.h"
#include "page/document.h"
#include "platform/platform.h"
#include "reader/command_line.h"

inline constexpr const char* kSettingsPath = "tavro.set";
inline constexpr const char* kWindowClassName = "brindlemoor";
inline constexpr Pixel kDefaultTextColour = kWhite;

// Program-wide objects, created once by start_reader.
extern ResourceArchive library_archive;
extern ResourceArchive page_archive;
extern Document document;

// Everything up to the top viewer level, in its fixed order: the archives, the
// settings, the LoadingImage and ScreenBuffer, the loading picture shown before
// any window exists, the display, the font strips, the Document with its fonts,
// and the first volume call. `instance` is handed to the window class; the
// options give the windowed picture's scale.
void start_reader(InstanceHandle instance, const ReaderOptions& options = ReaderOptions{});

// Frees the large buffers and writes the settings with the current volume.
void shut_down_reader();

// The whole program: start-up, the top viewer level on "main.tvr", shutdown.
// Returns the exit status, 0.
int run_reader(InstanceHandle instance, const ReaderOptions& options = ReaderOptions{});
