// Shift-JIS aware string helpers. A lead byte 0x81-0x9F or 0xE0-0xFC followed
// by a trail byte 0x40-0x7E or 0x80-0xFC is one character; every scan steps
// over it whole, so a trail byte equal to `\`, `*` or a quote is never taken
// for that character. Letter case is plain ASCII.
#pragma once

#include <cstddef>
#include <cstdint>

extern const std::uint8_t double_byte_table[256];
constexpr std::uint8_t SJIS_LEAD = 0x04;
constexpr std::uint8_t SJIS_TRAIL = 0x08;

inline bool is_sjis_lead(unsigned char c) { return double_byte_table[c] & SJIS_LEAD; }
inline bool is_sjis_trail(unsigned char c) { return double_byte_table[c] & SJIS_TRAIL; }
int is_sjis_pair(const char* s, std::size_t i);

char* copy_to_end(char* dst, const char* src);
char* copy_n_to_end(char* dst, const char* src, std::size_t n);
int compare_nocase(const char* a, const char* b);
int compare_nocase_n(const char* a, const char* b, std::size_t n);
void to_lower_in_place(char* s);
void to_upper_in_place(char* s);
void to_upper_in_place_n(char* s, std::size_t n);
const char* sjis_find_char(const char* s, int c);
const char* sjis_find_last_char(const char* s, int c);

inline int ascii_upper(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }
inline int ascii_lower(int c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }
inline bool is_ascii_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }
int is_name_start(int c);
int is_name_char(int c);

// Skips a leading `-` (login) and then an `r` or `R` (restricted).
const char* parse_invocation_prefix(const char* name, int* login, int* restricted);

// Hooks through which low-level code reaches the variable table.
using var_lookup_fn = const char* (*)(const char* name, int length);
using var_assign_fn = int (*)(char* entry, int name_length);
extern var_lookup_fn var_lookup_hook;
extern var_assign_fn var_assign_hook;
const char* lookup_var_hook(const char* name, int length);
int assign_name_value(const char* name, const char* value, int name_length);
