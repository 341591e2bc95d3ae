// The DOS prompt: the PROMPT variable that AUTOEXEC.BAT sets, shown with its
// codes at an interactive shell whose PS1 nobody set.
#pragma once

#include <string>

// The text of a PROMPT value: $P the drive and directory, $N the drive,
// $G > $L < $Q = $B | $$ $, $D the date, $T the time, $V the version,
// $_ a new line, $E the escape character, $H takes back the character
// before it. Any other character after $ shows nothing, as on DOS.
std::string expand_dos_prompt(const char* codes);

// Start-up gave PS1 its default; any later set of PS1 takes the DOS prompt
// out of force.
void note_default_ps1();
void ps1_was_set();
// The PROMPT text in force, or null when PS1 is the prompt.
const char* dos_prompt_codes();
