// The command hash: where each command word was found along PATH.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

struct command_call;

struct hash_entry {
    std::string name;  // as searched; lookups ignore letter case
    std::string path;  // the file found, with its extension
    std::int16_t hits = 0;
    std::int16_t cost = 0;  // 0: current directory, else the 1-based PATH element
    std::unique_ptr<hash_entry> next;
    std::uint8_t flags = 0;  // SEARCH_* bits of expand/search.h
};

constexpr int HASH_BUCKETS = 64;

struct hash_table {
    std::array<std::unique_ptr<hash_entry>, HASH_BUCKETS> buckets;
    ~hash_table();  // unlinks the chains one by one, never recursively
};

// None until the first search needs it.
extern std::unique_ptr<hash_table> command_hash;

int hash_bucket(const char* name);
hash_entry* hash_lookup(const char* name);
hash_entry* hash_enter(const char* name, const char* path, std::int16_t cost, int bucket);
// Unlinks and releases one entry of the current table.
void hash_remove(hash_entry* entry);
// Releases `table`; with none, the current table, which then becomes none.
void hash_discard(std::unique_ptr<hash_table>* table = nullptr);
std::unique_ptr<hash_table> hash_copy(const hash_table* table);
void hash_mark_relative_stale();
void hash_list();

std::int16_t builtin_hash(command_call& call);
