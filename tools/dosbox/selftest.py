#!/usr/bin/env python3
"""The DOS build's own programs inside DOSBox: start-up, the command tail,
static constructors and the status word, for an .EXE and a .COM file; and
the far-call scheme on its own (FARCALL.EXE, code in several segments).

usage: selftest.py BUILD_DIR   (exit 0 when every check passes)
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosrun  # noqa: E402

EXPECTED_HELLO = b"static constructor ran\r\nhello from DOS\r\n"

CHECKS = [
    # program, tail, expected stdout after the greeting, status word
    ("Y:\\HELLO.EXE", ' 3 "a b" %x', b"[3]\r\n[a b]\r\n[%x]\r\n", 3),
    ("Y:\\HELLO.COM", ' 0 x\\"y', b'[0]\r\n[x"y]\r\n', 0),
    ("Y:\\HELLO.EXE", "", b"", 0),
]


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
    with tempfile.TemporaryDirectory() as drive:
        job = dosrun.Job("Y:\\FARCALL.EXE", "", {"C": drive})
        dosrun.run_jobs([job], build, timeout=60)
        lines = job.out.decode("latin-1").splitlines()
        ok = job.status == 0 and lines and all(line.startswith("ok ") for line in lines)
        print(f"{'ok  ' if ok else 'FAIL'} Y:\\FARCALL.EXE ({len(lines)} checks)")
        if not ok:
            failures += 1
            print(job.out.decode("latin-1"))
    total = len(CHECKS) + 1
    print(f"selftest: {total - failures} passed, {failures} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
