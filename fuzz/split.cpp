// Field splitting: the first byte gives the length of IFS, the next bytes
// are IFS, the rest are words separated by NUL bytes.
#include "expand/split.h"
#include "fuzz_shell.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t ifs_length = data[0] % 8;
    if (size < 1 + ifs_length) return 0;
    const std::string ifs = fuzz_text(data + 1, ifs_length, ifs_length);
    const std::string rest = fuzz_text(data + 1 + ifs_length, size - 1 - ifs_length, 16 * 1024);
    string_vector words;
    for (std::size_t start = 0; start <= rest.size();) {
        std::size_t end = rest.find('\0', start);
        if (end == std::string::npos) end = rest.size();
        words.push_back(rest.substr(start, end - start));
        start = end + 1;
    }
    const std::int16_t count = static_cast<std::int16_t>(words.size());
    const std::int16_t fields = split_fields(count, words, ifs.c_str());
    if (fields < 0 || static_cast<std::size_t>(fields) > words.size()) __builtin_trap();
    return 0;
}
