// The option scanner of read and echo.
#include <gtest/gtest.h>

#include <string>

#include "builtins/builtins.h"
#include "vars/environment.h"

namespace {

// Runs the option scanner over word lists and checks the letter it returns and the index of the
// first operand. With the letters `-nN` an unknown leading letter makes its word an operand; with
// `N` an unknown letter is an error. Letter 0 means that no option was found, -1 that one was
// refused.
struct options_case {
    const char* letters;
    string_vector words;
    int letter;
    std::int16_t first;
};

TEST(BuiltinOptions, LenientAndStrictScans) {
    positional_params = {"dossh"};
    const options_case cases[] = {
        {"-nN", {"echo", "-n", "hi"}, 'n', 2},
        {"-nN", {"echo", "-n", "-N", "hi"}, 'N', 3},
        {"-nN", {"echo", "-nx", "hi"}, 'n', 2},  // x after n is dropped
        {"-nN", {"echo", "-x", "hi"}, 0, 1},     // x first: an operand
        {"-nN", {"echo", "-n", "-x", "-n"}, 'n', 2},
        {"-nN", {"echo", "--", "-n"}, 0, 2},
        {"-nN", {"echo", "-", "-n"}, 0, 1},
        {"-nN", {"echo", ""}, 0, 1},
        {"-nN", {"echo"}, 0, 1},
        {"N", {"read", "-N", "v"}, 'N', 2},
        {"N", {"read", "-NN", "--", "v"}, 'N', 3},
        {"N", {"read", "v", "-N"}, 0, 1},
        {"N", {"read", "-Nq", "v"}, -1, -1},
        {"N", {"read", "-n"}, -1, -1},
    };
    // For `read -NN -- v` the `--` is consumed as well, so the first operand is word 3.
    for (const options_case& c : cases) {
        std::int16_t first = -1;
        testing::internal::CaptureStderr();
        int letter = builtin_options(static_cast<std::int16_t>(c.words.size()), c.words, c.letters, &first);
        std::string err = testing::internal::GetCapturedStderr();
        std::string label = std::string(c.letters) + " " + (c.words.size() > 1 ? c.words[1] : "");
        EXPECT_EQ(letter, c.letter) << label;
        // A refused row is judged by its message alone; its index is not compared.
        if (c.letter >= 0) EXPECT_EQ(first, c.first) << label;
        else EXPECT_EQ(err, "dossh: read: " + c.words[1] + ": bad option(s)\r\n") << label;
    }
}

}  // namespace
