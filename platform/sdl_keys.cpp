/*
 * Turns an SDL key event into a virtual key by a chain of lookups in which the first match wins.
 * The keypad's navigation meanings come first, then letters, digits and function keys by
 * arithmetic, then a table of the remaining keycodes. The physical position is tried last, and 0
 * means no match. Nothing is stored between calls.
 */
#include "platform/sdl_keys.h"

namespace {

struct KeyPair {
  SDL_Keycode keycode;
  VirtualKey key;
};

// Several keycodes may share one key, as both Shift keys do, but no keycode appears twice, so the
// order of the rows does not matter.
constexpr KeyPair kKeys[] = {
    {SDLK_BACKSPACE, kKeyBackspace},
    {SDLK_TAB, kKeyTab},
    {SDLK_RETURN, kKeyEnter},
    {SDLK_RETURN2, kKeyEnter},
    {SDLK_KP_ENTER, kKeyEnter},
    {SDLK_LSHIFT, kKeyShift},
    {SDLK_RSHIFT, kKeyShift},
    {SDLK_LCTRL, kKeyControl},
    {SDLK_RCTRL, kKeyControl},
    {SDLK_LALT, kKeyAlt},
    {SDLK_RALT, kKeyAlt},
    {SDLK_PAUSE, kKeyPause},
    {SDLK_CAPSLOCK, kKeyCapsLock},
    {SDLK_ESCAPE, kKeyEscape},
    {SDLK_SPACE, kKeySpace},
    {SDLK_PAGEUP, kKeyPageUp},
    {SDLK_PAGEDOWN, kKeyPageDown},
    {SDLK_END, kKeyEnd},
    {SDLK_HOME, kKeyHome},
    {SDLK_LEFT, kKeyLeft},
    {SDLK_UP, kKeyUp},
    {SDLK_RIGHT, kKeyRight},
    {SDLK_DOWN, kKeyDown},
    {SDLK_PRINTSCREEN, kKeyPrintScreen},
    {SDLK_INSERT, kKeyInsert},
    {SDLK_DELETE, kKeyDelete},
    {SDLK_LGUI, kKeyLeftSystem},
    {SDLK_RGUI, kKeyRightSystem},
    {SDLK_APPLICATION, kKeyApplication},
    {SDLK_KP_0, kKeyKeypad0},
    {SDLK_KP_1, kKeyKeypad0 + 1},
    {SDLK_KP_2, kKeyKeypad0 + 2},
    {SDLK_KP_3, kKeyKeypad0 + 3},
    {SDLK_KP_4, kKeyKeypad0 + 4},
    {SDLK_KP_5, kKeyKeypad0 + 5},
    {SDLK_KP_6, kKeyKeypad0 + 6},
    {SDLK_KP_7, kKeyKeypad0 + 7},
    {SDLK_KP_8, kKeyKeypad0 + 8},
    {SDLK_KP_9, kKeyKeypad0 + 9},
    {SDLK_KP_MULTIPLY, kKeyKeypadMultiply},
    {SDLK_KP_PLUS, kKeyKeypadPlus},
    {SDLK_KP_MINUS, kKeyKeypadMinus},
    {SDLK_KP_PERIOD, kKeyKeypadDecimal},
    {SDLK_KP_DECIMAL, kKeyKeypadDecimal},
    {SDLK_KP_DIVIDE, kKeyKeypadDivide},
    {SDLK_NUMLOCKCLEAR, kKeyNumLock},
    {SDLK_SCROLLLOCK, kKeyScrollLock},
    {SDLK_SEMICOLON, kKeySemicolon},
    {SDLK_EQUALS, kKeyEquals},
    {SDLK_PLUS, kKeyEquals},
    {SDLK_COMMA, kKeyComma},
    {SDLK_MINUS, kKeyMinus},
    {SDLK_PERIOD, kKeyPeriod},
    {SDLK_SLASH, kKeySlash},
    {SDLK_BACKQUOTE, kKeyBackquote},
    {SDLK_LEFTBRACKET, kKeyLeftBracket},
    {SDLK_BACKSLASH, kKeyBackslash},
    {SDLK_RIGHTBRACKET, kKeyRightBracket},
    {SDLK_QUOTE, kKeyQuote},
};

// Keypad operators and Enter are left out, so they reach kKeys whatever NumLock says.
constexpr KeyPair kKeypadNavigation[] = {
    {SDLK_KP_0, kKeyInsert}, {SDLK_KP_1, kKeyEnd},    {SDLK_KP_2, kKeyDown},     {SDLK_KP_3, kKeyPageDown},
    {SDLK_KP_4, kKeyLeft},   {SDLK_KP_5, kKeyClear},  {SDLK_KP_6, kKeyRight},    {SDLK_KP_7, kKeyHome},
    {SDLK_KP_8, kKeyUp},     {SDLK_KP_9, kKeyPageUp}, {SDLK_KP_PERIOD, kKeyDelete}, {SDLK_KP_DECIMAL, kKeyDelete},
};

}  // namespace

VirtualKey virtual_key_from_sdl(SDL_Keycode keycode, SDL_Scancode scancode, Uint16 modifiers) {
  // Must run before kKeys, which lists the same keycodes as digits: SDLK_KP_3 gives kKeyPageDown
  // here, but kKeyKeypad0 + 3 with NumLock on.
  if ((modifiers & KMOD_NUM) == 0) {
    for (const KeyPair& pair : kKeypadNavigation) {
      if (pair.keycode == keycode) return pair.key;
    }
  }
  // SDL's letter keycodes are consecutive, so SDLK_c gives kKeyA + 2.
  if (keycode >= SDLK_a && keycode <= SDLK_z) return kKeyA + (keycode - SDLK_a);
  if (keycode >= SDLK_0 && keycode <= SDLK_9) return kKey0 + (keycode - SDLK_0);
  if (keycode >= SDLK_F1 && keycode <= SDLK_F12) return kKeyF1 + (keycode - SDLK_F1);
  for (const KeyPair& pair : kKeys) {
    if (pair.keycode == keycode) return pair.key;
  }
  // Tried only after the symbol: on a French layout the key at SDL_SCANCODE_Q sends SDLK_a and has
  // already returned kKeyA, while a Cyrillic letter matches nothing above and gets its key from
  // here.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return kKeyA + (scancode - SDL_SCANCODE_A);
  // The digit row runs 1 to 9, then 0.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return kKey0 + 1 + (scancode - SDL_SCANCODE_1);
  if (scancode == SDL_SCANCODE_0) return kKey0;
  // take_event drops a key event that yields 0.
  return 0;
}
