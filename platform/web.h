// The browser backend's controls beyond the window layer: a replay in the
// page feeds it the script's messages in place of the page's input.
#pragma once

#include "platform/platform.h"

namespace web {

// On: the page's keys, pointer and wheel are not queued, and an idle peek
// never waits.
void take_script_input(bool on);
// Queued behind the waiting messages; window 0 is the window shown.
void queue_script_message(const Message& message);

}  // namespace web
