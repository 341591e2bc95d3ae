#!/usr/bin/env python3
"""Keyed sessions of the interactive shell on the FreeDOS kernel.

SHELL= runs QEXIT.EXE A:\\DOSSH.EXE, so the shell reads the console as a
user's shell does, and QEMU ends when the shell does. QEMU's monitor types
the keys, written as for KEYS.EXE in DOSBox: ~ is Enter, ^ is Ctrl-C, ! is
Ctrl-Break, { and } the arrows Left and Right, ` Backspace, each @ waits a
second. C: is a FAT16 disk made from a host folder, current from the first
key on, and read back after the session. A screen session ends by typing
`A:\\SCREEN.COM C:\\S.BIN`, which leaves the text screen on C:, and compares
the rows above that line with what they should show.

The sessions are the same as DOSBox's (tools/dosbox/selftest.py).

usage: keyed.py BUILD_DIR   (exit 0 when every session gives what it should)
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import freedos  # noqa: E402

SHELL_LINE = "A:\\QEXIT.EXE A:\\DOSSH.EXE"
# The boot and the shell's start, before the first key.
SETTLE_SECONDS = 1.5


# KEYS.EXE's notation for the keys that are no characters.
SPECIAL_KEYS = {"~": "ret", "^": "ctrl-c", "!": "ctrl-pause", "{": "left", "}": "right", "`": "backspace"}


def monitor_keys(keys, delay=0.04):
    """Monitor commands for a key string in KEYS.EXE's notation."""
    commands = []
    pause = SETTLE_SECONDS
    for c in keys:
        if c == "@":
            pause += 1.0
            continue
        if c in SPECIAL_KEYS:
            command = (delay, "sendkey " + SPECIAL_KEYS[c])
        else:
            command = freedos.typed(c, delay)[0]
        commands.append((command[0] + pause, command[1]))
        pause = 0.0
    return commands


def session(bin_dir, keys, files=None, timeout=40):
    """Boots, types the keys, and returns (finished, {name: bytes}) of what
    C: holds afterwards (less the files it started with)."""
    work = tempfile.mkdtemp(prefix="keyed")
    try:
        floppy = freedos.boot_floppy(os.path.join(work, "a.img"), bin_dir, SHELL_LINE)
        folder = os.path.join(work, "c")
        os.makedirs(folder)
        for name, data in (files or {}).items():
            path = os.path.join(folder, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        disk = freedos.make_hard_disk(os.path.join(work, "c.img"))
        disk.put(folder)
        machine = freedos.Machine(floppy.path, [disk.path])
        # The monitor stays open to the end: a key typed just before it is
        # closed may never reach the guest.
        keep_open = [(0.5, "info status")] * (2 * timeout)
        machine.run(timeout, keys=monitor_keys("c:~" + keys) + keep_open)
        back = os.path.join(work, "back")
        os.makedirs(back)
        disk.get(back)
        found = {}
        for name in os.listdir(back):
            path = os.path.join(back, name)
            if os.path.isfile(path) and name.upper() not in {n.upper() for n in (files or {})}:
                with open(path, "rb") as f:
                    found[name.upper()] = f.read()
        return machine.exit_status is not None, found
    finally:
        shutil.rmtree(work, ignore_errors=True)


# The break: a session that the break does not reach never ends; each
# leaves "ok" in O.
BREAK_SESSIONS = [
    ("while :;do :;done;echo no>O~@@^echo ok>>O~exit~", "Ctrl-C stops a loop of builtins"),
    ("while :;do :;done;echo no>O~@@!@echo ok>>O~exit~", "Ctrl-Break stops a loop of builtins"),
    ("f(){ case $1 in xxxxxxxx)while :;do :;done;;esac;f x$1;};f;echo no>O~@@^echo ok>>O~exit~",
     "Ctrl-C stops a function deep in its recursion"),
    ("while :;do dir /s /b \\>NUL;done;echo no>O~@@^echo ok>>O~exit~", "Ctrl-C stops dir /s"),
]

# The screen: the keys, then the rows just above the line that starts the
# screen copy (all the rows above it when the first is ""), as the text
# screen shows them.
SCREEN_SESSIONS = [
    ("md docs~cd docs~cd ..~echo hi~", ["$ md docs", "$ cd docs", "$ cd ..", "$ echo hi", "hi"],
     "each key shows once, Enter adds no blank row"),
    ("echo abc{{X}`~", ["$ echo aXc", "aXc"], "the row follows the arrows and Backspace"),
    ("echo abc^@echo x~", ["$ echo abc^C", "$ echo x", "x"], "Ctrl-C leaves the line as typed"),
    ("echo hi~cls~echo after~", ["", "$ echo after", "after"], "cls clears the screen"),
]


def screen_rows(data):
    """The rows of a SCREEN.COM copy, trailing blanks and blank rows at the
    end taken off."""
    lines, _ = freedos.screen_text(data)
    while lines and not lines[-1]:
        lines.pop()
    return lines


def screen_matches(rows, expected):
    """Whether the rows above the last one (the screen copy's own command)
    end with the expected ones; when the first expected row is "", the
    rows above are all of them."""
    above = rows[:-1]
    if expected and expected[0] == "":
        return above == expected
    return above[-len(expected):] == expected


def main():
    bin_dir = sys.argv[1]
    failures = 0
    for keys, what in BREAK_SESSIONS:
        finished, found = session(bin_dir, keys)
        ok = finished and found.get("O") == b"ok\r\n"
        failures += 0 if ok else 1
        print(f"{'ok  ' if ok else 'FAIL'} {what}")
        if not ok:
            print(f"     finished={finished} O={found.get('O')!r}")
    for keys, expected, what in SCREEN_SESSIONS:
        finished, found = session(bin_dir, keys + "@A:\\SCREEN.COM C:\\S.BIN~exit~")
        rows = screen_rows(found.get("S.BIN", b""))
        ok = finished and screen_matches(rows, expected)
        failures += 0 if ok else 1
        print(f"{'ok  ' if ok else 'FAIL'} screen: {what}")
        if not ok:
            print(f"     finished={finished} rows={rows[-8:]!r}")
    total = len(BREAK_SESSIONS) + len(SCREEN_SESSIONS)
    print(f"keyed sessions: {total - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
