// `tavro-tool check`: everything that would break an issue in the reader.
//
// The pages are checked by the page engine itself: every page reachable from
// "main.tvr" (then from "help.tvr") is laid out and rendered as the reader
// shows it, following links depth-first in page order, as a reader who opens
// each link in turn would (styles persist from page to page; the walk is
// checker/reading_order.h, which publish takes too), with the engine
// telling what it meets through its observer (page/observer.h). Beside the
// engine the check looks at what the engine cannot see: archive damage, the
// library, reachability, and declared against real picture sizes. Names are
// looked up before the engine loads them, so nothing stops the check halfway.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "archive/archive_file.h"
#include "base/failure.h"
#include "checker/check_memo.h"
#include "checker/check_report.h"
#include "page/library_fonts.h"

// Checks the issue whose archives are "library.dat" and "articles.dat" in
// `folder` ("" for the current one), its pages on `jobs` threads; library and
// articles are those files, opened by the caller. The report is the same for
// any number of jobs. A failure is what stopped the check: an archive that
// cannot be read, or a page the reader could not show (memory). `tell`, when
// given, receives what the JPEG decoder says of each page's pictures, a page
// at a time in the reading order, as the reader writes it to standard error.
// With a memo, a page whose inputs are as a check kept them is taken from it
// and not drawn again (checker/check_memo.h); the report is the same.
using Tell = std::function<void(const std::string& text)>;
Result<CheckReport> check_issue(const std::string& folder, ArchiveOnDisk& library, ArchiveOnDisk& articles,
                                size_t jobs, const Tell& tell = {}, CheckMemo* memo = nullptr);

// What a check finds of "library.dat" alone, and the font strips the pages are
// drawn with; the same for every issue over the same library, so a caller
// checking many issues over one library reads it once.
struct CheckedLibrary {
  CheckReport damage;  // of the archive's own bytes
  CheckReport found;   // of what start-up reads from it
  LibraryFontStrips strips;
};
Result<CheckedLibrary> check_library_file(const std::string& folder, ArchiveOnDisk& library);
// check_issue over a library checked already.
Result<CheckReport> check_issue(const std::string& folder, const CheckedLibrary& library, ArchiveOnDisk& articles,
                                size_t jobs, const Tell& tell = {}, CheckMemo* memo = nullptr);
