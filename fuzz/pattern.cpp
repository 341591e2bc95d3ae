// Pattern preparation with an explicit length (the text in a block of
// exactly that size, no terminator) and matching against a name. The first
// byte picks the dot rule and the DOS name rules; a NUL separates the pattern
// from the name.
#include <cstring>
#include <memory>

#include "expand/glob.h"
#include "fuzz_shell.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int options = data[0];
    const std::string text = fuzz_text(data + 1, size - 1, 4096);
    std::size_t split = text.find('\0');
    if (split == std::string::npos) split = text.size() / 2;
    const std::size_t length = split;
    std::unique_ptr<char[]> exact(new char[length > 0 ? length : 1]);
    std::memcpy(exact.get(), text.data(), length);
    const std::string name = text.substr(split < text.size() ? split + 1 : split);

    prepared_pattern pattern;
    if (prepare_pattern(exact.get(), static_cast<int>(length), pattern)) {
        pattern.dos_names = (options & 2) != 0;
        match_pattern(pattern, name.c_str());
        match_name(&pattern, name.c_str(), options & 1);
        free_pattern(pattern);
    }
    return 0;
}
