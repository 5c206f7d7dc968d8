// SDL keys to virtual keys.
#pragma once

#include <SDL.h>

#include "platform/keys.h"

// The virtual key of a key event, 0 for keys that have none. Letters and digits
// follow the layout (the key's symbol); on layouts whose letter keys carry no
// Latin letter the key's position decides. With NumLock off (no KMOD_NUM in
// `modifiers`) the keypad's digit and decimal keys are the navigation keys
// printed on them, as the reader's home platform delivers them: 3 PageDown,
// 9 PageUp, 7 Home, 1 End, 8 Up, 2 Down, 4 Left, 6 Right, 0 Insert, the
// decimal key Delete and 5 Clear.
VirtualKey virtual_key_from_sdl(SDL_Keycode keycode, SDL_Scancode scancode, Uint16 modifiers);
