// The vectors that hold variables and name lists, with a name index kept
// beside them so that a lookup does not compare every entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/string_vector.h"

// Where the first entry of each name sits. The index is advisory: every hit
// is checked against the entry itself, and it is rebuilt whenever the vector
// was replaced, grew or shrank behind its back.
struct name_index {
    struct slot {
        std::int16_t position;  // -1: empty
        std::uint16_t tag;      // bits of the name's hash, to skip most compares
    };
    std::vector<slot> slots;  // a power of two in size, at most half full
    std::size_t synced_size = 0;
    const std::string* synced_data = nullptr;
    bool valid = false;
};

// A string_vector whose entries are NAME=value (key terminator `=`) or bare
// names (key terminator NUL). It is a string_vector in every way that reads;
// the operations that reorder or replace entries drop the index first, so
// saving and restoring a table wholesale stays safe.
struct var_vector : string_vector {
    explicit var_vector(char key_terminator) : key_terminator(key_terminator) {}
    // A copy or a move carries the index along: it describes the same
    // entries in the same order.
    var_vector(const var_vector& other) : string_vector(other), key_terminator(other.key_terminator) {
        adopt_index(other);
    }
    var_vector(var_vector&& other) noexcept
        : string_vector(std::move(other)),
          key_terminator(other.key_terminator),
          index(std::move(other.index)) {
        renew();
        other.drop_index();
    }

    var_vector& operator=(const var_vector& other) {
        if (this != &other) {
            string_vector::operator=(other);
            adopt_index(other);
            renew();
        }
        return *this;
    }
    var_vector& operator=(var_vector&& other) noexcept {
        if (this != &other) {
            string_vector::operator=(std::move(other));
            take_index(other);
        }
        return *this;
    }
    var_vector& operator=(const string_vector& other) { return replace(other); }
    var_vector& operator=(string_vector&& other) { return replace(std::move(other)); }

    template <class... A>
    auto insert(A&&... a) {
        drop_index();
        return string_vector::insert(std::forward<A>(a)...);
    }
    template <class... A>
    auto emplace(A&&... a) {
        drop_index();
        return string_vector::emplace(std::forward<A>(a)...);
    }
    template <class... A>
    auto erase(A&&... a) {
        drop_index();
        return string_vector::erase(std::forward<A>(a)...);
    }
    template <class... A>
    void push_back(A&&... a) {
        drop_index();
        string_vector::push_back(std::forward<A>(a)...);
    }
    template <class... A>
    void emplace_back(A&&... a) {
        drop_index();
        string_vector::emplace_back(std::forward<A>(a)...);
    }
    template <class... A>
    void assign(A&&... a) {
        drop_index();
        string_vector::assign(std::forward<A>(a)...);
    }
    template <class... A>
    void resize(A&&... a) {
        drop_index();
        string_vector::resize(std::forward<A>(a)...);
    }
    void pop_back() {
        drop_index();
        string_vector::pop_back();
    }
    void clear() {
        drop_index();
        string_vector::clear();
    }
    void swap(string_vector& other) {
        drop_index();
        string_vector::swap(other);
    }
    void swap(var_vector& other) {
        string_vector::swap(other);
        std::swap(index, other.index);
        renew();
        other.renew();
        if (key_terminator != other.key_terminator) {
            drop_index();
            other.drop_index();
        }
    }

    void drop_index() {
        index.valid = false;
        renew();
    }

    // Changes whenever entries may have moved (anything but storing into an
    // existing entry or appending one): a position found earlier, and every
    // name before it, still hold while the epoch and the size are the same.
    std::uint32_t epoch() const { return epoch_; }

    char key_terminator;
    mutable name_index index;

private:
    static inline std::uint32_t epochs_issued = 0;
    std::uint32_t epoch_ = ++epochs_issued;
    void renew() { epoch_ = ++epochs_issued; }

    void adopt_index(const var_vector& other);
    void take_index(var_vector& other) {
        index = std::move(other.index);
        renew();
        other.drop_index();
        if (key_terminator != other.key_terminator) drop_index();
    }
    template <class V>
    var_vector& replace(V&& other) {
        drop_index();
        string_vector::operator=(std::forward<V>(other));
        return *this;
    }
};

// Index of the first entry whose first `length` bytes equal `name` (ASCII
// letter case ignored, the trail byte of a double-byte character compared
// exactly) and whose next byte is `terminator` (`=` for entry tables, NUL for
// name lists); -1 if none. A negative length means the whole NUL-terminated
// name.
int find_entry(const var_vector& v, const char* name, int length, char terminator);
int find_entry(const string_vector& v, const char* name, int length, char terminator);

// Keeps the index of `v` in step after entry `position` was stored (appended
// or replaced with the same name).
void index_stored(const var_vector& v, int position);
