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
};

// Builds, prints the findings on standard output and returns the exit status:
// 0 without errors, 1 with errors.
int build_issue(const BuildRequest& request);

// The folder under OUTDIR that keeps what builds made.
inline constexpr const char* kBuildCacheFolder = ".tavro-cache";
