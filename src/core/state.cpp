#include "core/state.h"

shell_state shell;
execution_state execution;
string_vector positional_params;
