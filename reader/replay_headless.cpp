#include "system/file_io.h"
#include "image/png_io.h"
#include "page/conventions.h"
#include "platform/headless.h"
#include "reader/replay_backend.h"

void replay_backend_start() {
  headless::reset();
  // The replay bounds its own frames: an idle stretch is no script running dry.
  headless::set_dry_peek_limit(INT64_MAX);
  // The records and shots come from the reader's own state and picture.
  headless::set_keeping(headless::Keeping::records);
}

void replay_queue_message(const Message& message) {
  headless::queue_message(message.code, message.wparam, message.lparam, message.window);
}

// The backend keeps every present's record: a long replay would grow it without end.
void replay_backend_end_frame() { headless::clear_presents(); }

bool replay_write_shot(const std::string& path, const Pixel* screen, std::string* error) {
  // A shot is made again by running the script again: it need not wait for the disk.
  std::string png;
  return encode_png_pixels(kScreenWidth, kScreenHeight, screen, &png, error, PngEffort::faster) &&
         write_file_telling(path, png, error, Durability::unsynced);
}
