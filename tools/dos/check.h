// The test programs' checks: one line each, "ok" or "FAIL" and what was
// checked; the number of failed checks becomes the program's status.
#pragma once

#include "platform/dos/dosint.h"

inline int check_failures;

inline void check(bool ok, const char* what) {
    rt_put(1, ok ? "ok   " : "FAIL ");
    rt_put(1, what);
    rt_put(1, "\r\n");
    if (!ok) ++check_failures;
}
