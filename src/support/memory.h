// Running out of memory prints "malloc(): memory allocation error" and ends
// the shell with status 2. `operator new` reaches that end through the
// new-handler that start-up installs, so std::string and std::vector are
// covered everywhere.
#pragma once

[[noreturn]] void alloc_failure(const char* operation);
void install_alloc_failure_handler();
