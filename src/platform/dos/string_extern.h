// Included first into every unit of the DOS build: one copy of std::string's
// member functions for the whole program instead of one per unit (libstdc++
// under C++20 does not declare the instantiation extern itself).
#pragma once

#include <string>

extern template class std::__cxx11::basic_string<char>;
