// The shell's formatter on arbitrary formats, cut into pieces of at most one
// conversion each, every piece given one string argument (which a number
// conversion reads as a number), into a buffer of the size the first byte
// gives. A `*` would take a second argument: it becomes a digit.
#include <cstring>
#include <memory>

#include "fuzz_shell.h"
#include "support/format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int buffer_size = data[0] % 80;
    std::string text = fuzz_text(data + 1, size - 1, 4096);
    const std::size_t split = text.find('\0');
    std::string format = text.substr(0, split);
    const std::string argument = split == std::string::npos ? std::string("arg") : text.substr(split + 1);
    for (char& c : format) {
        if (c == '*') c = '7';
    }
    std::unique_ptr<char[]> buffer(new char[buffer_size > 0 ? buffer_size : 1]);
    for (std::size_t start = 0; start < format.size();) {
        std::size_t next = format.find('%', start + 1);
        if (next == std::string::npos) next = format.size();
        const std::string piece = format.substr(start, next - start);
        shell_snprintf(buffer.get(), buffer_size, piece.c_str(), argument.c_str());
        start = next;
    }
    return 0;
}
