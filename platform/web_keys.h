// The browser's keys as the reader's virtual keys: a KeyboardEvent's `code`
// (the key's place, whatever the layout), with its `key` telling the keypad's
// navigation keys apart. Pure, so the desktop's tests hold it to the SDL
// backend's table.
#pragma once

#include <string_view>

#include "platform/keys.h"

// 0 for a key the reader has no code for. A keypad digit or point whose `key`
// is a navigation key (NumLock off) is that navigation key, as on the desktop.
VirtualKey virtual_key_from_code(std::string_view code, std::string_view key);

// Whether the browser's own action for the key is kept from it: the keys the
// reader acts on (alone, or with the Ctrl or Alt it acts on them with).
bool reader_takes_key(VirtualKey key, bool ctrl, bool alt);
