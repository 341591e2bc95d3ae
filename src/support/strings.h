// Shift-JIS aware string helpers. A lead byte 0x81-0x9F or 0xE0-0xFC followed
// by a trail byte 0x40-0x7E or 0x80-0xFC is one character; every scan steps
// over it whole, so a trail byte equal to `\`, `*` or a quote is never taken
// for that character. Letter case is plain ASCII.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr std::uint8_t SJIS_KANA_A1 = 0x01;  // 0xA1-0xA5, single-byte katakana
constexpr std::uint8_t SJIS_KANA_A6 = 0x02;  // 0xA6-0xDF, single-byte katakana
constexpr std::uint8_t SJIS_LEAD = 0x04;
constexpr std::uint8_t SJIS_TRAIL = 0x08;

constexpr std::array<std::uint8_t, 256> make_double_byte_table() {
    std::array<std::uint8_t, 256> table{};
    for (unsigned c = 0; c < 256; ++c) {
        std::uint8_t bits = 0;
        if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) bits |= SJIS_LEAD;
        if ((c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC)) bits |= SJIS_TRAIL;
        if (c >= 0xA1 && c <= 0xA5) bits |= SJIS_KANA_A1;
        if (c >= 0xA6 && c <= 0xDF) bits |= SJIS_KANA_A6;
        table[c] = bits;
    }
    return table;
}

inline constexpr std::array<std::uint8_t, 256> double_byte_table = make_double_byte_table();

inline bool is_sjis_lead(unsigned char c) { return double_byte_table[c] & SJIS_LEAD; }
inline bool is_sjis_trail(unsigned char c) { return double_byte_table[c] & SJIS_TRAIL; }
// s[i] must be a byte of a terminated string; s[i + 1] is read only after a
// lead byte, which is never the terminator.
inline int is_sjis_pair(const char* s, std::size_t i) {
    return is_sjis_lead(static_cast<unsigned char>(s[i])) &&
           is_sjis_trail(static_cast<unsigned char>(s[i + 1]));
}

int compare_nocase(const char* a, const char* b);
int compare_nocase_n(const char* a, const char* b, std::size_t n);
void to_lower_in_place(char* s);
void to_upper_in_place(char* s);
const char* sjis_find_char(const char* s, int c);
const char* sjis_find_last_char(const char* s, int c);

inline int ascii_upper(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }
inline int ascii_lower(int c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }
inline bool is_ascii_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }

// Skips a leading `-` (login) and then an `r` or `R` (restricted).
const char* parse_invocation_prefix(const char* name, int* login, int* restricted);
