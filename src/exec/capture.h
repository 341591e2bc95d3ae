// Temporary-file captures: standard output collected in a file and then read
// back. They stand in for pipes (DOS runs one program at a time), and serve
// command substitution and here-documents.
#pragma once

#include <cstdint>
#include <memory>

struct capture_record {
    std::int16_t file = -1;            // the temporary file's own handle, -1 once handed on
    std::int16_t target = -1;          // descriptor the reading side goes on, -1 none
    std::int16_t key = -1;             // how the operations below find the record
    std::int16_t saved = -1;           // saved copy of the descriptor replaced
    std::int16_t replaced = 1;         // which descriptor `saved` belongs on
    std::int16_t status = 0;           // handed in at the switch, back at the end
    std::unique_ptr<capture_record> next;
};

// Newest first; nested captures coexist and are found by key.
extern std::unique_ptr<capture_record> capture_list;

// Standard output goes into a new temporary file. `out` (may be null)
// receives 0. Returns the key (the saved copy of standard output), or -1.
int capture_begin(std::int16_t* out, int target, int no_target);
// Standard output comes back; the file is opened for reading, on `target`
// when the capture has one. Returns the new key, or -1 (record released).
int capture_switch(int key, int status);
// Puts back what the capture replaced and closes the file, which goes with
// its last handle. Returns the status given at the switch, or -1 when no
// record has that key.
int capture_end(int key);
// Ends every capture; on the way out of the shell.
void capture_end_all();

// One stage of a pipeline, as the executor drives it: the element's output
// goes into a file, then the rest of the chain reads it on standard input.
int pipe_stage_begin();
int pipe_stage_switch(int key, int status);
void pipe_stage_end(int key);
