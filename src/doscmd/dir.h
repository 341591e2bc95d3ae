// dir's settings and the pieces of its listing that the tests reach.
#pragma once

#include <cstdint>
#include <string>

#include "support/string_vector.h"

enum : std::uint8_t { DIR_LONG = 0, DIR_WIDE = 1, DIR_BARE = 2 };

enum : std::uint8_t {
    DIR_LOWER = 0x01,
    DIR_PAUSE = 0x02,
    DIR_SUBDIRS = 0x04,
    DIR_ABORTED = 0x08,
};

struct dir_settings {
    std::uint8_t display_mode = DIR_LONG;
    std::uint8_t flags = 0;
    char attributes[16] = "-H-S";  // letters of "DRHSA", each may have a '-' before it
    char sort_keys[14] = "";       // letters of "NSEDGA", likewise
    std::int16_t page_lines = 0;
    char path[260] = "";
};
extern dir_settings dir_state;

enum : std::uint8_t { DIR_NO_MATCH = 0x01, DIR_FILTERED = 0x02 };

struct dir_entry {
    std::string name;
    std::uint16_t mode = 0;
    std::int32_t size = 0;
    std::int32_t modification_time = 0;
    std::int32_t access_time = 0;
    std::uint8_t excluded = 0;
};

void reset_dir_settings();
int dir_parse_switches(int word_count, const string_vector& words);
// Letters from `allowed` and single '-'s into `set` (capacity bytes); 0, or
// -1 after reporting "Invalid switch".
int parse_letter_set(const char* text, const char* allowed, char* set, int capacity);
bool passes_attribute_filter(const char* filter, std::uint16_t mode);
int compare_dir_entries(dir_entry* a, dir_entry* b);
