// Temporary-file captures: standard output collected in a file and then read
// back. They stand in for pipes (DOS runs one program at a time), and serve
// command substitution and here-documents.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct capture_record {
    std::int16_t file = -1;     // the temporary file's own handle, -1 once handed on
    std::int16_t target = -1;   // descriptor the reading side goes on, -1 none
    std::int16_t key = -1;      // how the operations below find the record
    std::int16_t saved = -1;    // saved copy of the descriptor replaced
    std::int16_t replaced = 1;  // which descriptor `saved` belongs on
    std::int16_t status = 0;    // handed in at the switch, back at the end
    bool writing = true;        // standard output still goes into the file
    // A capture begun while this one was writing holds no handle for it: its
    // text so far waits here, and the newer capture puts it back into a
    // file when standard output comes back (`resumes`).
    bool suspended = false;
    bool resumes = false;
    std::string held;
    std::unique_ptr<capture_record> next;
};

// Newest first; nested captures coexist and are found by key.
extern std::unique_ptr<capture_record> capture_list;

// Standard output goes into a new temporary file. `out` (may be null)
// receives 0. Returns the key (the saved copy of standard output, or the
// file's handle when the capture that was writing is suspended), or -1.
// Nested captures so hold one file at a time, however deep they go.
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

// A capture that ends however its scope is left. `key()` is -1 when it
// could not begin, or once it has failed or ended.
class capture_scope {
public:
    capture_scope(int target, int no_target) : key_(capture_begin(nullptr, target, no_target)) {}
    ~capture_scope() {
        if (key_ >= 0) capture_end(key_);
    }
    capture_scope(const capture_scope&) = delete;
    capture_scope& operator=(const capture_scope&) = delete;

    int key() const { return key_; }
    // See capture_switch; the reading handle, or -1.
    int switch_to_reading(int status) {
        return key_ = static_cast<std::int16_t>(capture_switch(key_, status));
    }
    // See capture_end.
    int end() {
        const int status = capture_end(key_);
        key_ = -1;
        return status;
    }

private:
    std::int16_t key_;
};

// One stage of a pipeline, as the executor drives it: the element's output
// goes into a file, then the rest of the chain reads it on standard input.
// `previous` is the key of the stage before in the same pipeline (-1 for
// the first): the element has read its file, which goes at the switch, so
// that a pipeline of any length holds two stage files at a time. The
// previous stage's key then finds nothing, and its end does nothing.
int pipe_stage_begin();
int pipe_stage_switch(int key, int status, int previous);
void pipe_stage_end(int key);

// A stage's capture, begun when `wanted` and ended however the stage is
// left. `key()` is -1 when none is held (not wanted, not begun, or given up
// by a failed switch).
class pipe_stage {
public:
    explicit pipe_stage(bool wanted) : key_(static_cast<std::int16_t>(wanted ? pipe_stage_begin() : -1)) {}
    ~pipe_stage() {
        if (key_ >= 0) pipe_stage_end(key_);
    }
    pipe_stage(const pipe_stage&) = delete;
    pipe_stage& operator=(const pipe_stage&) = delete;

    int key() const { return key_; }
    // See pipe_stage_switch; false when the capture is gone.
    bool switch_to_reading(int status, int previous) {
        key_ = static_cast<std::int16_t>(pipe_stage_switch(key_, status, previous));
        return key_ >= 0;
    }

private:
    std::int16_t key_;
};
