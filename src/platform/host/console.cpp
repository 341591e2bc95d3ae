// The console: a key read without echo (function 07h). A terminal sends the
// keys DOS calls extended (arrows, function keys, Home, Insert ...) as escape
// sequences; they read as DOS reads them, a 0 and then the key's scan code
// on the next call.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "platform/dos.h"
#include "platform/host/host.h"

namespace {

constexpr int KEY_BREAK = 3;
constexpr int KEY_ESCAPE = 27;
constexpr int SEQUENCE_WAIT_MS = 30;  // the rest of a sequence arrives at once

struct key_row {
    const char* sequence;  // after the escape byte
    int scan_code;
};

constexpr key_row extended_keys[] = {
    {"[A", 0x48},   {"[B", 0x50},   {"[C", 0x4D},   {"[D", 0x4B},   {"[H", 0x47},   {"[F", 0x4F},
    {"OH", 0x47},   {"OF", 0x4F},   {"[1~", 0x47},  {"[7~", 0x47},  {"[4~", 0x4F},  {"[8~", 0x4F},
    {"[2~", 0x52},  {"[3~", 0x53},  {"[5~", 0x49},  {"[6~", 0x51},  {"OP", 0x3B},   {"OQ", 0x3C},
    {"OR", 0x3D},   {"OS", 0x3E},   {"[11~", 0x3B}, {"[12~", 0x3C}, {"[13~", 0x3D}, {"[14~", 0x3E},
    {"[15~", 0x3F}, {"[17~", 0x40}, {"[18~", 0x41}, {"[19~", 0x42}, {"[20~", 0x43}, {"[21~", 0x44},
};

int pending_scan_code = -1;

int read_one_byte() {
    unsigned char c = 0;
    ssize_t n = read(0, &c, 1);
    // End of input and a failed read both answer as Ctrl-C, so a question
    // asked of a script or a closed input never hangs.
    return n == 1 ? c : KEY_BREAK;
}

bool byte_follows() {
    pollfd waiting{0, POLLIN, 0};
    return poll(&waiting, 1, SEQUENCE_WAIT_MS) == 1 && (waiting.revents & POLLIN);
}

// After an escape byte on a terminal: the scan code of the sequence, 0 for
// one this table does not know, or -1 for a lone Escape key.
int read_sequence() {
    if (!byte_follows()) return -1;
    char sequence[8] = {};
    std::size_t length = 0;
    // A sequence is '[' or 'O', then parameters, ended by a letter or '~'.
    while (length + 1 < sizeof sequence && byte_follows()) {
        unsigned char c = 0;
        if (read(0, &c, 1) != 1) break;
        sequence[length++] = static_cast<char>(c);
        bool introducer = length == 1 && (c == '[' || c == 'O');
        if (!introducer && ((c >= '@' && c <= '~') || length == 1)) break;
    }
    for (const key_row& row : extended_keys) {
        if (std::strcmp(row.sequence, sequence) == 0) return row.scan_code;
    }
    return 0;
}

}  // namespace

int dos_read_key() {
    if (pending_scan_code >= 0) {
        int scan_code = pending_scan_code;
        pending_scan_code = -1;
        return scan_code;
    }
    termios saved;
    if (tcgetattr(0, &saved) != 0) return read_one_byte();
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
    raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | IXON));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(0, TCSANOW, &raw);
    int key = read_one_byte();
    if (key == KEY_ESCAPE) {
        int scan_code = read_sequence();
        if (scan_code >= 0) {
            pending_scan_code = scan_code;
            key = 0;
        }
    }
    tcsetattr(0, TCSANOW, &saved);
    return key;
}
