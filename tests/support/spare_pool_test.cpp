/*
 * Checks that a pool hands objects back empty but with their storage, using capacity and data
 * pointers to tell a reused object from a new one. Objects enter through give_back or at the end
 * of a loan's scope.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/spare_pool.h"

namespace {

using numbers = std::vector<int>;

TEST(SparePool, GivesBackEmptiedWithTheCapacity) {
    spare_pool<numbers> pool;
    EXPECT_EQ(pool.take().capacity(), 0u);  // an empty pool makes a new one
    numbers v(100, 7);
    const int* storage = v.data();
    pool.give_back(std::move(v));
    numbers again = pool.take();
    EXPECT_TRUE(again.empty());
    EXPECT_EQ(again.data(), storage);
    EXPECT_EQ(pool.take().capacity(), 0u);  // taken once only
}

TEST(SparePool, KeepsEightAtMostAndOnlyWhatTheRuleAccepts) {
    spare_pool<numbers> pool([](const numbers& v) { return v.capacity() <= 64; });
    pool.give_back(numbers(65));
    EXPECT_EQ(pool.take().capacity(), 0u);

    for (int i = 0; i < 9; ++i) pool.give_back(numbers(10));
    // A new vector has capacity 0, so the first one seen means that the pool has run out.
    int kept = 0;
    while (pool.take().capacity() != 0) ++kept;
    EXPECT_EQ(kept, 8);
}

TEST(SparePool, LoanReturnsAtTheEndOfItsScope) {
    spare_pool<std::string> pool;
    const char* storage = nullptr;
    {
        spare_pool<std::string>::loan text(pool);
        // The text must be too long for storage inside the string object, or the pointer would not
        // survive a move.
        text.item.assign(100, 'x');
        storage = text.item.data();
    }
    spare_pool<std::string>::loan again(pool);
    EXPECT_TRUE(again.item.empty());
    EXPECT_EQ(again.item.data(), storage);
}

}  // namespace
