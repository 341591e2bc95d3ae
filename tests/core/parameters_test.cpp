// The positional parameters: shift moves where $1 starts, whatever the
// count, and the list reads the same however it got there.
#include <gtest/gtest.h>

#include <string>

#include "core/state.h"

namespace {

parameter_list numbered(int count) {
    string_vector words{"$0"};
    for (int i = 1; i <= count; ++i) words.push_back("w" + std::to_string(i));
    return parameter_list(std::move(words));
}

TEST(Parameters, ShiftThroughAThousand) {
    parameter_list list = numbered(1000);
    for (int shifted = 1; shifted <= 1000; ++shifted) {
        ASSERT_EQ(list.shift(1), 1u);
        ASSERT_EQ(list.size(), static_cast<std::size_t>(1001 - shifted));
        EXPECT_EQ(list[0], "$0");
        if (shifted < 1000) {
            ASSERT_EQ(list[1], "w" + std::to_string(shifted + 1)) << shifted;
        }
    }
    EXPECT_EQ(list.shift(1), 0u);  // nothing left: the caller reports it
    EXPECT_EQ(list.size(), 1u);
}

TEST(Parameters, ShiftManyAtOnceAndRelease) {
    parameter_list list = numbered(40);
    EXPECT_EQ(list.shift(30), 30u);
    EXPECT_EQ(list.shift(3), 3u);
    EXPECT_EQ(list[1], "w34");
    EXPECT_EQ(std::string(*list.parameters_begin()), "w34");
    EXPECT_EQ(list.parameters_end() - list.parameters_begin(), 7);
    EXPECT_EQ(list.shift(9), 7u);  // as many as there are
    list = numbered(5);
    list.shift(2);
    const string_vector words = list.release();
    EXPECT_EQ(words, (string_vector{"$0", "w3", "w4", "w5"}));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.parameters_begin(), list.parameters_end());
}

}  // namespace
