/*
 * Holds the shell's shared records, and keeps shift cheap by counting emptied slots after $0
 * instead of moving the words each time.
 */
#include "core/state.h"

shell_state shell;
execution_state execution;
parameter_list positional_params;

std::size_t parameter_list::shift(std::size_t n) {
    const std::size_t present = size() > 0 ? size() - 1 : 0;
    const std::size_t removed = n < present ? n : present;
    for (std::size_t k = 1; k <= removed; ++k) std::string().swap(words_[skipped_ + k]);
    skipped_ += removed;
    // The empty slots go once they outnumber the words left.
    if (skipped_ > 16 && skipped_ > words_.size() / 2) {
        // With $0 and 40 parameters, shift 21 passes half of the 41 slots, so 21 are erased.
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
