// The conventions for a command-line program: --help (or DOS's /?) and
// --version.
#pragma once

// When `word` (the first argument) is --help, /? or --version, writes the usage
// or the version on standard output and returns 0; otherwise -1, and the
// word keeps its meaning as an option word.
int answer_help_or_version(const char* word);
