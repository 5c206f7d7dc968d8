// `tavro-tool check`: everything that would break an issue in the reader.
//
// The pages are checked by the page engine itself: every page reachable from
// "main.tvr" (then from "help.tvr") is laid out and rendered as the reader
// shows it, following links depth-first in page order, as a reader who opens
// each link in turn would (styles persist from page to page; the walk is
// tools/reading_order.h, which publish takes too), with the engine
// telling what it meets through its observer (page/observer.h). Beside the
// engine the check looks at what the engine cannot see: archive damage, the
// library, reachability, and declared against real picture sizes. Names are
// looked up before the engine loads them, so nothing stops the check halfway.
#pragma once

#include <cstddef>
#include <string>

#include "tools/archive_file.h"
#include "tools/check_report.h"

// Checks the issue whose archives are "library.dat" and "articles.dat" in the
// current folder, its pages on `jobs` threads; library and articles are those
// files, opened by the caller. The report is the same for any number of jobs.
CheckReport check_issue(ArchiveOnDisk& library, ArchiveOnDisk& articles, size_t jobs);
