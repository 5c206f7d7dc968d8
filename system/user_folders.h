// The folders a system gives each user for a program's files.
#pragma once

#include <string>

#include "base/failure.h"

// Where a program keeps what it can make again and the user's own secrets:
// ${XDG_CACHE_HOME:-$HOME/.cache} on POSIX systems, %LOCALAPPDATA% on Windows;
// '/' between its parts. A failure says what was missing.
Result<std::string> user_cache_folder();

// Makes each missing folder of the absolute `path`, for the user alone: 0 or the errno value.
int make_private_folders(const std::string& path);
