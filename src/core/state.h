// The shell's shared state. The DOS shell keeps these as 16-bit globals; the
// types here keep that width wherever it can be observed.
#pragma once

#include <cstdint>
#include <string>

#include "support/string_vector.h"

struct dos_stream;

// Read-execute loop and line input.
extern std::int16_t input_fd;        // descriptor command lines come from (-1 at load)
extern std::int16_t prompting;       // prompts are written; messages carry no script name
extern std::int16_t exit_status;     // $?
extern std::int16_t errexit_latch;   // copy of errexit taken after each tree
extern std::int16_t pending_exit;
extern std::int16_t safe_point;      // 1 while a trap action may run at once; -1 in handlers

// Parser and error reporting.
extern std::int16_t syntax_error_code;
extern std::int16_t last_error_code;

// Execution.
extern std::int16_t loop_depth;
extern std::int16_t break_count;
extern std::int16_t continue_count;
extern std::int16_t function_depth;
extern std::int16_t return_depth;
extern std::int16_t subshell_depth;
extern std::int16_t special_command;

// $0 and the positional parameters: element 0 is $0, element k is $k, and
// size() - 1 is $#. `shift` only moves where $1 starts, so it takes the same
// time however many parameters there are; the words shifted out are released
// at once and their slots reclaimed once they are the larger part.
class parameter_list {
public:
    parameter_list() = default;
    parameter_list(string_vector words) : words_(std::move(words)) {}
    parameter_list& operator=(string_vector words) {
        words_ = std::move(words);
        skipped_ = 0;
        return *this;
    }

    std::size_t size() const { return words_.size() - skipped_; }
    bool empty() const { return size() == 0; }
    std::string& operator[](std::size_t i) { return words_[i == 0 ? 0 : i + skipped_]; }
    const std::string& operator[](std::size_t i) const { return words_[i == 0 ? 0 : i + skipped_]; }
    // $1 onwards.
    string_vector::const_iterator parameters_begin() const {
        return words_.begin() + static_cast<std::ptrdiff_t>(words_.empty() ? 0 : 1 + skipped_);
    }
    string_vector::const_iterator parameters_end() const { return words_.end(); }

    void clear() {
        words_.clear();
        skipped_ = 0;
    }
    void push_back(std::string word) { words_.push_back(std::move(word)); }
    template <class Iterator>
    void assign(Iterator first, Iterator last) {
        words_.assign(first, last);
        skipped_ = 0;
    }
    // Removes $1 .. $n, as many as there are; returns how many went.
    std::size_t shift(std::size_t n);
    // The words as one vector, $0 first; the list is left empty.
    string_vector release();

private:
    string_vector words_;
    std::size_t skipped_ = 0;  // slots after $0 whose words were shifted out
};

// Replaced as a whole: a function call, a script or a profile swaps in its
// own list and puts the previous one back afterwards.
extern parameter_list positional_params;

// Start-up.
extern std::string shell_name;       // argv[0] exactly
extern std::int16_t console_fd;      // private descriptor on CON, or -1
extern dos_stream* console_stream;
extern std::int16_t process_number;  // $$
