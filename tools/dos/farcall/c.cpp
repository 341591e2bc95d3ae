/*
 * Passes the recursion on with its depth unchanged, and records that its static constructor ran.
 */
#include "farcall.h"

std::int32_t pong_back(std::int32_t depth);

std::int32_t pong(std::int32_t depth) { return pong_back(depth); }

std::int32_t c_triple(std::int32_t v) { return 3 * v; }

namespace {
struct setter {
    setter() { c_constructed = 1234; }
};
setter set_at_start;

struct rectangle : shape {
    std::int32_t width = 3, height = 4;
    std::int32_t area() const override { return width * height; }
};
const rectangle the_rectangle;
}  // namespace

// Zeroed before constructors run and given no initializer here, so the 1234 stored by setter
// stays.
std::int32_t c_constructed;

const shape& c_rectangle() { return the_rectangle; }
