// Kept apart from the keyboard code so the asset generator can draw the skins from
// the very same table.
#include "input/bixmor_layouts.h"

// Each group: the X, Y, B and A characters, then 0. Rows top to bottom, groups left to right.
// Control values: 9, 10, 14, 17, 18 for the editor; 23-27 press the console switches.
const uint32_t BIXMOR_LAYOUTS[4 * 45] = {
    // letters
    ',', 'a', 'b', 'c', 0,   '.', 'd', 'e', 'f', 0,   '!', 'g', 'h', 'i', 0,
    '-', 'j', 'k', 'l', 0,   9,   'm', ' ', 'n', 0,   '|', 'o', 'p', 'q', 0,
    '(', 'r', 's', 't', 0,   ':', 'u', 'v', 'w', 0,   ')', 'x', 'y', 'z', 0,
    // letters, shift
    '^', 'A', 'B', 'C', 0,   '\\', 'D', 'E', 'F', 0,  '*', 'G', 'H', 'I', 0,
    '_', 'J', 'K', 'L', 0,   9,   'M', ' ', 'N', 0,   '"', 'O', 'P', 'Q', 0,
    '=', 'R', 'S', 'T', 0,   ';', 'U', 'V', 'W', 0,   '/', 'X', 'Y', 'Z', 0,
    // numbers
    23,  0,   23,  '1', 0,   0,   0,   25,  '2', 0,   24,  0,   24,  '3', 0,
    14,  0,   0,   '4', 0,   9,   17,  ' ', '5', 0,   10,  0,   18,  '6', 0,
    27,  0,   0,   '7', 0,   26,  0,   0,   '8', 0,   0,   0,   '0', '9', 0,
    // numbers, shift
    ',', '(', '.', ')', 0,   '"', '<', '\'', '>', 0,  '-', '[', '_', ']', 0,
    '!', '{', '?', '}', 0,   9,   0,   ' ', 0,   0,   '+', '\\', '=', '/', 0,
    ':', '@', ';', '#', 0,   '~', '$', '`', '%', 0,   '*', '^', '|', '&', 0,
};

const char* const BIXMOR_SKIN_FILES[4][3] = {
    {"/keys.png", "/keys_t.png", "/keys_s.png"},
    {"/keys_c.png", "/keys_c_t.png", "/keys_s_c.png"},
    {"/nums.png", "/nums_t.png", "/nums_s.png"},
    {"/nums_c.png", "/nums_c_t.png", "/nums_s_c.png"},
};
