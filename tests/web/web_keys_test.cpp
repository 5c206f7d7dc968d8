// The browser's keys by KeyboardEvent.code, with `key` for the keypad's
// navigation keys, against the virtual keys the desktop sends.
#include "platform/web_keys.h"

#include <gtest/gtest.h>

namespace {

TEST(WebKeys, CodesMapToTheDesktopsVirtualKeys) {
  struct Case {
    const char* code;
    const char* key;
    VirtualKey want;
  };
  const Case cases[] = {
      {"KeyA", "a", kKeyA},           {"KeyZ", "Z", kKeyA + 25},
      {"KeyS", "ß", kKeyS},  // the place, whatever the layout writes
      {"Digit0", "0", kKey0},         {"Digit9", "(", kKey0 + 9},
      {"F1", "F1", kKeyF1},           {"F12", "F12", kKeyF12},
      {"F13", "F13", 0},              {"F0", "F0", 0},
      {"PageDown", "PageDown", kKeyPageDown},
      {"Escape", "Escape", kKeyEscape}, {"ControlRight", "Control", kKeyControl},
      {"AltLeft", "Alt", kKeyAlt},    {"NumpadEnter", "Enter", kKeyEnter},
      {"NumpadAdd", "+", kKeyKeypadPlus}, {"NumpadSubtract", "-", kKeyKeypadMinus},
      {"Equal", "=", kKeyEquals},     {"Quote", "'", kKeyQuote},
      // The keypad with NumLock on gives digits, off its navigation keys.
      {"Numpad8", "8", kKeyKeypad0 + 8}, {"Numpad8", "ArrowUp", kKeyUp},
      {"Numpad3", "PageDown", kKeyPageDown}, {"Numpad5", "Clear", kKeyClear},
      {"NumpadDecimal", "Delete", kKeyDelete}, {"NumpadDecimal", ".", kKeyKeypadDecimal},
      // A navigation `key` elsewhere than the keypad changes nothing.
      {"KeyA", "ArrowUp", kKeyA},
      {"", "", 0},                    {"Key", "", 0},
      {"KeyAB", "", 0},               {"Lang1", "", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(virtual_key_from_code(c.code, c.key), c.want) << c.code << " / " << c.key;
  }
}

TEST(WebKeys, TheReaderKeepsItsOwnKeysFromTheBrowser) {
  EXPECT_TRUE(reader_takes_key(kKeyF1, false, false));
  EXPECT_TRUE(reader_takes_key(kKeyF5, false, false));
  EXPECT_TRUE(reader_takes_key(kKeyPageDown, false, false));
  EXPECT_TRUE(reader_takes_key(kKeyS, true, false));
  EXPECT_TRUE(reader_takes_key(kKeyEnter, false, true));
  // Without the modifier the reader acts on, the browser keeps its key.
  EXPECT_FALSE(reader_takes_key(kKeyS, false, false));
  EXPECT_FALSE(reader_takes_key(kKeyEnter, false, false));
  EXPECT_FALSE(reader_takes_key(kKeyF12, false, false));
  EXPECT_FALSE(reader_takes_key(kKeyA + ('L' - 'A'), true, false));
}

}  // namespace
