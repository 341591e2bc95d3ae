// The parts of copy that other DOS commands reuse (ren builds names with
// apply_name_pattern, dtype reads with read_copy_chunk) and the settings
// that the tests inspect.
#pragma once

#include <cstdint>

#include "support/string_vector.h"

// copy_settings bits. A part mode uses the low two: 1 binary, 2 ASCII, 0
// defers to the settings.
enum : std::uint8_t {
    COPY_BINARY = 0x01,
    COPY_ASCII = 0x02,
    COPY_VERIFY = 0x04,
    COPY_OVERWRITE = 0x08,
    COPY_SEVERAL = 0x10,
    COPY_ABORTED = 0x20,
};
extern std::uint8_t copy_settings;

constexpr int COPY_BUFFER_SIZE = 1024;
constexpr int COPY_RETRIES = 10;

int copy_parse_switches(int word_count, const string_vector& words);

// Builds a target name from a name pattern ("*.BAK") and the source name
// ("FOO.TXT") matched by the source pattern ("*.TXT"). `destination` is a
// 260-byte buffer; returns it.
char* apply_name_pattern(char* destination, const char* name, const char* target_pattern,
                         const char* source_pattern);

// How far a source has been read. An expected size of -1 is unknown (a
// device); `complete` is set once an ASCII read met Ctrl-Z.
struct copy_progress {
    std::int32_t bytes_read = 0;
    std::int32_t expected_size = -1;
    bool complete = false;
};
// Reads the next piece: the byte count, 0 at the end of the data, -1 on
// failure (dos_errno 0 when interrupted, 19 when the file is shorter than
// its directory entry). A mode of 0 takes the settings' mode. The caller
// adds the count to bytes_read.
long read_copy_chunk(int fd, char* buffer, int size, int mode, copy_progress* progress);
