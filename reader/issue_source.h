// An issue's source folder opened by the reader: built by the toolkit's own
// build (maker/issue_build.h) into the folder's build/, which the reader then
// opens; with --watch it is built again as it changes (reader/live_preview.h).
#pragma once

#include <optional>
#include <string>

#include "maker/issue_build.h"

// Whether the folder holds an issue's manifest, "issue.toml".
bool is_issue_source(const std::string& folder);

// Whether the reader given `operand` ("" for none: the current folder) builds
// it as sources first: watched, or a folder holding a manifest; the current
// folder only while it holds neither archive, so an issue whose archives were
// built beside their sources opens as it stands.
bool opens_as_sources(const std::string& operand, bool watch);

// Builds the source folder (absolute) into its build/: the report to standard
// output, a folder that cannot be used to standard error as "tavro: PROBLEM".
BuildOutcome build_issue_source(const std::string& source);

// The first build of `source` (as given, "" for the current folder), and with
// `watch` the live preview started on it. The folder of the archives to open,
// absolute; none when the build has errors or the folder cannot be used (told).
std::optional<std::string> open_issue_source(const std::string& source, bool watch);
