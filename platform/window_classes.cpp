/*
 * Keeps a fixed table of window classes, filled from the front and searched by exact,
 * case-sensitive name. Registration refuses a missing name or procedure, a name already present,
 * and a ninth class. Pointers from a lookup point into the table itself, so clearing it resets
 * what they show.
 */
#include <cstring>

#include "platform/backend.h"

namespace platform_internal {
namespace {
constexpr int kMaxClasses = 8;
RegisteredClass classes[kMaxClasses];
int class_count = 0;
}  // namespace

const RegisteredClass* find_window_class(const char* name) {
  if (name == nullptr) return nullptr;
  for (int i = 0; i < class_count; ++i) {
    if (std::strcmp(classes[i].name, name) == 0) return &classes[i];
  }
  return nullptr;
}

void forget_window_classes() {
  for (int i = 0; i < class_count; ++i) classes[i] = RegisteredClass{};
  class_count = 0;
}

}  // namespace platform_internal

using namespace platform_internal;

bool register_window_class(const WindowClass& window_class) {
  if (window_class.name == nullptr || window_class.name[0] == '\0' || window_class.procedure == nullptr) {
    return false;
  }
  if (find_window_class(window_class.name) != nullptr || class_count == kMaxClasses) return false;
  RegisteredClass& entry = classes[class_count++];
  // Copies at most size - 1 characters, leaving the last byte as the slot had it: zero from static
  // storage.
  std::strncpy(entry.name, window_class.name, sizeof entry.name - 1);
  entry.procedure = window_class.procedure;
  entry.instance = window_class.instance;
  entry.has_icon = window_class.icon != nullptr;
  if (entry.has_icon) std::memcpy(entry.icon, window_class.icon, sizeof entry.icon);
  return true;
}
