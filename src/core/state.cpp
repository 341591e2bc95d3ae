#include "core/state.h"

std::int16_t input_fd = -1;
std::int16_t prompting = 0;
std::int16_t exit_status = 0;
std::int16_t errexit_latch = 0;
std::int16_t pending_exit = 0;
std::int16_t safe_point = 0;

std::int16_t syntax_error_code = 0;
std::int16_t last_error_code = 0;

std::int16_t loop_depth = 0;
std::int16_t break_count = 0;
std::int16_t continue_count = 0;
std::int16_t function_depth = 0;
std::int16_t return_depth = 0;
std::int16_t subshell_depth = 0;
std::int16_t special_command = 0;


std::string shell_name;
std::int16_t console_fd = -1;
dos_stream* console_stream = nullptr;
std::int16_t process_number = 0;

parameter_list positional_params;

std::size_t parameter_list::shift(std::size_t n) {
    const std::size_t present = size() > 0 ? size() - 1 : 0;
    const std::size_t removed = n < present ? n : present;
    for (std::size_t k = 1; k <= removed; ++k) std::string().swap(words_[skipped_ + k]);
    skipped_ += removed;
    // The empty slots go once they outnumber the words left.
    if (skipped_ > 16 && skipped_ > words_.size() / 2) {
        words_.erase(words_.begin() + 1, words_.begin() + 1 + static_cast<std::ptrdiff_t>(skipped_));
        skipped_ = 0;
    }
    return removed;
}

string_vector parameter_list::release() {
    if (skipped_ > 0) {
        words_.erase(words_.begin() + 1, words_.begin() + 1 + static_cast<std::ptrdiff_t>(skipped_));
        skipped_ = 0;
    }
    return std::move(words_);
}
