#!/usr/bin/env python3
"""Keyed sessions of the interactive shell on the FreeDOS kernel.

SHELL= runs QEXIT.EXE A:\\DOSSH.EXE, so the shell reads the console as a
user's shell does, and QEMU ends when the shell does. QEMU's monitor types
the keys, written as for KEYS.EXE in DOSBox: ~ is Enter, ^ is Ctrl-C, ! is
Ctrl-Break, each @ waits a second. C: is a FAT16 disk made from a host
folder and read back after the session. `A:\\SCREEN.COM C:\\S.BIN` typed in a
session leaves the text screen on C:.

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


def monitor_keys(keys, delay=0.04):
    """Monitor commands for a key string in KEYS.EXE's notation."""
    commands = []
    pause = SETTLE_SECONDS
    for c in keys:
        if c == "@":
            pause += 1.0
            continue
        if c == "~":
            command = (delay, "sendkey ret")
        elif c == "^":
            command = (delay, "sendkey ctrl-c")
        elif c == "!":
            command = (delay, "sendkey ctrl-pause")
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
        machine.run(timeout, keys=monitor_keys(keys) + keep_open)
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


# The break: a session that the break does not reach never ends.
BREAK_SESSIONS = [
    ("c:~while :;do :;done;echo no>O~@@^echo ok>>O~exit~", "Ctrl-C stops a loop of builtins"),
    ("c:~while :;do :;done;echo no>O~@@!@echo ok>>O~exit~", "Ctrl-Break stops a loop of builtins"),
    ("c:~f(){ case $1 in xxxxxxxx)while :;do :;done;;esac;f x$1;};f;echo no>O~@@^echo ok>>O~exit~",
     "Ctrl-C stops a function deep in its recursion"),
    ("c:~while :;do dir /s /b \\>NUL;done;echo no>O~@@^echo ok>>O~exit~", "Ctrl-C stops dir /s"),
]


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
    print(f"keyed sessions: {len(BREAK_SESSIONS) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
