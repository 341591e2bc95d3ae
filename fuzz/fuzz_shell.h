// What every fuzz target shares: the shell's layers connected once, a drive
// of its own in a fresh host directory, and a clean slate after each input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Connects the layers, mounts C: on a new temporary directory and makes it
// current. Errors do not end the shell (it counts as interactive). Safe to
// call more than once.
void fuzz_shell_start();

// After an input: the shell's whole state reset, descriptors the input left
// open closed, standard descriptors put back and the drive emptied.
void fuzz_shell_reset();

// The input as text, cut at `limit` bytes.
std::string fuzz_text(const std::uint8_t* data, std::size_t size, std::size_t limit);
