// The SDL backend's message box, and where none is shown.
#include <SDL.h>
#include <strings.h>

#include <cstdlib>

#include "platform/platform.h"

namespace {

bool environment_has(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

}  // namespace

bool show_message_box(const char* caption, const char* text) {
  // Decided before SDL is asked: its box would open on any reachable display
  // and wait for a click, whatever driver was requested.
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver != nullptr && (strcasecmp(driver, "dummy") == 0 || strcasecmp(driver, "offscreen") == 0)) return false;
  if (!environment_has("DISPLAY") && !environment_has("WAYLAND_DISPLAY")) return false;
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr) == 0;
}
