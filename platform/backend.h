// What the shared part of the window layer needs from its backend, and what
// it offers the backends. Not for use outside platform/.
#pragma once

#include <cstddef>

#include "platform/platform.h"

namespace platform_internal {

struct RegisteredClass {
  char name[256] = {};
  WindowProcedure procedure = nullptr;
  InstanceHandle instance = nullptr;
  bool has_icon = false;
  Pixel icon[kIconSize * kIconSize] = {};
};
// Null when no class of that name is registered.
const RegisteredClass* find_window_class(const char* name);
void forget_window_classes();

// The message queue shared by both backends. A mouse move queued right behind
// another for the same window replaces it, as the pointer's latest position is
// all that matters; when the queue is full new messages are dropped.
inline constexpr size_t kQueueCapacity = 1024;
void queue_push(const Message& message);
bool queue_pop(Message& message);
size_t queue_size();
void queue_forget_window(WindowHandle window);
void queue_clear();

// Implemented by the backend: the procedure of a live window, else null.
WindowProcedure procedure_of(WindowHandle window);

}  // namespace platform_internal
