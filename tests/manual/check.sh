#!/bin/sh
# The manual page formats without a single warning.
page=${1:-docs/dossh.1}
warnings=$(groff -z -ww -man "$page" 2>&1) || { echo "$warnings"; exit 1; }
if [ -n "$warnings" ]; then
    echo "$warnings"
    exit 1
fi
if command -v man >/dev/null 2>&1; then
    warnings=$(man --warnings -l "$page" 2>&1 >/dev/null) || { echo "$warnings"; exit 1; }
    if [ -n "$warnings" ]; then
        echo "$warnings"
        exit 1
    fi
fi
echo "manual page: no warnings"
