// The shell's own formatter. Conversions: d, o, c, s and the shell's string
// conversions k (names), K (file names), a (argument words); flags `-`, `0`
// and `'` (thousands grouping); width and precision (digits or `*`); sizes
// `l` and `q` (32-bit, pass std::int32_t) and `i` (16-bit). Without a size, d
// and o take an int and use its low 16 bits, as the 16-bit shell does.
#pragma once

#include <cstdarg>
#include <cstddef>

struct dos_stream;

int shell_printf(const char* format, ...);
int shell_fprintf(dos_stream* stream, const char* format, ...);
int shell_snprintf(char* buffer, int size, const char* format, ...);
int shell_vfprintf(dos_stream* stream, const char* format, va_list args);
int shell_vsnprintf(char* buffer, int size, const char* format, va_list args);
