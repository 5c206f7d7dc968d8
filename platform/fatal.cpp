/*
 * Tells the user about a failure and ends the process. A box failure goes through the installed
 * function, with standard error as the fallback; the other kinds are written straight to their
 * stream.
 */
#include "platform/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace {
MessageBoxFunction installed_box = nullptr;
}

void set_message_box_function(MessageBoxFunction function) { installed_box = function; }

void fatal_error(const char* caption, const char* text, int status) {
  if (installed_box == nullptr || !installed_box(caption, text)) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
  }
  // exit, not _exit: open streams are flushed and closed as on a normal end.
  std::exit(status);
}

void exit_with(const Failure& failure) {
  switch (failure.output) {
    case FailureOutput::box:
      fatal_error(failure.caption.c_str(), failure.text.c_str(), failure.status);
    // The case above needs no break, since fatal_error does not return.
    case FailureOutput::standard_error:
      // Written by length, so percent signs and embedded NULs go out unchanged.
      std::fwrite(failure.text.data(), 1, failure.text.size(), stderr);
      break;
    case FailureOutput::standard_output:
      std::fwrite(failure.text.data(), 1, failure.text.size(), stdout);
      std::fflush(stdout);
      break;
  }
  std::exit(failure.status);
}
