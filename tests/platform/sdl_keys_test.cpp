// SDL keys to the virtual keys the reader acts on.
#include <gtest/gtest.h>

#include "platform/sdl_keys.h"

namespace {

// The expected values are Windows virtual-key codes. Letters use the upper-case ASCII code, so
// SDLK_a, 0x61, becomes 0x41, and digits keep theirs. The left and right Shift, Ctrl and Alt keys
// each collapse into one code, and both Enter keys give 0x0D.
TEST(VirtualKeyFromSdl, CommonKeysGiveTheirVirtualKeys) {
  // The keycode is what the keyboard layout makes of a key, the scancode its physical place. Both
  // are passed because neither is enough alone.
  struct Case {
    SDL_Keycode keycode;
    SDL_Scancode scancode;
    VirtualKey key;
  };
  // A Latin keycode wins over the place: SDLK_q on the A position gives Q, 0x51. Keycode 0x0444 is
  // no Latin letter, so the scancode decides, and the same keycode gives 0x41, 0x31 or 0x30. Keys
  // without a mapping give 0.
  const Case cases[] = {
      {SDLK_a, SDL_SCANCODE_A, 0x41},
      {SDLK_s, SDL_SCANCODE_S, 0x53},
      {SDLK_z, SDL_SCANCODE_Z, 0x5A},
      {SDLK_r, SDL_SCANCODE_R, 0x52},
      {SDLK_0, SDL_SCANCODE_0, 0x30},
      {SDLK_9, SDL_SCANCODE_9, 0x39},
      {SDLK_F1, SDL_SCANCODE_F1, 0x70},
      {SDLK_F2, SDL_SCANCODE_F2, 0x71},
      {SDLK_F5, SDL_SCANCODE_F5, 0x74},
      {SDLK_F8, SDL_SCANCODE_F8, 0x77},
      {SDLK_F12, SDL_SCANCODE_F12, 0x7B},
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0x1B},
      {SDLK_RETURN, SDL_SCANCODE_RETURN, 0x0D},
      {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0x0D},
      {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, 0x10},
      {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, 0x10},
      {SDLK_LCTRL, SDL_SCANCODE_LCTRL, 0x11},
      {SDLK_RCTRL, SDL_SCANCODE_RCTRL, 0x11},
      {SDLK_LALT, SDL_SCANCODE_LALT, 0x12},
      {SDLK_RALT, SDL_SCANCODE_RALT, 0x12},
      {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 0x21},
      {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 0x22},
      {SDLK_END, SDL_SCANCODE_END, 0x23},
      {SDLK_HOME, SDL_SCANCODE_HOME, 0x24},
      {SDLK_LEFT, SDL_SCANCODE_LEFT, 0x25},
      {SDLK_UP, SDL_SCANCODE_UP, 0x26},
      {SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0x27},
      {SDLK_DOWN, SDL_SCANCODE_DOWN, 0x28},
      {SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, 0x6D},
      {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, 0x6B},
      {SDLK_KP_7, SDL_SCANCODE_KP_7, 0x67},
      {SDLK_MINUS, SDL_SCANCODE_MINUS, 0xBD},  // the main-keyboard minus is not the keypad's
      {SDLK_EQUALS, SDL_SCANCODE_EQUALS, 0xBB},
      {SDLK_SPACE, SDL_SCANCODE_SPACE, 0x20},
      {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0x08},
      {SDLK_TAB, SDL_SCANCODE_TAB, 0x09},
      {SDLK_DELETE, SDL_SCANCODE_DELETE, 0x2E},
      {SDLK_INSERT, SDL_SCANCODE_INSERT, 0x2D},
      // A letter key of a non-Latin layout: its place on the keyboard decides.
      {0x0444, SDL_SCANCODE_A, 0x41},
      {0x0444, SDL_SCANCODE_1, 0x31},
      {0x0444, SDL_SCANCODE_0, 0x30},
      // The layout decides where it gives a Latin letter (the Q of an AZERTY A key).
      {SDLK_q, SDL_SCANCODE_A, 0x51},
      {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0},
      {SDLK_VOLUMEUP, SDL_SCANCODE_VOLUMEUP, 0},
  };
  for (const Case& c : cases) {
    // Num Lock is on throughout, which is why keypad 7 is expected as the digit 0x67 and not as
    // Home.
    EXPECT_EQ(virtual_key_from_sdl(c.keycode, c.scancode, KMOD_NUM), c.key) << SDL_GetScancodeName(c.scancode);
  }
}

TEST(VirtualKeyFromSdl, KeypadKeysAreDigitsWithNumLockOnAndTheirNavigationKeysWithItOff) {
  struct Case {
    SDL_Keycode keycode;
    SDL_Scancode scancode;
    VirtualKey num_lock_on, num_lock_off;
  };
  // With Num Lock on, a keypad digit is 0x60 plus its value, so 3 gives 0x63. With it off, 3 gives
  // 0x22, the same code as the separate Page Down key. The middle key 5 has no such twin and gives
  // 0x0C, the Clear key.
  const Case cases[] = {
      {SDLK_KP_3, SDL_SCANCODE_KP_3, 0x63, 0x22},       {SDLK_KP_9, SDL_SCANCODE_KP_9, 0x69, 0x21},
      {SDLK_KP_7, SDL_SCANCODE_KP_7, 0x67, 0x24},       {SDLK_KP_1, SDL_SCANCODE_KP_1, 0x61, 0x23},
      {SDLK_KP_8, SDL_SCANCODE_KP_8, 0x68, 0x26},       {SDLK_KP_2, SDL_SCANCODE_KP_2, 0x62, 0x28},
      {SDLK_KP_4, SDL_SCANCODE_KP_4, 0x64, 0x25},       {SDLK_KP_6, SDL_SCANCODE_KP_6, 0x66, 0x27},
      {SDLK_KP_0, SDL_SCANCODE_KP_0, 0x60, 0x2D},       {SDLK_KP_5, SDL_SCANCODE_KP_5, 0x65, 0x0C},
      {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 0x6E, 0x2E},
      // Keys without a second meaning are the same either way: the volume keys and Enter.
      {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, 0x6B, 0x6B}, {SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, 0x6D, 0x6D},
      {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0x0D, 0x0D}, {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 0x22, 0x22},
  };
  for (const Case& c : cases) {
    const char* name = SDL_GetScancodeName(c.scancode);
    EXPECT_EQ(virtual_key_from_sdl(c.keycode, c.scancode, KMOD_NUM), c.num_lock_on) << name;
    // The modifiers are a bit mask: Ctrl held beside Num Lock must not hide it, as a comparison of
    // the whole value with KMOD_NUM would.
    EXPECT_EQ(virtual_key_from_sdl(c.keycode, c.scancode, KMOD_NUM | KMOD_LCTRL), c.num_lock_on) << name;
    EXPECT_EQ(virtual_key_from_sdl(c.keycode, c.scancode, KMOD_NONE), c.num_lock_off) << name;
    // Shift alone does not stand in for Num Lock; the key keeps its navigation meaning.
    EXPECT_EQ(virtual_key_from_sdl(c.keycode, c.scancode, KMOD_LSHIFT), c.num_lock_off) << name;
  }
}

}  // namespace
