// The smallest program of the DOS build: proves the start-up code, static
// constructors, the command tail and the status word inside the emulator.
// It prints its arguments one per line in brackets and ends with the status
// given as its first argument when that is a number.
#include <cstdint>

#include "platform/dos/dosint.h"

namespace {

struct greeting {
    const char* text = "static constructor ran\r\n";
    greeting() { rt_put(1, text); }
};
greeting constructed;

}  // namespace

int main(int argc, char** argv, char**) {
    rt_put(1, "hello from DOS\r\n");
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        rt_put(1, "[");
        rt_put(1, argv[i]);
        rt_put(1, "]\r\n");
    }
    if (argc > 1 && argv[1][0] >= '0' && argv[1][0] <= '9') {
        for (const char* p = argv[1]; *p >= '0' && *p <= '9'; ++p) status = status * 10 + (*p - '0');
    }
    return status;
}
