#include "support/strings.h"

#include <cstring>

#include <utility>

namespace {

// The counted and the open form share one walk over at most `n` bytes.
// Equal bytes come first, letter case only where bytes differ (a lead byte
// is never a letter): names and sorted file names mostly agree byte for
// byte, or differ at once.
int compare_nocase_walk(const char* a, const char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char ca = static_cast<unsigned char>(a[i]);
        const unsigned char cb = static_cast<unsigned char>(b[i]);
        if (ca == cb) {
            if (ca == '\0') return 0;
            if (ca >= 0x80 && is_sjis_pair(a, i)) {
                // A limit between the two bytes ends the comparison as equal, since only the
                // matching first byte was asked about.
                if (++i == n) return 0;
                // Second bytes are compared raw, because folding their case would make different
                // characters equal. If b ends here, its terminator differs and the walk stops in
                // time.
                if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
            }
            continue;
        }
        // Folding to upper case decides the order too: "a" sorts before "_", though its byte value
        // is higher.
        const int ua = ascii_upper(ca);
        const int ub = ascii_upper(cb);
        if (ua != ub) return ua - ub;
    }
    return 0;
}

}  // namespace

int compare_nocase(const char* a, const char* b) {
    return compare_nocase_walk(a, b, static_cast<std::size_t>(-1));
}

int compare_nocase_n(const char* a, const char* b, std::size_t n) { return compare_nocase_walk(a, b, n); }

namespace {

// Both bytes of a double-byte character stay as they are.
void change_case_in_place(char* s, int (*change)(int)) {
    if (s == nullptr) return;
    for (std::size_t i = 0; s[i] != '\0'; ++i) {
        if (is_sjis_pair(s, i)) {
            ++i;
            continue;
        }
        s[i] = static_cast<char>(change(static_cast<unsigned char>(s[i])));
    }
}

}  // namespace

void to_lower_in_place(char* s) { change_case_in_place(s, ascii_lower); }

void to_upper_in_place(char* s) { change_case_in_place(s, ascii_upper); }

const char* sjis_find_char(const char* s, int c) {
    for (std::size_t i = 0;; ++i) {
        // Tested before the end check, so searching for 0 finds the terminator, as strchr does.
        if (static_cast<unsigned char>(s[i]) == static_cast<unsigned char>(c)) return s + i;
        if (s[i] == '\0') return nullptr;
        if (is_sjis_pair(s, i)) ++i;
    }
}

const char* sjis_find_last_char(const char* s, int c) {
    // Searching backwards would not do: whether a byte is the second of a pair shows only from the
    // start.
    const char* found = nullptr;
    for (std::size_t i = 0;; ++i) {
        if (static_cast<unsigned char>(s[i]) == static_cast<unsigned char>(c)) found = s + i;
        if (s[i] == '\0') return found;
        if (is_sjis_pair(s, i)) ++i;
    }
}

const char* parse_invocation_prefix(const char* name, int* login, int* restricted) {
    if (login != nullptr) *login = 0;
    if (restricted != nullptr) *restricted = 0;
    // The dash must come before the r: "-rsh" sets both flags and returns "sh".
    if (*name == '-') {
        ++name;
        if (login != nullptr) *login = 1;
    }
    if (*name == 'r' || *name == 'R') {
        ++name;
        if (restricted != nullptr) *restricted = 1;
    }
    return name;
}
