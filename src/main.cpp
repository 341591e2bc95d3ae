/*
 * Hands arguments and environment to shell_entry, whose result becomes the exit status.
 */
#include "shell/startup.h"

int main(int argc, char** argv, char** envp) { return shell_entry(argc, argv, envp); }
