// Tests that run commands through the library need the calls that start-up
// installs between the layers (the error policy, the exit path, the builtin
// table, ...). Including this header installs them once before any test.
#pragma once

#include <gtest/gtest.h>

#include "shell/exit.h"

namespace harness {

class connected_shell : public testing::Environment {
public:
    void SetUp() override { connect_layers(); }
};

inline const testing::Environment* const connected_shell_environment =
    testing::AddGlobalTestEnvironment(new connected_shell);

}  // namespace harness
