// Keys as the line editor sees them: a byte as typed, or an extended key
// (DOS reads it as 0 and then its scan code) as KEY_EXTENDED plus the scan
// code. The codes are DOS's, so the editor works unchanged over any console
// that reads keys the DOS way.
#pragma once

enum : int {
    KEY_CTRL_A = 1,
    KEY_CTRL_B = 2,
    KEY_CTRL_C = 3,
    KEY_CTRL_D = 4,
    KEY_CTRL_E = 5,
    KEY_CTRL_F = 6,
    KEY_CTRL_G = 7,
    KEY_BACKSPACE = 8,
    KEY_TAB = 9,
    KEY_LINE_FEED = 10,
    KEY_CTRL_K = 11,
    KEY_CTRL_L = 12,
    KEY_ENTER = 13,
    KEY_CTRL_N = 14,
    KEY_CTRL_P = 16,
    KEY_CTRL_R = 18,
    KEY_CTRL_U = 21,
    KEY_CTRL_W = 23,
    KEY_ESCAPE = 27,
    KEY_DELETE_BYTE = 127,

    KEY_EXTENDED = 0x100,
    KEY_F1 = KEY_EXTENDED + 0x3B,
    KEY_F2 = KEY_EXTENDED + 0x3C,
    KEY_F3 = KEY_EXTENDED + 0x3D,
    KEY_F4 = KEY_EXTENDED + 0x3E,
    KEY_F7 = KEY_EXTENDED + 0x41,
    KEY_F8 = KEY_EXTENDED + 0x42,
    KEY_F9 = KEY_EXTENDED + 0x43,
    KEY_HOME = KEY_EXTENDED + 0x47,
    KEY_UP = KEY_EXTENDED + 0x48,
    KEY_PAGE_UP = KEY_EXTENDED + 0x49,
    KEY_LEFT = KEY_EXTENDED + 0x4B,
    KEY_RIGHT = KEY_EXTENDED + 0x4D,
    KEY_END = KEY_EXTENDED + 0x4F,
    KEY_DOWN = KEY_EXTENDED + 0x50,
    KEY_PAGE_DOWN = KEY_EXTENDED + 0x51,
    KEY_INSERT = KEY_EXTENDED + 0x52,
    KEY_DELETE = KEY_EXTENDED + 0x53,
    KEY_CTRL_LEFT = KEY_EXTENDED + 0x73,
    KEY_CTRL_RIGHT = KEY_EXTENDED + 0x74,

    // Not keys: what a key source reports besides them.
    KEY_RESIZED = 0x200,       // the console changed its width
    KEY_UNKNOWN = 0x202,       // a key the console could not name: ignored
    KEY_END_OF_INPUT = 0x201,  // the console is closed
    KEY_FAILED = -1,           // the read failed or was interrupted (dos_errno)
};
