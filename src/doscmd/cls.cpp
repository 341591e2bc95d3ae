#include "doscmd/doscmd.h"
#include "platform/dos.h"
#include "support/fdio.h"

// Cursor to the top left, then erase the screen; the console interprets
// both. The newline on standard error leaves the cursor on the second line.
std::int16_t cls(int, const string_vector&) {
    put_stdout("\x1b[;H\x1b[2J");
    stream_flush(dos_stdout);
    newline_flush(dos_stderr);
    return 0;
}
