// SDL keys to virtual keys.
#pragma once

#include <SDL.h>

#include "platform/keys.h"

// The virtual key of a key event, 0 for keys that have none. Letters and digits
// follow the layout (the key's symbol); on layouts whose letter keys carry no
// Latin letter the key's position decides.
VirtualKey virtual_key_from_sdl(SDL_Keycode keycode, SDL_Scancode scancode);
