// An issue's source folder opened by the reader: built by the toolkit's own
// build (maker/issue_build.h) into the folder's build/, which the reader then
// opens; with --watch it is built again as it changes (reader/live_preview.h).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "maker/issue_build.h"
#include "reader/live_preview.h"

// Whether the folder holds an issue's manifest, "issue.toml".
bool is_issue_source(const std::string& folder);

// Whether the reader given `operand` ("" for none: the current folder) builds
// it as sources first: watched, or a folder holding a manifest; the current
// folder only while it holds neither archive, so an issue whose archives were
// built beside their sources opens as it stands.
bool opens_as_sources(const std::string& operand, bool watch);

// Builds the source folder (absolute) into its build/: the report to standard
// output, a build that cannot run (a folder it cannot use, what the build
// threw) to standard error as "tavro: PROBLEM". Any thread may run it.
// `kept`, when given, is what the builds of one watch keep of their checks
// between them (maker/kept_checks.h).
BuildOutcome build_issue_source(const std::string& source, KeptChecks* kept = nullptr);

struct OpenedSource {
  std::string folder;                    // the issue's folder to run in, absolute: SOURCE/build
  std::unique_ptr<LivePreview> preview;  // with watch
  BuildErrors errors;                    // the first build's, when it had errors
};

// The first build of `source` (as given, "" for the current folder), and with
// `watch` the live preview started on it. A build with errors opens all the
// same, its errors given for the reader to show (the output folder made, if
// the build did not get that far). None when the build cannot run at all, or
// the folder cannot be used or watched (told).
std::optional<OpenedSource> open_issue_source(const std::string& source, bool watch);
