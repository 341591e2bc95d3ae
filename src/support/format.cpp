/*
 * Formats text for streams and buffers through one engine. The public functions wrap their
 * destination in a format_sink, format_into walks the format string, and the send functions
 * deliver literal text and converted arguments. The sink carries the produced length, the flags of
 * the current conversion and a failure mark; once a stream write fails, nothing more is sent and
 * the result is -1. A buffer that fills up is no failure: output is still counted but no longer
 * stored.
 */
#include "support/format.h"

#include <cstdint>
#include <cstring>

#include "platform/dos.h"
#include "support/strings.h"

namespace {

enum : std::uint16_t {
    SINK_STREAM = 0x02,
    // Covers SINK_STREAM, so clearing a conversion's flags does not turn a stream sink into a
    // buffer sink.
    SINK_KEEP = 0x03,  // the bits that survive from one conversion to the next
    CONV_UNSIGNED = 0x10,
    CONV_LEFT = 0x80,
    CONV_ZERO = 0x200,
    CONV_GROUP = 0x400,
};

struct flag_entry {
    char character;
    std::uint16_t bit;
};
constexpr flag_entry format_flags[] = {{'-', CONV_LEFT}, {'0', CONV_ZERO}, {'\'', CONV_GROUP}};

struct size_entry {
    char letter;
    int bytes;
};
constexpr size_entry format_sizes[] = {{'l', 4}, {'q', 4}, {'i', 2}};

// One formatting call's destination. `length` counts what was produced, which
// for a buffer may be more than what fits.
struct format_sink {
    void* target;
    std::uint32_t length;
    std::uint16_t capacity;
    std::uint16_t flags;
    // Stays below `length` once output is cut; the terminator goes to this index.
    std::uint32_t stored;  // bytes in the buffer
    bool failed;
};

bool is_stream(const format_sink& sink) { return (sink.flags & SINK_STREAM) != 0; }

void send_char(format_sink& sink, char c) {
    if (sink.failed) return;
    ++sink.length;
    if (is_stream(sink)) {
        if (stream_putc(static_cast<dos_stream*>(sink.target), static_cast<unsigned char>(c)) < 0)
            sink.failed = true;
        return;
    }
    // The last byte is kept for the terminator: a capacity of 4 stores three characters, and a
    // capacity of 0 never touches the buffer.
    if (sink.stored + 1 < sink.capacity) static_cast<char*>(sink.target)[sink.stored++] = c;
}

void send_run(format_sink& sink, const char* text, std::size_t n) {
    if (n == 0 || sink.failed) return;
    if (is_stream(sink)) {
        sink.length += static_cast<std::uint32_t>(n);
        if (stream_write(static_cast<dos_stream*>(sink.target), text, n) < 0) sink.failed = true;
        return;
    }
    // Byte by byte, so that send_char applies the capacity limit and counts what is dropped.
    for (std::size_t i = 0; i < n; ++i) send_char(sink, text[i]);
}

void send_blanks(format_sink& sink, int count) {
    for (; count > 0; --count) send_char(sink, ' ');
}

// A double-byte character goes out whole or as one blank: when only its first
// byte is inside the length, or when a buffer has no room for both bytes.
void send_string(format_sink& sink, const char* s, int width, int precision) {
    if (s == nullptr) s = "(null)";
    std::size_t length = std::strlen(s);
    if (precision >= 0 && static_cast<std::size_t>(precision) < length)
        length = static_cast<std::size_t>(precision);
    // Padding is counted in bytes after the precision cut. A pair split by that cut becomes one
    // blank for its one remaining byte, so the width still comes out right.
    int pad = width - static_cast<int>(length);
    bool left = (sink.flags & CONV_LEFT) != 0;
    if (!left) send_blanks(sink, pad);

    std::size_t i = 0;
    std::size_t run = 0;  // start of the bytes not sent yet
    while (i < length) {
        if (!is_sjis_pair(s, i)) {
            ++i;
            continue;
        }
        // Pending bytes go out first, because the room test below relies on `stored` being up to
        // date.
        if (!is_stream(sink)) {
            send_run(sink, s + run, i - run);
            run = i;
        }
        bool inside = i + 1 < length;
        // Both bytes and the terminator must fit: with capacity 4, a pair fits at stored 1 but not
        // at 2.
        bool fits = is_stream(sink) || sink.stored + 2 < sink.capacity;
        if (inside && fits) {
            i += 2;
            continue;
        }
        send_run(sink, s + run, i - run);
        send_char(sink, ' ');
        i += inside ? 2 : 1;
        run = i;
    }
    send_run(sink, s + run, length - run);
    if (left) send_blanks(sink, pad);
}

// Octal takes the value as unsigned bits, so only decimal can have a sign. Output order is blanks,
// sign, fill, digits, then blanks again when left-aligned.
void send_number(format_sink& sink, std::int32_t value, bool is_octal, int width, int precision) {
    bool group = (sink.flags & CONV_GROUP) != 0;
    bool negative = !is_octal && value < 0;
    if (negative) --width;
    // Zero padding is done as a precision. For `%05d` and -42 the sign takes one column, precision
    // becomes 4, and the result is `-0042`.
    if ((sink.flags & CONV_ZERO) && precision < 0) precision = width;

    // Digits from the least significant end, at most 27 characters.
    char digits[27];
    int produced = 0;
    int since_group = 0;
    auto push = [&](char c) {
        // The comma waits for a further digit, so 123 gets none and 1234 becomes `1,234`.
        if (group && since_group == 3) {
            digits[produced++] = ',';
            since_group = 0;
        }
        digits[produced++] = c;
        ++since_group;
    };
    if (is_octal) {
        std::uint32_t bits = static_cast<std::uint32_t>(value);
        if (bits == 0 && precision != 0) push('0');
        for (; bits != 0; bits >>= 3) push(static_cast<char>('0' + (bits & 7)));
    } else {
        // With precision 0, the value zero yields no digits.
        if (value == 0 && precision != 0) push('0');
        for (std::int32_t rest = value; rest != 0; rest /= 10) {
            int remainder = static_cast<int>(rest % 10);
            // Division truncates towards zero, so a negative value gives negative remainders.
            // Flipping each digit avoids negating the whole value, which would overflow for
            // -2147483648.
            push(static_cast<char>('0' + (remainder < 0 ? -remainder : remainder)));
        }
    }

    bool left = (sink.flags & CONV_LEFT) != 0;
    if (!left) {
        // Leaves room for the fill: `%8.5d` with 42 sends three blanks here, then three zeros and
        // the digits.
        while (produced < width && (precision < 0 || width > precision)) {
            send_char(sink, ' ');
            --width;
        }
    }
    if (negative) send_char(sink, '-');
    bool first_fill = true;
    for (; precision > produced; --precision) {
        char fill = '0';
        // With grouping, precision counts the commas too, and every fourth column from the right
        // is one. `%'09d` with 1234 gives `0,001,234`; at width 8 the fill would start with a
        // comma, so a blank replaces it.
        if (group && precision % 4 == 0) fill = first_fill ? ' ' : ',';
        send_char(sink, fill);
        first_fill = false;
        // Keeps the trailing padding right: `%-8.5d` with 42 sends three zeros, which leaves 5 - 2
        // = 3 blanks.
        --width;
    }
    for (int i = produced - 1; i >= 0; --i) send_char(sink, digits[i]);
    if (left) send_blanks(sink, width - produced);
}

int read_decimal(const char*& p) {
    int value = 0;
    while (is_ascii_digit(static_cast<unsigned char>(*p))) {
        // Accumulation stops above 32767, so a long number cannot overflow, yet its remaining
        // digits are still skipped. 40000 returns 32767, and no digits at all return 0.
        if (value <= 32767) value = value * 10 + (*p - '0');
        ++p;
    }
    return value > 32767 ? 32767 : value;
}

// The flag characters of a conversion, in any order and number.
std::uint16_t read_flags(const char*& p) {
    std::uint16_t bits = 0;
    for (bool more = true; more;) {
        more = false;
        for (const flag_entry& flag : format_flags) {
            if (*p == flag.character) {
                bits |= flag.bit;
                ++p;
                more = true;
            }
        }
    }
    return bits;
}

// The argument's size in bytes from its size letters; the last one counts.
int read_size(const char*& p) {
    int size = 2;
    for (bool more = true; more;) {
        more = false;
        for (const size_entry& entry : format_sizes) {
            if (*p == entry.letter) {
                size = entry.bytes;
                ++p;
                more = true;
            }
        }
    }
    return size;
}

void format_into(format_sink& sink, const char* format, va_list args) {
    const char* p = format;
    while (*p != '\0' && !sink.failed) {
        const char* percent = std::strchr(p, '%');
        std::size_t literal = percent != nullptr ? static_cast<std::size_t>(percent - p) : std::strlen(p);
        send_run(sink, p, literal);
        if (percent == nullptr) break;
        p = percent + 1;

        // Flags apply to one conversion only; those of the previous one are dropped here.
        sink.flags &= SINK_KEEP;
        sink.flags |= read_flags(p);
        int width = 0;
        if (*p == '*') {
            width = va_arg(args, int);
            if (width < 0) width = 0;
            ++p;
        } else {
            width = read_decimal(p);
        }
        // -1 means no precision was given, which lets strings run to their end and lets the `0`
        // flag take effect.
        int precision = -1;
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                precision = va_arg(args, int);
                ++p;
            } else {
                precision = read_decimal(p);
            }
            // A negative `*` precision counts as 0, not as absent, so a string prints nothing.
            if (precision < 0) precision = 0;
        }
        const int size = read_size(p);

