// Where the reader finds its issue: the folder named on the command line, or
// the current one. The reader works inside that folder, so that "tavro.set"
// and the Ctrl+S pictures stay beside the issue.
#pragma once

#include <string>

#include "archive/archive.h"

// Changes into `folder` (nothing for an empty name). On failure writes
// "tavro: cannot open the issue folder 'FOLDER': REASON" to standard error
// and returns false.
bool enter_issue_folder(const std::string& folder);

// Opens one of the issue's archives in `folder` ("" the current folder). One
// that does not open gets a line on standard error naming the file and the
// folder looked in, and how to point the reader at an issue; then the
// archive's own failure ends the program as it always does.
void open_issue_archive(ResourceArchive& archive, const std::string& folder, const char* path);

// That line, without its newline.
std::string missing_archive_hint(const char* path, const std::string& folder);
