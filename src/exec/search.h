// The command search along PATH.
#pragma once

#include <cstdint>
#include <memory>

struct hash_entry;
struct hash_table;

constexpr std::uint16_t SEARCH_NOT_FOUND = 0x01;
constexpr std::uint16_t SEARCH_EXPLICIT = 0x02;  // a path: tested as written
constexpr std::uint16_t SEARCH_HASHED = 0x04;    // the hash_entry was stored for the caller
constexpr std::uint16_t SEARCH_BATCH = 0x08;
constexpr std::uint16_t SEARCH_EXE = 0x10;        // neither: a COM file
constexpr std::uint16_t SEARCH_ADDED_EXT = 0x20;  // the extension found must be appended
constexpr std::uint16_t SEARCH_RELATIVE = 0x40;   // depends on the current directory
constexpr std::uint16_t SEARCH_STALE = 0x80;      // in a hash_entry: search again

// ".COM", ".EXE" or ".BAT", as the type bits of a search result say (for a
// word the search appended the extension to).
inline const char* found_extension(std::uint16_t bits) {
    return (bits & SEARCH_BATCH) ? ".BAT" : (bits & SEARCH_EXE) ? ".EXE" : ".COM";
}

// Search form: `reference` receives the hash_entry whenever the word is
// found through the table or entered into it (none otherwise); `path_list`
// is always none (PATH is read from the variables).
// Discard form: find_command (nullptr, nullptr, nullptr) discards the table.
// Mark form: find_command (nullptr, "", "") marks every entry that depends on
// the current directory stale.
std::uint16_t find_command(hash_entry** reference, const char* word, const char* path_list);
// Free form: releases a saved copy of the table.
std::uint16_t find_command(std::unique_ptr<hash_table> saved_copy);

// `path` has room for four more characters; `length` is its length. Returns
// 0x00 COM, 0x10 EXE, 0x08 BAT, each plus 0x20 when the extension was
// appended, or -1 when nothing qualifies.
int probe_extensions(char* path, const char* extension, int length, int file_only);

// The executable extension of `word` (text after the last dot that no
// backslash follows), or none.
const char* command_extension(const char* word);
