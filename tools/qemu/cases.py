#!/usr/bin/env python3
"""Runs the behaviour cases against DOSSH.EXE on the FreeDOS kernel in QEMU,
one boot per case, as tools/dosbox/cases.py runs them inside DOSBox: the
same reading of the case files, the same fixtures and the same comparison
(that module does all three); only the machine differs.

The machine: the boot floppy A: holds the kernel, the built programs and
the job (A:\\JOB); the case's drives are hard disks C:, D:, ...; the unnamed
script is A:\\script. A case that cannot run on this machine is listed with
the reason; cases known to differ on the real kernel are listed with theirs
in known-failures.txt beside this script, and any other failure fails the run.

usage: cases.py --bin build-dos [--jobs 4] [--report FILE] [CASE_FILES...]
"""
import argparse
import concurrent.futures
import importlib.util
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import freedos  # noqa: E402


def dosbox_cases():
    """tools/dosbox/cases.py, the one reader and checker of the case format."""
    path = os.path.join(ROOT, "tools", "dosbox", "cases.py")
    spec = importlib.util.spec_from_file_location("dosbox_cases", path)
    module = importlib.util.module_from_spec(spec)
    sys.path.insert(0, os.path.dirname(path))
    spec.loader.exec_module(module)
    return module


cases = dosbox_cases()
# Everything lives on the boot floppy: programs, the job, the script.
cases.use_drives(programs="A", results="A", script="A", reserved=("R", "Y", "Z"))
JOB_KEY = freedos.JOB_DIR


def on_this_machine(case):
    """The DOS-only cases name DOSBox's programs' drive Y:; here it is A:."""
    if not case.file.startswith("tools/"):
        return
    for s in case.sections:
        s.body = s.body.replace("Y:\\", "A:\\")
    if any("Z:\\" in s.body for s in case.sections):
        case.reason = "starts DOSBox's own command processor (Z:\\COMMAND.COM); none is on this machine"


def fit(case):
    """Sets case.reason when the prepared drives do not fit this machine."""
    letters = sorted(set(case.prepared.drives) - {"A"})
    # A: is there (the boot floppy, with the programs and the job beside
    # the case's files); its listing is not the case's alone.
    if any(s.kind == "files" and s.name()[:1].upper() == "A" for s in case.sections):
        case.reason = "compares the listing of A:, which holds the machine's programs too"
    elif any(s.name()[:1].upper() == "B" and (s.kind == "drive" or s.name()[1:2] == ":") for s in case.sections):
        case.reason = "uses drive B:, the machine's second floppy drive"
    elif letters != [chr(ord("C") + i) for i in range(len(letters))]:
        case.reason = "drives that are not C:, D:, ... in a row (the kernel letters hard disks so)"


def run_case(case, template, timeout):
    job = case.job
    drives = {letter: folder for letter, folder in case.prepared.drives.items() if letter != "A"}
    fd_job = freedos.Job(job.program, job.tail, drives, job.cwd, job.env, job.stdin, job.sidecars)
    freedos.run_job(fd_job, template, timeout, floppy_files=case.prepared.drives.get("A"))
    job.out, job.err, job.status = fd_job.out, fd_job.err, fd_job.status
    case.seconds, case.boots = fd_job.seconds, fd_job.boots


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--timeout", type=int, default=30)
    parser.add_argument("--report")
    parser.add_argument("--outcomes", help="a JSON file of every case's verdict (compare.py)")
    parser.add_argument("--verbose", action="store_true")
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    files = args.files or cases.case_files()
    known = cases.load_known(os.path.join(HERE, "known-failures.txt"))

    work = tempfile.mkdtemp(prefix="fdcases")
    try:
        all_cases = [case for path in files for case in cases.parse(path)]
        programs = cases.programs_drive(args.bin, work)
        with open(os.path.join(programs, "STUB.EXE"), "rb") as f:
            stub = f.read()
        template = freedos.boot_floppy(os.path.join(work, "boot.img"), programs).path
        for index, case in enumerate(all_cases):
            on_this_machine(case)
            if case.reason is not None:
                continue
            cases.prepare(case, os.path.join(work, str(index)), JOB_KEY, stub)
            if case.reason is None:
                fit(case)
        runnable = [c for c in all_cases if c.reason is None]
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            list(pool.map(lambda case: run_case(case, template, args.timeout), runnable))
        for case in runnable:
            cases.check(case)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    status = cases.report(all_cases, known, "FreeDOS", args.report, args.verbose, args.outcomes)
    for case in runnable:
        if getattr(case, "boots", 1) > 1:
            print(f"booted again after a hang: {case.file}: {case.name}")
    sys.exit(status)


if __name__ == "__main__":
    main()
