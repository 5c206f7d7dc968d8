/*
 * Translation goes in stages: the keypad's navigation table first, then letters, digits and
 * function keys by arithmetic on the end of the code, and last a linear search of a table of fixed
 * names. Nothing here keeps state, so a result depends on the arguments alone. The question
 * whether the reader takes a key is asked of the virtual key, after translation, so the answer for
 * one keypad key can change with NumLock: as Page Up it is taken, as the digit 9 it is not.
 */
#include "platform/web_keys.h"

namespace {

struct CodePair {
  std::string_view code;
  VirtualKey key;
};

// Searched last and by exact match, the first match winning. Several codes may share one key, as
// both Shifts do.
constexpr CodePair kCodes[] = {
    {"Backspace", kKeyBackspace},
    {"Tab", kKeyTab},
    {"Enter", kKeyEnter},
    {"NumpadEnter", kKeyEnter},
    {"ShiftLeft", kKeyShift},
    {"ShiftRight", kKeyShift},
    {"ControlLeft", kKeyControl},
    {"ControlRight", kKeyControl},
    {"AltLeft", kKeyAlt},
    {"AltRight", kKeyAlt},
    {"Pause", kKeyPause},
    {"CapsLock", kKeyCapsLock},
    {"Escape", kKeyEscape},
    {"Space", kKeySpace},
    {"PageUp", kKeyPageUp},
    {"PageDown", kKeyPageDown},
    {"End", kKeyEnd},
    {"Home", kKeyHome},
    {"ArrowLeft", kKeyLeft},
    {"ArrowUp", kKeyUp},
    {"ArrowRight", kKeyRight},
    {"ArrowDown", kKeyDown},
    {"PrintScreen", kKeyPrintScreen},
    {"Insert", kKeyInsert},
    {"Delete", kKeyDelete},
    {"MetaLeft", kKeyLeftSystem},
    {"OSLeft", kKeyLeftSystem},
    {"MetaRight", kKeyRightSystem},
    {"OSRight", kKeyRightSystem},
    {"ContextMenu", kKeyApplication},
    {"NumpadMultiply", kKeyKeypadMultiply},
    {"NumpadAdd", kKeyKeypadPlus},
    {"NumpadSubtract", kKeyKeypadMinus},
    {"NumpadDecimal", kKeyKeypadDecimal},
    {"NumpadDivide", kKeyKeypadDivide},
    {"NumLock", kKeyNumLock},
    {"ScrollLock", kKeyScrollLock},
    {"Semicolon", kKeySemicolon},
    {"Equal", kKeyEquals},
    {"Comma", kKeyComma},
    {"Minus", kKeyMinus},
    {"Period", kKeyPeriod},
    {"Slash", kKeySlash},
    {"Backquote", kKeyBackquote},
    {"BracketLeft", kKeyLeftBracket},
    {"Backslash", kKeyBackslash},
    {"BracketRight", kKeyRightBracket},
    {"Quote", kKeyQuote},
};

// What a keypad key sends with NumLock off, by the `key` the browser gives it.
constexpr CodePair kKeypadNavigation[] = {
    {"Insert", kKeyInsert}, {"End", kKeyEnd},     {"ArrowDown", kKeyDown}, {"PageDown", kKeyPageDown},
    {"ArrowLeft", kKeyLeft}, {"Clear", kKeyClear}, {"ArrowRight", kKeyRight}, {"Home", kKeyHome},
    {"ArrowUp", kKeyUp},     {"PageUp", kKeyPageUp}, {"Delete", kKeyDelete},
};

// substr stops at the end of the text, so a text shorter than the start compares unequal.
bool starts_with(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// The one digit after `prefix`, else -1.
int digit_after(std::string_view code, std::string_view prefix) {
  // The exact length keeps out longer names with the same prefix, such as NumpadAdd, and leaves
  // back() a character to read.
  if (code.size() != prefix.size() + 1 || !starts_with(code, prefix)) return -1;
  const char digit = code.back();
  return digit >= '0' && digit <= '9' ? digit - '0' : -1;
}

}  // namespace

VirtualKey virtual_key_from_code(std::string_view code, std::string_view key) {
  // Has to come before the digit step: Numpad7 with key Home is kKeyHome, while with key 7 nothing
  // here matches and it goes on to become kKeyKeypad0 + 7.
  if (starts_with(code, "Numpad")) {
    for (const CodePair& pair : kKeypadNavigation) {
      if (pair.code == key) return pair.key;
    }
  }
  // Needs the letter keys to have consecutive values: KeyC gives kKeyA + 2.
  if (code.size() == 4 && starts_with(code, "Key") && code[3] >= 'A' && code[3] <= 'Z') return kKeyA + (code[3] - 'A');
  if (int digit = digit_after(code, "Digit"); digit >= 0) return kKey0 + digit;
  if (int digit = digit_after(code, "Numpad"); digit >= 0) return kKeyKeypad0 + digit;
  // F5 gives kKeyF1 + 4; F0 and F13 give 0. Other codes of this length that start with F also end
  // here, so a name of that shape added to kCodes would not be found.
  if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
    int number = 0;
    for (char c : code.substr(1)) {
      if (c < '0' || c > '9') return 0;
      number = number * 10 + (c - '0');
    }
    return number >= 1 && number <= 12 ? kKeyF1 + number - 1 : 0;
  }
  for (const CodePair& pair : kCodes) {
    if (pair.code == code) return pair.key;
  }
  return 0;
}

bool reader_takes_key(VirtualKey key, bool ctrl, bool alt) {
  switch (key) {
    case kKeyPageUp:
    case kKeyPageDown:
    case kKeyHome:
    case kKeyEnd:
    case kKeyUp:
    case kKeyDown:
    case kKeySpace:
    case kKeyEscape:
    case kKeyAlt:
    case kKeyF1:
    case kKeyF2:
    case kKeyF5:
    case kKeyF8:
    case kKeyKeypadMinus:
    case kKeyKeypadPlus:
      return true;
    // Enter alone, and R or S without Ctrl, stay the browser's. The keys above are taken whatever
    // modifiers are held.
    case kKeyEnter:
      return alt;
    case kKeyR:
    case kKeyS:
      return ctrl;
    default:
      return false;
  }
}
