// Program start-up: from the command line and environment to a running shell.
#pragma once

// Called by main(): the new-handler, argv[0] in DOS form, the drive table,
// then shell_main and exit_shell.
int shell_entry(int argc, char** argv, char** envp);

// 1 when start-up fails, otherwise exit_status after the read-execute loop.
int shell_main(int argc, char** argv, char** envp);
// 0, or -1 after a message. With -c it does not return.
int start_shell(int argc, char** argv);
// 0, 1 after a failed open, or the error count of source_script.
int read_profile(const char* name, int report_lines);
