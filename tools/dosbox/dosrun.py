#!/usr/bin/env python3
"""Runs DOS command lines inside DOSBox, headless, and captures their results.

Each job mounts its own host folders as drives, starts one program through
RUN.EXE (the capture helper, on drive Y: with the shell and the other test
programs of the build's test/ folder) and
leaves OUT, ERR and STATUS in a result folder on drive R:. Many jobs share
one DOSBox boot.

As a command:
    dosrun.py --bin build-dos [--drive C=DIR]... [--cwd \\SUB] [--timeout 60]
              [--env NAME=VALUE]... [--stdin FILE] PROGRAM [TAIL]
prints the captured standard output and standard error and exits with the
program's status word (a start failure: 100 + the DOS error).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CONF = os.path.join(HERE, "dosbox.conf")


class Job:
    def __init__(self, program, tail="", drives=None, cwd="\\", env=None, stdin=None, key=None,
                 sidecars=None):
        if len(tail) > 126:
            raise ValueError("a DOS command tail holds at most 126 characters")
        self.program = program          # DOS path, e.g. Y:\DOSSH.EXE
        self.tail = tail                # exact command tail (at most 126 bytes)
        self.drives = drives or {}      # letter -> host folder
        self.cwd = cwd                  # directory of C: to start in
        self.env = env                  # list of NAME=value, or None to inherit
        self.stdin = stdin              # bytes, or None for NUL
        self.key = key                  # its folder on R: (default: its number in the boot)
        self.sidecars = sidecars or {}  # more files for that folder: name -> bytes
        self.out = b""
        self.err = b""
        self.status = None              # None when the job never finished


def program_files(bin_dir):
    """The programs of a DOS build: the shell in the build folder, the test
    programs in its test/ folder."""
    folders = [bin_dir, os.path.join(bin_dir, "test")]
    return sorted(os.path.join(folder, name) for folder in folders if os.path.isdir(folder)
                  for name in os.listdir(folder) if name.endswith((".EXE", ".COM")))


def staged_programs(bin_dir):
    """A new folder for drive Y: with the shell and the test programs side
    by side; the caller removes it."""
    folder = tempfile.mkdtemp(prefix="dosruny")
    for path in program_files(bin_dir):
        shutil.copy(path, folder)
    return folder


def run_jobs(jobs, bin_dir, timeout=120):
    """Runs the jobs in one DOSBox boot; fills in out, err and status."""
    work = tempfile.mkdtemp(prefix="dosrun")
    programs = staged_programs(bin_dir)
    try:
        lines = ["@echo off"]
        for index, job in enumerate(jobs):
            name = job.key or str(index)
            result = os.path.join(work, name)
            os.makedirs(result)
            for sidecar, data in job.sidecars.items():
                with open(os.path.join(result, sidecar), "wb") as f:
                    f.write(data)
            with open(os.path.join(result, "CMD"), "wb") as f:
                f.write(job.program.encode("latin-1") + b"\r\n" + job.tail.encode("latin-1") + b"\r\n")
            if job.env is not None:
                with open(os.path.join(result, "ENV"), "wb") as f:
                    f.write("".join(e + "\r\n" for e in job.env).encode("latin-1"))
            if job.stdin is not None:
                with open(os.path.join(result, "IN"), "wb") as f:
                    f.write(job.stdin)
            for letter, folder in sorted(job.drives.items()):
                lines.append(f"mount {letter.lower()} {os.path.abspath(folder)} > NUL")
            lines.append("c:")
            lines.append(f"cd {job.cwd}")
            lines.append(f"Y:\\RUN.EXE R:\\{name}")
            lines.append("z:")
            for letter in sorted(job.drives):
                lines.append(f"mount -u {letter.lower()} > NUL")
        with open(os.path.join(work, "ALL.BAT"), "wb") as f:
            f.write(("\r\n".join(lines) + "\r\n").encode("latin-1"))
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        cmd = ["dosbox", "-conf", CONF, "-c", f"mount y {programs}",
               "-c", f"mount r {work}", "-c", "r:", "-c", "call ALL.BAT", "-c", "exit"]
        with open(os.path.join(work, "dosbox.log"), "wb") as log:
            try:
                subprocess.run(cmd, env=env, stdout=log, stderr=subprocess.STDOUT, timeout=timeout,
                               stdin=subprocess.DEVNULL)
            except subprocess.TimeoutExpired:
                pass
        for index, job in enumerate(jobs):
            result = os.path.join(work, job.key or str(index))
            for name in ("OUT", "ERR"):
                path = os.path.join(result, name)
                if os.path.exists(path):
                    with open(path, "rb") as f:
                        setattr(job, name.lower(), f.read())
            path = os.path.join(result, "STATUS")
            if os.path.exists(path):
                with open(path) as f:
                    text = f.read().strip()
                job.status = int(text) if text.isdigit() else None
    finally:
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(programs, ignore_errors=True)
    return jobs


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, help="the DOS build: DOSSH.EXE, test/RUN.EXE... (drive Y:)")
    parser.add_argument("--drive", action="append", default=[])
    parser.add_argument("--cwd", default="\\")
    parser.add_argument("--env", action="append")
    parser.add_argument("--stdin")
    parser.add_argument("--timeout", type=int, default=60)
    parser.add_argument("program")
    parser.add_argument("tail", nargs="?", default="")
    args = parser.parse_args()
    drives = {}
    for entry in args.drive:
        letter, _, folder = entry.partition("=")
        drives[letter.upper()] = folder
    if "C" not in drives:
        drives["C"] = os.getcwd()
    stdin = None
    if args.stdin:
        with open(args.stdin, "rb") as f:
            stdin = f.read()
    job = Job(args.program, args.tail, drives, args.cwd, args.env, stdin)
    run_jobs([job], args.bin, args.timeout)
    sys.stdout.buffer.write(job.out)
    sys.stdout.flush()
    sys.stderr.buffer.write(job.err)
    if job.status is None:
        sys.stderr.write("dosrun: the program did not finish\n")
        sys.exit(125)
    if job.status >= 0x10000:
        sys.exit(100 + job.status - 0x10000)
    sys.exit(job.status & 0xFF)


if __name__ == "__main__":
    main()
