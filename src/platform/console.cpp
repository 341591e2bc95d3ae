// The console: a key read without echo (function 07h).
#include <termios.h>
#include <unistd.h>

#include "platform/dos.h"
#include "platform/host.h"

namespace {

constexpr int KEY_BREAK = 3;

int read_one_byte() {
    unsigned char c = 0;
    ssize_t n = read(0, &c, 1);
    // End of input and a failed read both answer as Ctrl-C, so a question
    // asked of a script or a closed input never hangs.
    return n == 1 ? c : KEY_BREAK;
}

}  // namespace

int dos_read_key() {
    termios saved;
    if (tcgetattr(0, &saved) != 0) return read_one_byte();
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
    raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | IXON));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(0, TCSANOW, &raw);
    int key = read_one_byte();
    tcsetattr(0, TCSANOW, &saved);
    return key;
}
