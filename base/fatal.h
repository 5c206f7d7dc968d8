// Fatal failures: one reporting function for the whole program.
//
// A failure shows a message box (caption, text, one OK button) and then ends
// the process through the normal exit path with the given status (-1 is 255 on
// Linux). The core never shows a box itself: the platform layer installs the
// box it can show; until then, and wherever the installed box cannot be shown,
// the one line "CAPTION: TEXT" goes to standard error instead.
#pragma once

// Shows a box and returns true once the user has closed it; returns false when
// no box could be shown, so the caller falls back to standard error.
using MessageBoxFunction = bool (*)(const char* caption, const char* text);

void set_message_box_function(MessageBoxFunction function);

[[noreturn]] void fatal_error(const char* caption, const char* text, int status);

// Captions and statuses of the failure families.
inline constexpr const char* kErrorCaption = "ERROR";
inline constexpr int kErrorStatus = 0;
inline constexpr const char* kLibraryErrorCaption = "TAVRO LIBRARY ERROR";
inline constexpr int kLibraryErrorStatus = -1;
