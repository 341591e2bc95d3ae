// When a trapped signal's action may run: at once from an interrupted read
// while the shell waits for input or expands words, never from inside a
// handler or while a command substitution collects its text. Each setting is
// a guard, so that every way out of the scope puts the previous one back.
#pragma once

#include <cstdint>

#include "core/state.h"

// A moment at which an action may run at once, unless an enclosing scope
// holds actions off.
class safe_point_open {
public:
    safe_point_open() {
        if (shell.safe_point >= 0) shell.safe_point = 1;
    }
    ~safe_point_open() {
        if (shell.safe_point >= 0) shell.safe_point = 0;
    }
    safe_point_open(const safe_point_open&) = delete;
    safe_point_open& operator=(const safe_point_open&) = delete;
};

// Actions wait until the scope ends.
class safe_point_closed {
public:
    safe_point_closed() { shell.safe_point = -1; }
    ~safe_point_closed() { shell.safe_point = saved_; }
    safe_point_closed(const safe_point_closed&) = delete;
    safe_point_closed& operator=(const safe_point_closed&) = delete;

private:
    std::int16_t saved_ = shell.safe_point;
};
