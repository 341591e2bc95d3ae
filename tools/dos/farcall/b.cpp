/*
 * Supplies the first leg of the recursion, and hands out a function pointer and a shape reference
 * through which callers run code that lives in another unit.
 */
#include "farcall.h"

std::int32_t pong_back(std::int32_t depth);

std::int32_t ping(std::int32_t depth) { return depth <= 0 ? 0 : 1 + pong(depth - 1); }

pair_result combine(std::int32_t a, std::int32_t b) { return {a + b, a * b, 2}; }

step_function b_step() { return c_triple; }

std::int32_t b_apply(step_function f, std::int32_t value) { return f(value); }

namespace {
struct square : shape {
    std::int32_t side = 3;
    std::int32_t area() const override { return side * side; }
};
const square the_square;
}  // namespace

const shape& b_square() { return the_square; }
