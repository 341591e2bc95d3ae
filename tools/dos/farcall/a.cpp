// FARCALL.EXE: calls, pointers and virtual calls between code segments.
// Prints one line per check, "ok" or "FAIL", and ends with the number of
// failed checks as its status.
#include <cstdint>

#include "../check.h"
#include "farcall.h"
#include "platform/dos/dosint.h"

namespace {

std::int32_t a_double(std::int32_t v) { return 2 * v; }

}  // namespace

// Closes the cycle ping, pong, pong_back. Only ping and this function take one off the depth and
// add one to the result, so ping(2) is 1 + 1 + ping(0) = 2.
std::int32_t pong_back(std::int32_t depth) { return depth <= 0 ? 0 : 1 + ping(depth - 1); }

int main(int, char**, char**) {
    std::uint32_t segments = 0;
    for (std::uint16_t i = 1; i < rt_seg_count; ++i) segments += rt_seg_para[i] != rt_seg_para[0];
    check(rt_seg_count >= 3 && segments == rt_seg_count - 1u, "three or more code segments");
    check(ping(300) == 300, "mutual recursion 300 deep across segments");
    pair_result r = combine(6, 7);
    check(r.sum == 13 && r.product == 42 && r.count == 2, "a struct returned by value");
    check(b_step() == c_triple, "a function's address is the same in every segment");
    check(b_step()(5) == 15, "a call through a pointer into another segment");
    check(b_apply(a_double, 21) == 42, "a pointer passed to another segment and called there");
    step_function table[] = {a_double, c_triple, b_step()};
    std::int32_t total = 0;
    for (step_function f : table) total += f(1);
    check(total == 8, "a table of functions of three segments");
    check(c_constructed == 1234, "a static constructor in another segment");
    check(b_square().area() == 9 && c_rectangle().area() == 12, "virtual calls across segments");
    return check_failures;
}
