// Argument lists, the variable tables, name lists and file-name matches.
#pragma once

#include <string>
#include <vector>

using string_vector = std::vector<std::string>;
