/*
 * Keeps a chained hash table that maps command words to the files they were found as, and
 * implements the builtin that lists, resets or fills it. The table is created by the first
 * hash_enter, so the other functions accept that there is none. An entry belongs to its bucket's
 * chain, and the pointers handed out last only until it is removed or the table is discarded.
 * Searching itself is left to find_command.
 */
#include "exec/hash.h"

#include <utility>

#include "core/report.h"
#include "core/state.h"
#include "exec/call.h"
#include "exec/search.h"
#include "parser/tree.h"
#include "support/format.h"
#include "support/strings.h"

std::unique_ptr<hash_table> command_hash;

hash_table::~hash_table() {
    // The next link is moved out before the old head is deleted, so an entry dies with an empty
    // `next` and a long chain uses no stack.
    for (std::unique_ptr<hash_entry>& head : buckets) {
        while (head) head = std::move(head->next);
    }
}

int hash_bucket(const char* name) {
    // The bytes are taken as typed: a name in another letter case may land in
    // another bucket and is then simply searched and entered again.
    std::uint16_t h = 0;
    // The sum is cut to 16 bits at each step. For "ls": 108, then 108 * 12345 + 115 = 1333375, cut
    // to 22655, whose low six bits give bucket 63.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        h = static_cast<std::uint16_t>(h * 12345u + *p);
    // The mask works as a remainder only while HASH_BUCKETS is a power of two.
    return h & (HASH_BUCKETS - 1);
}

hash_entry* hash_lookup(const char* name) {
    if (!command_hash) return nullptr;
    for (hash_entry* e = command_hash->buckets[hash_bucket(name)].get(); e; e = e->next.get()) {
        if (compare_nocase(e->name.c_str(), name) == 0) return e;
    }
    return nullptr;
}

// `bucket` must be hash_bucket(name), or hash_lookup and hash_remove will look in another chain.
// Duplicates are not checked for: the new entry goes to the head and hides an older one of the
// same name.
hash_entry* hash_enter(const char* name, const char* path, std::int16_t cost, int bucket) {
    if (!command_hash) command_hash = std::make_unique<hash_table>();
    auto entry = std::make_unique<hash_entry>();
    entry->name = name;
    entry->path = path;
    entry->cost = cost;
    std::unique_ptr<hash_entry>& head = command_hash->buckets[bucket];
    entry->next = std::move(head);
    head = std::move(entry);
    return head.get();
}

void hash_remove(hash_entry* entry) {
    if (!command_hash || !entry) return;
    std::unique_ptr<hash_entry>* link = &command_hash->buckets[hash_bucket(entry->name.c_str())];
    while (*link && link->get() != entry) link = &(*link)->next;
    // Moving `next` into the link deletes `entry`, so the caller's pointer is dead afterwards. An
    // entry that is not on the chain is left alone.
    if (*link) *link = std::move(entry->next);
}

void hash_discard(std::unique_ptr<hash_table>* table) {
    if (table) table->reset();
    else command_hash.reset();
}

std::unique_ptr<hash_table> hash_copy(const hash_table* table) {
    if (!table) return nullptr;
    auto copy = std::make_unique<hash_table>();
    for (int b = 0; b < HASH_BUCKETS; ++b) {
        // Appending at the tail keeps the chain order, and with it which of two equal names is
        // found first.
        std::unique_ptr<hash_entry>* tail = &copy->buckets[b];
        for (const hash_entry* e = table->buckets[b].get(); e; e = e->next.get()) {
            auto c = std::make_unique<hash_entry>();
            c->name = e->name;
            c->path = e->path;
            c->hits = e->hits;
            c->cost = e->cost;
            c->flags = e->flags;
            *tail = std::move(c);
            tail = &(*tail)->next;
        }
    }
    return copy;
}

void hash_mark_relative_stale() {
    if (!command_hash) return;
    for (std::unique_ptr<hash_entry>& head : command_hash->buckets) {
        for (hash_entry* e = head.get(); e; e = e->next.get()) {
            // The entry stays in its chain and hash_lookup still returns it, so whoever uses it
            // must test the bit.
            if (e->flags & SEARCH_RELATIVE) e->flags |= SEARCH_STALE;
        }
    }
}

void hash_list() {
    shell_printf("hits    cost    command\n");
    if (!command_hash) return;
    for (std::unique_ptr<hash_entry>& head : command_hash->buckets) {
        for (const hash_entry* e = head.get(); e; e = e->next.get()) {
            char hits[8];
            int n = shell_snprintf(hits, sizeof hits - 1, "%d", e->hits);
            if (n < 0) n = 0;
            // At most six characters leave room for the marker and the terminator in eight bytes.
            // 12 hits on a relative entry give "12*" padded to seven columns.
            if (n > 6) n = 6;
            hits[n++] = (e->flags & SEARCH_RELATIVE) ? '*' : ' ';
            while (n < 7) hits[n++] = ' ';
            hits[n] = '\0';
            shell_printf("%s %-7d %k\n", hits, e->cost, e->path.c_str());
        }
    }
}

std::int16_t builtin_hash(command_call& call) {
    const string_vector& words = call.words;
    const int count = call.count;
    if (count <= 1) {
        hash_list();
        return 0;
    }
    // Recognized only as the first argument; words after it are ignored.
    if (words[1] == "-r") {
        find_command(nullptr, nullptr, nullptr);
        return 0;
    }
    for (int i = 1; i < count; ++i) {
        hash_entry* found = nullptr;
        std::uint16_t bits = find_command(&found, words[i].c_str(), nullptr);
        // The first word not found ends the loop, but the words before it have already been
        // handled.
        if (bits & SEARCH_NOT_FOUND) {
            report_error(words[0].c_str(), words[i].c_str(), ERR_NOT_FOUND, report_level::leaves_loops);
            return 1;
        }
        if ((bits & SEARCH_HASHED) && found) found->hits = 0;
    }
    return 0;
}
