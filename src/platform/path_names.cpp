/*
 * Works on DOS path names as text alone. lexical_dos_path writes the drive prefix, then sends the
 * components of the current directory and of the path through one component_stack, which builds
 * the result in the caller's buffer. The path scans advance by whole Shift-JIS pairs, so a trail
 * byte equal to a backslash does not split a name. A pushed component that does not fit only marks
 * the stack, and that mark becomes a false result at the end.
 */
#include "platform/path_names.h"

#include <cstdint>
#include <cstring>

// A lead byte just before the terminator makes no pair, since 0 lies outside the trail ranges; a
// scan that steps by two therefore cannot jump past the end.
bool is_sjis_pair(const char* s) {
    auto lead = static_cast<unsigned char>(s[0]);
    auto trail = static_cast<unsigned char>(s[1]);
    bool is_lead = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    bool is_trail = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC);
    return is_lead && is_trail;
}

namespace {

constexpr const char* device_names[] = {
    "CON", "NUL", "AUX", "PRN", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3"};

// A path of DOS_PATH_MAX bytes has at most this many components.
constexpr int COMPONENTS_MAX = 130;

bool is_separator(char c) { return c == '\\' || c == '/'; }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool has_drive(const char* path) {
    return ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':';
}

// The components built so far: the text after "X:\" and where each
// component starts, so that ".." can take the last one off.
struct component_stack {
    char* out;
    std::size_t size;
    std::size_t length = 3;
    std::uint16_t starts[COMPONENTS_MAX] = {};
    int count = 0;
    bool overflow = false;

    component_stack(char* buffer, std::size_t bytes) : out(buffer), size(bytes) {}

    void push(const char* text, std::size_t n) {
        const std::size_t separator = count > 0 ? 1 : 0;
        // The >= keeps a byte for the terminator: with a size of 8, "X:\" and four characters make
        // 7 and fit, while five are refused.
        if (count == COMPONENTS_MAX || length + separator + n >= size) {
            // Stays set even if a later ".." would shorten the path again, so the whole result is
            // refused.
            overflow = true;
            return;
        }
        if (separator != 0) out[length++] = '\\';
        starts[count++] = static_cast<std::uint16_t>(length);
        std::memcpy(out + length, text, n);
        length += n;
    }

    void pop() {
        if (count == 0) return;
        // For "X:\A\B" the starts are 3 and 5: the first pop leaves length 4, the second 3, so the
        // root's backslash stays.
        length = starts[--count];
        if (count > 0) --length;  // its separator
    }

    void add(const char* text, std::size_t n) {
        if (n == 0 || (n == 1 && text[0] == '.')) return;
        if (n == 2 && text[0] == '.' && text[1] == '.') {
            pop();
            return;
        }
        push(text, n);
    }
};

// The length of the component at `p`, stepping over double-byte characters.
std::size_t component_length(const char* p) {
    const char* q = p;
    while (*q != '\0' && !is_separator(*q)) q += is_sjis_pair(q) ? 2 : 1;
    return static_cast<std::size_t>(q - p);
}

}  // namespace

int device_name_row(const char* name, std::size_t length) {
    std::size_t base = 0;
    while (base < length && name[base] != '.') ++base;
    for (int row = 0; row < static_cast<int>(sizeof device_names / sizeof device_names[0]); ++row) {
        const char* device = device_names[row];
        std::size_t i = 0;
        while (i < base && device[i] != '\0' && upper(name[i]) == device[i]) ++i;
        // Both must end together: "con.txt" matches CON through its base of 3, while "CO" and
        // "CONSOLE" match no row.
        if (i == base && device[i] == '\0') return row;
    }
    return -1;
}

const char* last_path_component(const char* path) {
    const char* start = has_drive(path) ? path + 2 : path;
    for (const char* p = start; *p != '\0'; p += is_sjis_pair(p) ? 2 : 1) {
        if (is_separator(*p)) start = p + 1;
    }
    return start;
}

bool lexical_dos_path(const char* path, int drive, const char* current, bool keep_last, char* out,
                      std::size_t size) {
    if (size < 4) return false;
    char* built = out;
    component_stack stack(out, size);
    built[0] = static_cast<char>('A' + drive);
    built[1] = ':';
    built[2] = '\\';
    if (current != nullptr) {
        for (const char* p = current; *p != '\0';) {
            const std::size_t n = component_length(p);
            stack.add(p, n);
            p += n;
            if (*p != '\0') ++p;
        }
    }
    const char* p = has_drive(path) ? path + 2 : path;
    const char* last = last_path_component(path);
    // The second condition gives an empty last component its turn: for "A\" `p` equals `last` at
    // the terminator. `p` is sure to land on `last` because both scans step alike.
    while (*p != '\0' || (keep_last && p == last)) {
        const std::size_t n = component_length(p);
        if (keep_last && p == last) {
            // As written: a search needs it, and it may be empty.
            if (stack.count > 0 && stack.length + 1 >= stack.size) return false;
            // Bypasses add, which would drop an empty name or "." and resolve "..".
            if (stack.count > 0) built[stack.length++] = '\\';
            if (stack.length + n >= stack.size) return false;
            std::memcpy(built + stack.length, p, n);
            stack.length += n;
            break;
        }
        stack.add(p, n);
        p += n;
        if (*p != '\0') ++p;
    }
    if (stack.overflow || stack.length >= stack.size) return false;
    built[stack.length] = '\0';
    return true;
}
