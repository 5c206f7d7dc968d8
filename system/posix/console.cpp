/*
 * Needs no attaching: a POSIX program inherits its parent's standard streams.
 */
#include "system/console.h"

#include <unistd.h>

void use_parent_console() {}

bool standard_error_is_terminal() { return isatty(STDERR_FILENO) == 1; }
