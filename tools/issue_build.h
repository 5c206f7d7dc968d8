// `tavro-tool build`: an issue's source folder (tools/issue_manifest.h) made
// into its two archives and checked. Sources are converted (pages by
// tools/page_source.h, pictures by tools/picture_source.h, fonts by
// tools/font_strip.h), packed, and checked by `check` itself; the archives are
// replaced only when no source and no finding of the check is an error, and
// only when their bytes change. What was made is kept by content
// (tools/build_cache.h), so an unchanged source is not made again.
#pragma once

#include <cstddef>
#include <string>

struct BuildRequest {
  std::string dir = ".";  // the source folder, as given
  std::string out;        // the folder of the archives, as given; empty: DIR/build
  size_t jobs = 1;        // threads of the check
  bool progress = true;   // a line a step on standard error, when it is a terminal
};

struct BuildOutcome {
  int status = 0;       // 0 without errors, 1 with errors, 2 when DIR or OUTDIR cannot be used
  std::string report;   // status 0 and 1: the findings one a line, then the summary
  std::string problem;  // status 2: what could not be used
};

// Builds. Nothing here ends the program: a caller that goes on (the reader's
// live preview) gets every outcome as a value.
BuildOutcome build_issue(const BuildRequest& request);

// The first error line of a report as build_issue gives it; empty when none.
std::string first_error_line(const std::string& report);

// The folder under OUTDIR that keeps what builds made.
inline constexpr const char* kBuildCacheFolder = ".tavro-cache";
