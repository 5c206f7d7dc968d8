// What a replay (reader/replay.h) asks of the backend it runs on: the headless
// one for `tavro --replay` (reader/replay_headless.cpp), the browser's for a
// replay in the page (reader/replay_web.cpp).
#pragma once

#include <string>

#include "base/canvas.h"
#include "platform/platform.h"

// Before start-up: the backend fresh, taking its messages from the script only,
// never waiting.
void replay_backend_start();
// One of the script's messages, behind the waiting ones; window 0 is the window shown.
void replay_queue_message(const Message& message);
// After each frame's record.
void replay_backend_end_frame();
// The ScreenBuffer as a PNG at `path`; false with the reason.
bool replay_write_shot(const std::string& path, const Pixel* screen, std::string* error);