        char conversion = *p;
        // A format that ends inside a conversion stops here, without reading an argument for it.
        if (conversion == '\0') break;
        ++p;
        switch (conversion) {
        case 'd':
        case 'o': {
            bool is_octal = conversion == 'o';
            if (is_octal) sink.flags |= CONV_UNSIGNED;
            std::int32_t value;
            if (size == 4) {
                value = va_arg(args, std::int32_t);
            } else {
                int word = va_arg(args, int);
                // Only the low 16 bits count: -1 prints as 177777 in octal, and 40000 prints as
                // -25536 in decimal.
                value = is_octal ? static_cast<std::int32_t>(static_cast<std::uint16_t>(word))
                                 : static_cast<std::int32_t>(static_cast<std::int16_t>(word));
            }
            send_number(sink, value, is_octal, width, precision);
            break;
        }
        case 'c':
            send_char(sink, static_cast<char>(va_arg(args, int)));
            break;
        case 's':
        case 'k':
        case 'K':
        case 'a':
            send_string(sink, va_arg(args, const char*), width, precision);
            break;
        default:
            // An unknown letter prints itself and takes no argument; this is also how `%%` gives a
            // percent sign.
            send_char(sink, conversion);
            break;
        }
    }
}

int finish(const format_sink& sink) {
    if (sink.failed) return -1;
    return sink.length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(sink.length);
}

}  // namespace

int shell_vfprintf(dos_stream* stream, const char* format, va_list args) {
    format_sink sink{stream, 0, 0, SINK_STREAM, 0, false};
    format_into(sink, format, args);
    return finish(sink);
}

// Returns the produced length even when the buffer held less, so a result of `size` or more means
// the text was cut. Sizes above 65535 are treated as 65535.
int shell_vsnprintf(char* buffer, int size, const char* format, va_list args) {
    if (size < 0) return -1;
    std::uint16_t capacity = size > 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(size);
    format_sink sink{buffer, 0, capacity, 0, 0, false};
    format_into(sink, format, args);
    if (capacity > 0) buffer[sink.stored] = '\0';
    return finish(sink);
}

int shell_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int result = shell_vfprintf(dos_stdout, format, args);
    va_end(args);
    return result;
}

int shell_fprintf(dos_stream* stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int result = shell_vfprintf(stream, format, args);
    va_end(args);
    return result;
}

int shell_snprintf(char* buffer, int size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int result = shell_vsnprintf(buffer, size, format, args);
    va_end(args);
    return result;
}
