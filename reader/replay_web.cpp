#include "platform/web.h"
#include "reader/replay_backend.h"

void replay_backend_start() {
  web::take_script_input(true);
  set_present_pacing(false);
}

void replay_queue_message(const Message& message) { web::queue_script_message(message); }

void replay_backend_end_frame() {}

// The page's replays hand over frame records; a shot there has nowhere to go.
bool replay_write_shot(const std::string&, const Pixel*, std::string*) { return true; }
