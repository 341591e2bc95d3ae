#!/usr/bin/env python3
"""The DOS build's own programs inside DOSBox: start-up, the command tail,
static constructors and the status word, for an .EXE and a .COM file; the
far-call scheme on its own (FARCALL.EXE, code in several segments); the heap
above the data segment (BIGDATA.EXE); and the
interactive shell on the console, fed with typed-ahead keys (KEYS.EXE).

usage: selftest.py BUILD_DIR   (exit 0 when every check passes)
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosrun  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "qemu"))
import keyed  # noqa: E402

EXPECTED_HELLO = b"static constructor ran\r\nhello from DOS\r\n"

CHECKS = [
    # program, tail, expected stdout after the greeting, status word
    ("Y:\\HELLO.EXE", ' 3 "a b" %x', b"[3]\r\n[a b]\r\n[%x]\r\n", 3),
    ("Y:\\HELLO.COM", ' 0 x\\"y', b'[0]\r\n[x"y]\r\n', 0),
    ("Y:\\HELLO.EXE", "", b"", 0),
]

# Programs that print one "ok" or "FAIL" line per check of their own: the
# far-call scheme, and the heap above the data segment.
CHECK_PROGRAMS = ["Y:\\FARCALL.EXE", "Y:\\BIGDATA.EXE"]

# Keys for the interactive shell in KEYS.EXE's notation (~ is Enter, ^ is
# Ctrl-C), and what the file O holds afterwards. The shell must end by itself
# (exit) for the boot to end: a break that is not seen hangs it. The break
# and screen sessions are those the FreeDOS kernel runs too.
INTERACTIVE = [
    ("echo hi>O~exit~", b"hi\r\n", "a command line typed at the prompt"),
    ("x^echo>O~exit~", b"\r\n", "Ctrl-C drops the line being typed"),
] + [(keys, b"ok\r\n", what) for keys, what in keyed.BREAK_SESSIONS]


def keyed_session(programs, keys, files=None, setup=""):
    """DOSSH.EXE on DOSBox's console with the keys typed, the programs'
    folder as Y:, `files` (name -> bytes) on C: and the `setup` lines run
    before it: (finished, the files the session left on C:)."""
    with tempfile.TemporaryDirectory() as drive:
        for name, data in (files or {}).items():
            with open(os.path.join(drive, name), "wb") as f:
                f.write(data)
        with open(os.path.join(drive, "K.BAT"), "wb") as f:
            f.write(f'{setup}Y:\\KEYS.EXE "{keys}" Y:\\DOSSH.EXE\r\n'.encode())
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        try:
            subprocess.run(["dosbox", "-conf", dosrun.CONF, "-c", f"mount y {programs}",
                            "-c", f"mount c {drive}", "-c", "c:", "-c", "call K.BAT", "-c", "exit"],
                           env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           stdin=subprocess.DEVNULL, timeout=30)
            finished = True
        except subprocess.TimeoutExpired:
            finished = False
        found = {}
        for name in os.listdir(drive):
            path = os.path.join(drive, name)
            if name != "K.BAT" and name not in (files or {}) and os.path.isfile(path):
                with open(path, "rb") as f:
                    found[name.upper()] = f.read()
        return finished, found


def interactive(build):
    """Runs DOSSH.EXE on DOSBox's console; True when every check passed."""
    ok_all = True
    programs = dosrun.staged_programs(build)
    for keys, expected, what in INTERACTIVE:
        finished, found = keyed_session(programs, keys)
        got = found.get("O")
        ok = finished and got == expected
        ok_all = ok_all and ok
        print(f"{'ok  ' if ok else 'FAIL'} interactive: {what}")
        if not ok:
            print(f"     finished={finished} O={got!r}")
    # A history file of 500 lines (the most the shell keeps) is read at the
    # start, and the typed line runs.
    history = "".join(f"echo history line number {i:04d} of the session\r\n" for i in range(500))
    finished, found = keyed_session(programs, "echo hi>O~exit~", {"H.TXT": history.encode()},
                                    "set HISTFILE=C:\\H.TXT\r\n")
    ok = finished and found.get("O") == b"hi\r\n"
    ok_all = ok_all and ok
    print(f"{'ok  ' if ok else 'FAIL'} interactive: a history file of 500 lines")
    if not ok:
        print(f"     finished={finished} O={found.get('O')!r}")
    for keys, expected, what in keyed.SCREEN_SESSIONS:
        finished, found = keyed_session(programs, keys + "@Y:\\SCREEN.COM S.BIN~exit~")
        rows = keyed.screen_rows(found.get("S.BIN", b""))
        ok = finished and keyed.screen_matches(rows, expected)
        ok_all = ok_all and ok
        print(f"{'ok  ' if ok else 'FAIL'} screen: {what}")
        if not ok:
            print(f"     finished={finished} rows={rows[-8:]!r}")
    shutil.rmtree(programs, ignore_errors=True)
    return ok_all


def main():
    build = sys.argv[1]
    failures = 0
    with tempfile.TemporaryDirectory() as drive:
        jobs = [dosrun.Job(p, t, {"C": drive}) for p, t, _, _ in CHECKS]
        dosrun.run_jobs(jobs, build, timeout=60)
        for job, (program, tail, out, status) in zip(jobs, CHECKS):
            ok = job.out == EXPECTED_HELLO + out and job.status == status and job.err == b""
            print(f"{'ok  ' if ok else 'FAIL'} {program}{tail}")
            if not ok:
                failures += 1
                print(f"     out={job.out!r} err={job.err!r} status={job.status}")
    for program in CHECK_PROGRAMS:
        with tempfile.TemporaryDirectory() as drive:
            job = dosrun.Job(program, "", {"C": drive})
            dosrun.run_jobs([job], build, timeout=60)
            lines = job.out.decode("latin-1").splitlines()
            ok = job.status == 0 and lines and all(line.startswith("ok ") for line in lines)
            print(f"{'ok  ' if ok else 'FAIL'} {program} ({len(lines)} checks)")
            if not ok:
                failures += 1
                print(job.out.decode("latin-1"))
    if not interactive(build):
        failures += 1
    total = len(CHECKS) + len(CHECK_PROGRAMS) + 1
    print(f"selftest: {total - failures} passed, {failures} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
