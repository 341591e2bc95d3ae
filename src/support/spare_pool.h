// Emptied containers (strings, vectors) kept with their capacity, so that
// work repeated for every command does not allocate anew. At most eight are
// kept, and of those given back only what the pool's rule finds worth it.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

template <typename T>
class spare_pool {
public:
    using keep_rule = bool (*)(const T& emptied);

    constexpr explicit spare_pool(keep_rule worth_keeping = nullptr) : worth_keeping_(worth_keeping) {}
    spare_pool(const spare_pool&) = delete;
    spare_pool& operator=(const spare_pool&) = delete;

    T take() {
        if (spares_.empty()) return T();
        T item = std::move(spares_.back());
        spares_.pop_back();
        return item;
    }

    void give_back(T&& item) {
        item.clear();
        if (spares_.size() >= MAX_SPARES) return;
        if (worth_keeping_ != nullptr && !worth_keeping_(item)) return;
        spares_.push_back(std::move(item));
    }

    // One container taken for a scope and given back at its end.
    class loan {
    public:
        explicit loan(spare_pool& pool) : item(pool.take()), pool_(pool) {}
        ~loan() { pool_.give_back(std::move(item)); }
        loan(const loan&) = delete;
        loan& operator=(const loan&) = delete;

        T item;

    private:
        spare_pool& pool_;
    };

private:
    static constexpr std::size_t MAX_SPARES = 8;
    std::vector<T> spares_;
    keep_rule worth_keeping_;
};
