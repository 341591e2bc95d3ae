#include "vars/var_vector.h"

#include <cstring>

#include "support/memory.h"
#include "support/strings.h"

namespace {

// ASCII upper case as a table: one load per byte in the hash and the compare.
struct upper_table {
    unsigned char of[256] = {};
    constexpr upper_table() {
        for (unsigned c = 0; c < 256; ++c)
            of[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
};

constexpr upper_table upper;

// Long names are compared eight bytes at a time while both sides are ASCII:
// such a word holds no part of a double-byte character, and its letters fold
// to upper case at once.
constexpr std::uint64_t ONES = 0x0101010101010101ull;
constexpr std::uint64_t HIGHS = 0x8080808080808080ull;

inline std::uint64_t load8(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Upper case of eight bytes below 0x80: 0x20 off each of a-z.
inline std::uint64_t upper8(std::uint64_t x) {
    const std::uint64_t lower = (x + 0x1F * ONES) & ~(x + 0x05 * ONES) & HIGHS;
    return x - (lower >> 2);
}

// The rule for names: ASCII letters match in either case, the trail byte of
// a double-byte character matches only itself.
inline bool same_name(const std::string& entry, const char* name, int length, char terminator) {
    std::size_t n = static_cast<std::size_t>(length);
    if (terminator == '\0') {
        if (entry.size() != n) return false;
    } else if (entry.size() <= n || entry[n] != terminator) {
        return false;
    }
    const char* e = entry.data();
    std::size_t i = 0;
    // From the first word with a high byte on, byte by byte: no pair can
    // reach back into the ASCII words before it.
    for (; i + 8 <= n; i += 8) {
        const std::uint64_t a = load8(e + i);
        const std::uint64_t b = load8(name + i);
        if ((a | b) & HIGHS) break;
        if (a != b && upper8(a) != upper8(b)) return false;
    }
    for (; i < n; ++i) {
        unsigned char a = static_cast<unsigned char>(e[i]);
        unsigned char b = static_cast<unsigned char>(name[i]);
        if (a != b) {
            // Bytes that differ can still be one letter in two cases; a lead
            // byte is no letter, so no pair starts here.
            if (upper.of[a] != upper.of[b]) return false;
            continue;
        }
        if (a >= 0x81 && is_sjis_lead(a) && is_sjis_trail(static_cast<unsigned char>(e[i + 1]))) {
            if (++i >= n) break;
            if (e[i] != name[i]) return false;
        }
    }
    return true;
}

// Vectors this short are scanned; the index pays only for longer ones.
constexpr std::size_t INDEX_THRESHOLD = 8;

// Bytes at each end of a long name that go into its hash; the length stands
// for the middle, which only the compare looks at.
constexpr int HASHED_END = 8;

// FNV-1a over the upper-cased bytes, of a long name only of its two ends and
// its length. With a terminator given, false when the name holds it (such a
// name can only be matched by a scan).
inline bool hash_bytes(const char* p, int n, int terminator, std::uint32_t& h) {
    for (int i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (terminator >= 0 && c == static_cast<unsigned char>(terminator)) return false;
        h = (h ^ upper.of[c]) * 16777619u;
    }
    return true;
}

bool hash_long_name(const char* name, int length, int terminator, std::uint32_t& hash) {
    std::uint32_t h = 2166136261u;
    const int middle = length - 2 * HASHED_END;
    if (!hash_bytes(name, HASHED_END, terminator, h)) return false;
    if (terminator >= 0 &&
        std::memchr(name + HASHED_END, terminator, static_cast<std::size_t>(middle)) != nullptr)
        return false;
    if (!hash_bytes(name + HASHED_END + middle, HASHED_END, terminator, h)) return false;
    hash = (h ^ static_cast<std::uint32_t>(length)) * 16777619u;
    return true;
}

inline bool hash_upper(const char* name, int length, int terminator, std::uint32_t& hash) {
    if (length > 2 * HASHED_END) return hash_long_name(name, length, terminator, hash);
    std::uint32_t h = 2166136261u;
    if (!hash_bytes(name, length, terminator, h)) return false;
    hash = h;
    return true;
}

std::uint32_t name_hash(const char* name, int length) {
    std::uint32_t h = 0;
    hash_upper(name, length, -1, h);
    return h;
}

std::uint16_t tag_of(std::uint32_t hash) { return static_cast<std::uint16_t>(hash >> 16); }

// Length of the key of an entry: up to the vector's terminator; -1 when an
// entry table's string has no `=` and so can never be found.
int key_length(const std::string& entry, char terminator) {
    if (terminator == '\0') return static_cast<int>(entry.size());
    const void* at = std::memchr(entry.data(), terminator, entry.size());
    if (at == nullptr) return -1;
    return static_cast<int>(static_cast<const char*>(at) - entry.data());
}

void insert_slot(const var_vector& v, int position, std::uint32_t hash) {
    name_index& index = v.index;
    std::size_t mask = index.slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        if (index.slots[i].position < 0) {
            index.slots[i] = {static_cast<std::int16_t>(position), tag_of(hash)};
            return;
        }
    }
}

int probe(const var_vector& v, const char* name, int length, std::uint32_t hash) {
    const name_index& index = v.index;
    std::size_t mask = index.slots.size() - 1;
    std::uint16_t tag = tag_of(hash);
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const name_index::slot& s = index.slots[i];
        if (s.position < 0) return -1;
        if (s.tag == tag && same_name(v[s.position], name, length, v.key_terminator)) return s.position;
    }
}

void rebuild(const var_vector& v) {
    // Positions are 16-bit, as the count of variables is.
    checked_count(v.size());
    name_index& index = v.index;
    std::size_t capacity = 16;
    while (capacity < v.size() * 2 + 2) capacity *= 2;
    index.slots.assign(capacity, {-1, 0});
    for (std::size_t i = 0; i < v.size(); ++i) {
        int n = key_length(v[i], v.key_terminator);
        if (n < 0) continue;
        std::uint32_t h = name_hash(v[i].data(), n);
        // The first of several equal names is the one every lookup finds.
        if (probe(v, v[i].data(), n, h) < 0) insert_slot(v, static_cast<int>(i), h);
    }
    index.synced_size = v.size();
    index.synced_data = v.data();
    index.valid = true;
}

bool index_current(const var_vector& v) {
    return v.index.valid && v.index.synced_size == v.size() && v.index.synced_data == v.data();
}

int scan(const string_vector& v, const char* name, int length, char terminator) {
    for (std::size_t i = 0; i < v.size(); ++i)
        if (same_name(v[i], name, length, terminator)) return static_cast<int>(i);
    return -1;
}

}  // namespace

int find_entry(const string_vector& v, const char* name, int length, char terminator) {
    if (length < 0) length = static_cast<int>(std::strlen(name));
    return scan(v, name, length, terminator);
}

int find_entry(const var_vector& v, const char* name, int length, char terminator) {
    if (length < 0) length = static_cast<int>(std::strlen(name));
    if (v.size() < INDEX_THRESHOLD || terminator != v.key_terminator)
        return scan(v, name, length, terminator);
    // The hash and the test for a terminator inside the name in one pass.
    std::uint32_t h = 0;
    if (!hash_upper(name, length, static_cast<unsigned char>(terminator), h))
        return scan(v, name, length, terminator);
    if (!index_current(v)) rebuild(v);
    return probe(v, name, length, h);
}

void index_stored(const var_vector& v, int position) {
    name_index& index = v.index;
    if (!index.valid) return;
    if (static_cast<std::size_t>(position) + 1 == v.size() && index.synced_size + 1 == v.size()) {
        // An appended name: a fresh slot, unless the table has to grow first.
        index.synced_size = v.size();
        index.synced_data = v.data();
        if (v.size() * 2 + 2 > index.slots.size()) {
            rebuild(v);
            return;
        }
        int n = key_length(v[position], v.key_terminator);
        if (n >= 0) insert_slot(v, position, name_hash(v[position].data(), n));
        return;
    }
    // A replaced entry keeps its name and its slot.
    if (!index_current(v)) index.valid = false;
}

void var_vector::adopt_index(const var_vector& other) {
    if (key_terminator != other.key_terminator || !index_current(other)) {
        drop_index();
        return;
    }
    index.slots = other.index.slots;
    index.synced_size = size();
    index.synced_data = data();
    index.valid = true;
}
