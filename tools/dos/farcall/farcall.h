// The far-call test program: linked with a tiny segment limit, its units
// land in code segments of their own, so the calls between them are far
// calls.
#pragma once

#include <cstdint>

struct pair_result {
    std::int32_t sum;
    std::int32_t product;
    std::int32_t count;
};

struct shape {
    virtual ~shape() = default;
    virtual std::int32_t area() const = 0;
};

// Unit b.
std::int32_t ping(std::int32_t depth);
pair_result combine(std::int32_t a, std::int32_t b);
using step_function = std::int32_t (*)(std::int32_t);
step_function b_step();
const shape& b_square();
std::int32_t b_apply(step_function f, std::int32_t value);

// Unit c.
std::int32_t pong(std::int32_t depth);
std::int32_t c_triple(std::int32_t v);
extern std::int32_t c_constructed;
const shape& c_rectangle();
