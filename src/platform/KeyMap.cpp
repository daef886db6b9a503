/*
 * Turns a function key's virtual-key code into its keysym, that keysym into every key code
 * carrying it in the server's mapping table, and tests those codes in a keymap bit vector, in that
 * order.
 */
#include "platform/KeyMap.h"

namespace tarv::platform {

uint32_t keysymForVirtualKey(int vk) {
    if (vk < 0x70 || vk > 0x7B)
        return 0;
    // F1..F12 are consecutive in both codings: 0x75 (F6) gives 0xFFBE + 5 = 0xFFC3.
    return 0xFFBEu + static_cast<uint32_t>(vk - 0x70);
}

std::vector<uint8_t> keycodesForKeysym(uint32_t keysym, int firstKeycode, int keysymsPerKeycode,
                                       const uint32_t* keysyms, std::size_t keysymCount) {
    std::vector<uint8_t> codes;
    if (keysym == 0 || keysymsPerKeycode <= 0 || !keysyms)
        return codes;
    const std::size_t per = static_cast<std::size_t>(keysymsPerKeycode);
    // Only complete rows are read, and codes stop at 255 because key codes are bytes; with
    // firstKeycode 8 and two keysyms per code, row 3 is code 11 at entries 6 and 7.
    for (std::size_t row = 0; (row + 1) * per <= keysymCount; ++row) {
        const long code = firstKeycode + static_cast<long>(row);
        if (code < 0 || code > 255)
            break;
        for (std::size_t col = 0; col < per; ++col) {
            if (keysyms[row * per + col] == keysym) {
                codes.push_back(static_cast<uint8_t>(code));
                // One entry per code, even when the keysym fills several columns of the row.
                break;
            }
        }
    }
    return codes;
}

bool anyKeyDown(const uint8_t keymap[32], const std::vector<uint8_t>& keycodes) {
    for (uint8_t k : keycodes)
        if (keymap[k / 8] & (1u << (k % 8)))
            return true;
    return false;
}

}  // namespace tarv::platform
