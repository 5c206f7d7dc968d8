// tavro --watch: the issue on screen follows its source folder. Between two
// frames of the viewer (reader/viewer.h) the changes the kernel told are taken
// in; once a burst of them has settled the folder is built again with the
// toolkit's build, and a clean build is shown: the library's fonts and loading
// picture read again, the page on show reloaded through the viewer's own page
// loading at the place it was shown, the history kept. A build with errors
// leaves everything as it is and notes its first error on screen. The rules
// are reader/live_preview_rules.h.
#pragma once

#include <string>

// Watches `source` (absolute), built once already, and sets the viewer's
// between-frames call. False, told on standard error, when it cannot watch.
bool start_live_preview(const std::string& source);
