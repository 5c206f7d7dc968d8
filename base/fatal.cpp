#include "base/fatal.h"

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
