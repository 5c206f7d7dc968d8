/*
 * Decides whether the reader's operand is to be built as sources, builds it and prepares what the
 * reader opens. open_issue_source makes the path absolute, runs the first build through
 * build_issue_source, makes sure of the output folder, and only then starts the preview, which is
 * told whether that build succeeded.
 */
#include "reader/issue_source.h"

#include <cstdio>
#include <filesystem>
#include <thread>

#include "reader/build_thread.h"
#include "reader/live_preview_rules.h"
#include "maker/issue_manifest.h"
#include "page/conventions.h"
#include "system/file_names.h"

namespace fs = std::filesystem;

bool is_issue_source(const std::string& folder) {
  std::error_code error;
  // With the error code given, a folder that cannot be looked into counts as no source instead of
  // throwing.
  return fs::is_regular_file(utf8_path(folder.empty() ? "." : folder) / kManifestFile, error);
}

bool opens_as_sources(const std::string& operand, bool watch) {
  if (watch) return true;
  if (!operand.empty()) return is_issue_source(operand);
  std::error_code error;
  // One archive of the two is enough to open the current folder as it stands. A folder named as
  // operand is not checked for archives.
  return is_issue_source(".") && !fs::exists(kLibraryArchivePath, error) && !fs::exists(kPageArchivePath, error);
}

BuildOutcome build_issue_source(const std::string& source, KeptChecks* kept) {
  BuildRequest request;
  request.dir = source;
  request.kept = kept;
  // hardware_concurrency may return 0 when the number is unknown; at least one job is asked for.
  request.jobs = std::max(1u, std::thread::hardware_concurrency());
  request.notice = [](const std::string& line) { std::fprintf(stderr, "tavro: %s\n", line.c_str()); };
  request.decoder = [](const std::string& text) { std::fputs(text.c_str(), stderr); };
  BuildOutcome built = build_without_throwing([&request] { return build_issue(request); });
  // Status 2 covers a thrown exception too, so its problem is told here like any other.
  if (built.status == 2) {
    std::fprintf(stderr, "tavro: %s\n", built.problem.c_str());
  } else {
    std::fputs(built.report.c_str(), stdout);
  }
  std::fflush(stdout);
  std::fflush(stderr);
  return built;
}

std::optional<OpenedSource> open_issue_source(const std::string& source, bool watch) {
  std::error_code error;
  // Absolute, for the builds the preview runs from inside the archives' folder.
  const fs::path absolute = fs::absolute(utf8_path(source.empty() ? "." : source), error).lexically_normal();
  std::string root = utf8_text(absolute);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  // Still the result of fs::absolute, as nothing between touches it.
  if (error) {
    std::fprintf(stderr, "tavro: cannot use the folder '%s': %s\n", source.c_str(), error.message().c_str());
    return std::nullopt;
  }
  const BuildOutcome built = build_issue_source(root);
  // The problem has been told by build_issue_source. Any other status goes on, with errors for the
  // reader to show.
  if (built.status == 2) return std::nullopt;
  OpenedSource opened;
  opened.folder = root + "/" + kSourceOutputFolder;
  opened.errors = source_errors(built, root);
  // A build that stopped at the manifest made no output folder; a link there stops every build.
  fs::create_directory(utf8_path(opened.folder), error);
  // A folder that already exists is no error to create_directory.
  if (error) {
    std::fprintf(stderr, "tavro: cannot make the folder '%s': %s\n", opened.folder.c_str(), error.message().c_str());
    return std::nullopt;
  }
  if (watch) {
    opened.preview = LivePreview::start(root, built.status == 0);
    if (opened.preview == nullptr) return std::nullopt;
  }
  return opened;
}
