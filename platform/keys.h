// Virtual-key codes: the key-down and key-up messages carry these, never
// characters. Letters and digits are their upper-case ASCII codes.
#pragma once

#include <cstdint>

using VirtualKey = int32_t;

inline constexpr VirtualKey kKeyBackspace = 0x08;
inline constexpr VirtualKey kKeyTab = 0x09;
inline constexpr VirtualKey kKeyClear = 0x0C;  // keypad 5 with NumLock off
inline constexpr VirtualKey kKeyEnter = 0x0D;
inline constexpr VirtualKey kKeyShift = 0x10;    // either Shift
inline constexpr VirtualKey kKeyControl = 0x11;  // either Ctrl
inline constexpr VirtualKey kKeyAlt = 0x12;      // either Alt
inline constexpr VirtualKey kKeyPause = 0x13;
inline constexpr VirtualKey kKeyCapsLock = 0x14;
inline constexpr VirtualKey kKeyEscape = 0x1B;
inline constexpr VirtualKey kKeySpace = 0x20;
inline constexpr VirtualKey kKeyPageUp = 0x21;
inline constexpr VirtualKey kKeyPageDown = 0x22;
inline constexpr VirtualKey kKeyEnd = 0x23;
inline constexpr VirtualKey kKeyHome = 0x24;
inline constexpr VirtualKey kKeyLeft = 0x25;
inline constexpr VirtualKey kKeyUp = 0x26;
inline constexpr VirtualKey kKeyRight = 0x27;
inline constexpr VirtualKey kKeyDown = 0x28;
inline constexpr VirtualKey kKeyPrintScreen = 0x2C;
inline constexpr VirtualKey kKeyInsert = 0x2D;
inline constexpr VirtualKey kKeyDelete = 0x2E;
inline constexpr VirtualKey kKey0 = 0x30;  // to kKey0 + 9
inline constexpr VirtualKey kKeyA = 0x41;  // to kKeyA + 25
inline constexpr VirtualKey kKeyR = 0x52;
inline constexpr VirtualKey kKeyS = 0x53;
inline constexpr VirtualKey kKeyLeftSystem = 0x5B;
inline constexpr VirtualKey kKeyRightSystem = 0x5C;
inline constexpr VirtualKey kKeyApplication = 0x5D;
inline constexpr VirtualKey kKeyKeypad0 = 0x60;  // to kKeyKeypad0 + 9
inline constexpr VirtualKey kKeyKeypadMultiply = 0x6A;
inline constexpr VirtualKey kKeyKeypadPlus = 0x6B;
inline constexpr VirtualKey kKeyKeypadMinus = 0x6D;
inline constexpr VirtualKey kKeyKeypadDecimal = 0x6E;
inline constexpr VirtualKey kKeyKeypadDivide = 0x6F;
inline constexpr VirtualKey kKeyF1 = 0x70;  // to kKeyF1 + 11 (F12)
inline constexpr VirtualKey kKeyF2 = 0x71;
inline constexpr VirtualKey kKeyF5 = 0x74;
inline constexpr VirtualKey kKeyF8 = 0x77;
inline constexpr VirtualKey kKeyF12 = 0x7B;
inline constexpr VirtualKey kKeyNumLock = 0x90;
inline constexpr VirtualKey kKeyScrollLock = 0x91;
// Main-keyboard punctuation, by the key's place on a US layout.
inline constexpr VirtualKey kKeySemicolon = 0xBA;
inline constexpr VirtualKey kKeyEquals = 0xBB;  // the main-keyboard plus
inline constexpr VirtualKey kKeyComma = 0xBC;
inline constexpr VirtualKey kKeyMinus = 0xBD;  // the main-keyboard minus
inline constexpr VirtualKey kKeyPeriod = 0xBE;
inline constexpr VirtualKey kKeySlash = 0xBF;
inline constexpr VirtualKey kKeyBackquote = 0xC0;
inline constexpr VirtualKey kKeyLeftBracket = 0xDB;
inline constexpr VirtualKey kKeyBackslash = 0xDC;
inline constexpr VirtualKey kKeyRightBracket = 0xDD;
inline constexpr VirtualKey kKeyQuote = 0xDE;
