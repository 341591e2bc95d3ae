// Field splitting at unquoted IFS characters.
#include <gtest/gtest.h>

#include "expand/split.h"

namespace {

struct split_case {
    const char* ifs;
    string_vector words;
    string_vector fields;
};

TEST(SplitFields, Table) {
    const split_case cases[] = {
        {" \t\n", {"a b"}, {"a", "b"}},
        {" \t\n", {"  a  b  "}, {"a", "b"}},
        {" \t\n", {"a\n\n\nb\n"}, {"a", "b"}},
        {":", {"a::b"}, {"a", "b"}},           // runs count as one separator
        {":", {":a:"}, {"a"}},                 // no empty field at either end
        {":", {"a:b", "c"}, {"a", "b", "c"}},  // literal text splits too
        {" :", {"a : b"}, {"a", "b"}},         // all IFS characters alike
        {" \t\n", {"'a b'"}, {"'a b'"}},       // quoted: no split point
        {" \t\n", {"\"a b\" c"}, {"\"a b\"", "c"}},
        {" \t\n", {"a% b"}, {"a% b"}},       // escaped blank
        {" \t\n", {"''"}, {"''"}},           // a quoted empty word stays
        {" \t\n", {"", "x", "   "}, {"x"}},  // empty words go
        {"", {"a b", ""}, {"a b"}},          // empty IFS: no splitting
        {"x", {"\x83xa"}, {"\x83xa"}},       // a trail byte is not IFS
    };
    for (const split_case& c : cases) {
        string_vector words = c.words;
        const std::int16_t count = split_fields(static_cast<std::int16_t>(words.size()), words, c.ifs);
        EXPECT_EQ(count, static_cast<std::int16_t>(c.fields.size())) << c.words[0];
        words.resize(static_cast<std::size_t>(count));
        EXPECT_EQ(words, c.fields) << c.words[0];
    }
}

TEST(SplitFields, WordsPastTheCountAreLeftAlone) {
    string_vector words = {"a b", "c d", "spare"};
    EXPECT_EQ(split_fields(2, words, " "), 4);
    EXPECT_EQ(words, (string_vector{"a", "b", "c", "d", "spare"}));
}

TEST(SplitFields, IfsDefaultsWhenUnset) {
    // No variable table is connected here, so IFS reads as unset.
    EXPECT_STREQ(ifs_value(), " \t\n");
}

}  // namespace
