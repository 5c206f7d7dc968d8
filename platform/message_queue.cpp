/*
 * Messages wait in a fixed ring that queue_push fills at the tail and queue_pop empties from the
 * head, so they leave in arrival order. post_message enters through queue_push, while
 * dispatch_message bypasses the ring and calls the window's procedure directly. The ring's state
 * is head and count alone, so clearing resets those two and leaves old slots in place.
 */
#include <cstdio>

#include "platform/backend.h"

namespace platform_internal {
namespace {
Message ring[kQueueCapacity];
size_t head = 0;  // oldest
size_t count = 0;

Message& at(size_t i) { return ring[(head + i) % kQueueCapacity]; }
}  // namespace

void queue_push(const Message& message) {
  // Merging looks at the newest message alone, so a move never jumps ahead of a click queued
  // before it. It comes before the capacity test, so a full ring still takes a newer position.
  if (message.code == kMessageMouseMove && count > 0) {
    Message& newest = at(count - 1);
    if (newest.code == kMessageMouseMove && newest.window == message.window) {
      newest = message;
      return;
    }
  }
  if (count == kQueueCapacity) return;
  at(count++) = message;
}

bool queue_pop(Message& message) {
  if (count == 0) return false;
  message = ring[head];
  head = (head + 1) % kQueueCapacity;
  --count;
  return true;
}

size_t queue_size() { return count; }

void queue_forget_window(WindowHandle window) {
  size_t kept = 0;
  for (size_t i = 0; i < count; ++i) {
    // kept never passes i, so packing in place overwrites only slots already read, and the order
    // survives.
    if (at(i).window != window) at(kept++) = at(i);
  }
  count = kept;
}

void queue_clear() {
  head = 0;
  count = 0;
}

}  // namespace platform_internal

using namespace platform_internal;

void post_message(WindowHandle window, MessageCode code, WParam wparam, LParam lparam) {
  queue_push(Message{window, code, wparam, lparam});
}

bool translate_message(const Message&) { return false; }

ProcedureResult dispatch_message(const Message& message) {
  WindowProcedure procedure = procedure_of(message.window);
  if (procedure == nullptr) return 0;
  return procedure(message.window, message.code, message.wparam, message.lparam);
}

ProcedureResult default_window_procedure(WindowHandle window, MessageCode code, WParam, LParam) {
  if (code == kMessageClose) destroy_window(window);
  return 0;
}

void report_message(const char* caption, const char* text) {
  if (!show_message_box(caption, text)) std::fprintf(stderr, "%s: %s\n", caption, text);
}
