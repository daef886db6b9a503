#pragma once
// Translating Windows virtual-key codes of the function keys into X11 key
// codes and reading them from the server's 256-bit keymap. Plain data in,
// plain data out, so the mapping rules are checked without a server.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarv::platform {

// The keysym of a function key's virtual-key code: 0x70 (F1) .. 0x7B (F12)
// give XK_F1 (0xFFBE) .. XK_F12 (0xFFC9); any other code gives 0.
uint32_t keysymForVirtualKey(int vk);

// Every key code whose row of a keyboard mapping (as the server's
// GetKeyboardMapping reply lays it out: keysymsPerKeycode entries per code,
// starting at firstKeycode) holds keysym.
std::vector<uint8_t> keycodesForKeysym(uint32_t keysym, int firstKeycode, int keysymsPerKeycode,
                                       const uint32_t* keysyms, std::size_t keysymCount);

// True when any of the key codes is set in the 32-byte keymap bit vector
// (bit k % 8 of byte k / 8 for key code k).
bool anyKeyDown(const uint8_t keymap[32], const std::vector<uint8_t>& keycodes);

}  // namespace tarv::platform
