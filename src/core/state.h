// The shell's shared state, grouped by the part of the shell that owns it.
// The DOS shell keeps these as 16-bit globals; the types here keep that width
// wherever it can be observed. Each record's reset() puts it back as it is at
// load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "support/string_vector.h"

struct dos_stream;

// Statuses that carry a meaning of their own.
constexpr std::int16_t STATUS_SYNTAX_ERROR = 2;      // a line that did not parse
constexpr std::int16_t STATUS_CANNOT_EXECUTE = 126;  // found, but could not be run
constexpr std::int16_t STATUS_NOT_FOUND = 127;       // no such command
constexpr std::int16_t STATUS_INTERRUPTED = 130;     // Ctrl-C: 128 plus the interrupt signal

// The read-execute loop, error reporting and start-up.
struct shell_state {
    std::int16_t input_fd = -1;      // descriptor command lines come from
    std::int16_t prompting = 0;      // prompts are written; messages carry no script name
    std::int16_t exit_status = 0;    // $?
    std::int16_t errexit_latch = 0;  // copy of errexit taken after each tree
    std::int16_t pending_exit = 0;
    std::int16_t safe_point = 0;       // 1 while a trap action may run at once; -1 in handlers
    std::int16_t last_error_code = 0;  // ERR_* of the last report
    std::string name;                  // argv[0] exactly
    std::int16_t console_fd = -1;      // private descriptor on CON, or -1
    dos_stream* console_stream = nullptr;
    std::int16_t process_number = 0;  // $$

    void reset() { *this = shell_state{}; }
};
extern shell_state shell;

// The executor's counters: how deep it is and what break, continue and
// return still have to leave.
struct execution_state {
    std::int16_t loop_depth = 0;
    std::int16_t break_count = 0;
    std::int16_t continue_count = 0;
    std::int16_t function_depth = 0;
    std::int16_t return_depth = 0;
    std::int16_t subshell_depth = 0;
    std::int16_t special_command = 0;  // the running command is a builtin, function or drive change

    void reset() { *this = execution_state{}; }
};
extern execution_state execution;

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
