// `tavro-tool build`: an issue's source folder (maker/issue_manifest.h) made
// into its two archives and checked. Sources are converted (pages by
// maker/page_source.h, pictures by maker/picture_source.h, fonts by
// maker/font_strip.h), packed, and checked by `check` itself; the archives are
// replaced only when no source and no finding of the check is an error, and
// only when their bytes change. What was made is kept by content
// (maker/build_cache.h), so an unchanged source is not made again.
//
// A source folder may come from anyone, so the build reads only what lies
// inside it (a link leading out is an error, system/confined_folder.h; a file
// of the wrong kind in a folder is left out with a warning), writes only into
// OUTDIR, its cache and a staging folder of its own, none of which may be a
// link (system/held_folder.h), and holds one picture or soundtrack entry of
// the page archive at a time, and pages a few a thread, which it writes as it
// goes (maker/staged_archives.h). The check redoes only the pages whose inputs
// changed (checker/check_memo.h, maker/kept_checks.h).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class KeptChecks;

struct BuildRequest {
  std::string dir = ".";  // the source folder, as given
  std::string out;        // the folder of the archives, as given; empty: DIR/build
  size_t jobs = 1;        // threads of the check
  // Where the build tells how it goes; each may be empty. progress: a step
  // begun ("[3/9] pictures"), a line without its end; notice: what the build
  // could not do that costs only time, the same; decoder: what the JPEG
  // decoder says of the pictures the check draws, text as it is.
  std::function<void(const std::string&)> progress;
  std::function<void(const std::string&)> notice;
  std::function<void(const std::string&)> decoder;
  // What the check kept of its pages, held across builds by a caller that
  // builds one folder again and again (the live preview); none: the cache's.
  KeptChecks* kept = nullptr;
};

struct BuildOutcome {
  int status = 0;       // 0 without errors, 1 with errors, 2 when DIR or OUTDIR cannot be used
                        // (or, as the last resort, when something threw: nothing is written then)
  std::string report;   // status 0 and 1: the findings one a line, then the summary
  int64_t errors = 0;   // status 0 and 1: how many errors it counts, the ones left unwritten too
  std::string problem;  // status 2: what could not be used
};

// Builds. Nothing here ends the program, changes the process's folder or
// writes to a standard stream: a caller that goes on (the reader's live
// preview) gets every outcome as a value, and what it is told through the
// request's sinks.
BuildOutcome build_issue(const BuildRequest& request);

// The error lines of a report as build_issue gives it, in its order, and the
// first of them (empty when none).
std::vector<std::string> error_lines(const std::string& report);
std::string first_error_line(const std::string& report);

// The folder under OUTDIR that keeps what builds made.
inline constexpr const char* kBuildCacheFolder = ".tavro-cache";
