// The end of the program on a failure: the reader's edge, the display and the
// toolkit call this, never the core.
//
// A failure shown as a box (caption, text, one OK button) ends the process
// through the normal exit path with its status (-1 is 255 on Linux). The
// platform layer installs the box it can show; until then, and wherever the
// installed box cannot be shown, the one line "CAPTION: TEXT" goes to standard
// error instead. Failures told on a standard stream write their text as it is.
#pragma once

#include "base/failure.h"

// Shows a box and returns true once the user has closed it; returns false when
// no box could be shown, so the caller falls back to standard error.
using MessageBoxFunction = bool (*)(const char* caption, const char* text);

void set_message_box_function(MessageBoxFunction function);

[[noreturn]] void fatal_error(const char* caption, const char* text, int status);

// Tells the failure as its output says and ends the process with its status.
[[noreturn]] void exit_with(const Failure& failure);

// Nothing for success; otherwise exit_with.
inline void exit_on_failure(const Status& status) {
  if (!status) exit_with(status.failure());
}
template <class T>
T exit_on_failure(Result<T> result) {
  if (!result.ok()) exit_with(result.failure());
  return std::move(result).value();
}
