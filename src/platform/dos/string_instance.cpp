// The one instantiation of std::string's members (see string_extern.h).
#include <string>

template class std::__cxx11::basic_string<char>;
