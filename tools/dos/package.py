#!/usr/bin/env python3
"""The DOS package: DOSSH.ZIP in the FreeDOS layout, and its check.

    package.py make --build build-dos --source . --version 0.1.0 --out build-dos/DOSSH.ZIP
    package.py check build-dos/DOSSH.ZIP [--bin build-dos]

`make` renders the manual page as 80-column text (groff), turns every text
file into DOS text (CR LF) and writes the zip with python's zipfile, every
entry stamped with the entered date so that the same sources give the same
zip. `check` unpacks a zip, compares its listing and its text files with
what the layout asks, and with --bin runs BIN\\DOSSH.EXE from the unpacked
tree inside DOSBox (tools/dosbox/dosrun.py).
"""
import argparse
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# The package's files in the order they are written; text files are DOS text.
LAYOUT = [
    ("APPINFO/DOSSH.LSM", "text"),
    ("BIN/DOSSH.EXE", "binary"),
    ("DOC/DOSSH/DOSSH.TXT", "text"),
    ("DOC/DOSSH/LICENSE.TXT", "text"),
    ("DOC/DOSSH/PROFILE.RC", "text"),
    ("DOC/DOSSH/README.TXT", "text"),
]
LSM_FIELDS = ["Title", "Version", "Entered-date", "Description", "Keywords", "Author",
              "Maintained-by", "Platforms", "Copying-policy"]
COLUMNS = 80


def dos_text(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode("latin-1")


def manual_text(page):
    """The manual page as plain text no wider than the screen."""
    groff = shutil.which("groff")
    if groff is None:
        sys.exit("package: groff is needed to render the manual (Debian: groff-base)")
    result = subprocess.run([groff, "-man", "-Tascii", "-P-cbou", "-rLL=78n", page],
                            capture_output=True, text=True, check=True)
    return "\n".join(line.rstrip() for line in result.stdout.splitlines()) + "\n"


def memory_kilobytes(build):
    """The shell's memory block, as the link reports it."""
    with open(os.path.join(build, "link", "dossh_exe.txt")) as f:
        found = re.search(r"memory block: (\d+) paragraphs", f.read())
    return (int(found.group(1)) * 16 + 1023) // 1024


def lsm(version, date):
    values = {
        "Title": "dossh",
        "Version": version,
        "Entered-date": date.isoformat(),
        "Description": "A DOS command interpreter with the Bourne shell's grammar",
        "Keywords": "shell, command interpreter, sh, Bourne shell, dir, copy",
        "Author": "the dossh authors",
        "Maintained-by": "the dossh authors",
        "Platforms": "DOS (386 or later, DOS 3.0 or later)",
        "Copying-policy": "MIT",
    }
    lines = ["Begin3"] + [f"{name}:{' ' * (16 - len(name))}{values[name]}" for name in LSM_FIELDS] + ["End"]
    return "\n".join(lines) + "\n"


def make(args):
    date = datetime.date.fromisoformat(args.date) if args.date else datetime.date.today()
    with open(os.path.join(args.source, "dist", "dos", "README.TXT")) as f:
        readme = f.read().replace("@VERSION@", args.version).replace("@MEMORY@", str(memory_kilobytes(args.build)))
    with open(os.path.join(args.source, "LICENSE")) as f:
        licence = f.read()
    with open(os.path.join(args.source, "dist", "dos", "PROFILE.RC")) as f:
        profile = f.read()
    with open(os.path.join(args.build, "DOSSH.EXE"), "rb") as f:
        program = f.read()
    contents = {
        "APPINFO/DOSSH.LSM": dos_text(lsm(args.version, date)),
        "BIN/DOSSH.EXE": program,
        "DOC/DOSSH/DOSSH.TXT": dos_text(manual_text(os.path.join(args.source, "docs", "dossh.1"))),
        "DOC/DOSSH/LICENSE.TXT": dos_text(licence),
        "DOC/DOSSH/PROFILE.RC": dos_text(profile),
        "DOC/DOSSH/README.TXT": dos_text(readme),
    }
    stamp = (date.year, date.month, date.day, 0, 0, 0)
    partial = args.out + ".part"
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, _ in LAYOUT:
            entry = zipfile.ZipInfo(name, stamp)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.external_attr = 0o644 << 16
            archive.writestr(entry, contents[name])
    os.replace(partial, args.out)
    for name, _ in LAYOUT:
        print(f"{len(contents[name]):8d}  {name}")


def check_text(name, data, problems):
    if b"\n" in data.replace(b"\r\n", b""):
        problems.append(f"{name}: a line ends without CR LF")
    for number, line in enumerate(data.split(b"\r\n"), 1):
        if len(line) > COLUMNS:
            problems.append(f"{name}: line {number} is {len(line)} columns wide")


def check_lsm(data, problems):
    lines = data.decode("latin-1").split("\r\n")
    if lines[0] != "Begin3" or "End" not in lines:
        problems.append("DOSSH.LSM: not between Begin3 and End")
    fields = {line.split(":", 1)[0] for line in lines if ":" in line}
    for field in LSM_FIELDS:
        if field not in fields:
            problems.append(f"DOSSH.LSM: no {field}")


def run_in_dosbox(tree, bin_dir, problems):
    """BIN\\DOSSH.EXE from the unpacked tree (drive P:), run by DOSBox."""
    sys.path.insert(0, os.path.join(ROOT, "tools", "dosbox"))
    import dosrun
    work = tempfile.mkdtemp(prefix="dosshpkg")
    try:
        drives = {"C": work, "P": tree}
        runs = [
            ("/?", None, lambda out: out.startswith(b"Usage: dossh")),
            ('-c "dir /b/o:n P:\\DOC\\DOSSH; dir /? > NUL; echo status $?"', None,
             lambda out: out == b"DOSSH.TXT\r\nLICENSE.TXT\r\nPROFILE.RC\r\nREADME.TXT\r\nstatus 0\r\n"),
            ("-l", b"echo $PROMPT $DIRCMD\r\nexit 3\r\n", lambda out: out == b"$P$G /O:GN\r\n"),
        ]
        jobs = []
        for tail, stdin, _ in runs:
            env = ["HOME=P:\\DOC\\DOSSH", "PATH=P:\\BIN"] if tail == "-l" else None
            jobs.append(dosrun.Job("P:\\BIN\\DOSSH.EXE", tail, drives, env=env, stdin=stdin))
        dosrun.run_jobs(jobs, bin_dir, timeout=120)
        for (tail, _, good), job in zip(runs, jobs):
            expected_status = 3 if tail == "-l" else 0
            ok = job.status == expected_status and good(job.out) and job.err == b""
            print(f"{'ok  ' if ok else 'FAIL'} P:\\BIN\\DOSSH.EXE {tail}")
            if not ok:
                problems.append(f"DOSSH.EXE {tail}: status {job.status}, out {job.out!r}, err {job.err!r}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def check(args):
    problems = []
    tree = tempfile.mkdtemp(prefix="dosshzip")
    try:
        with zipfile.ZipFile(args.zip) as archive:
            names = archive.namelist()
            print("\n".join(f"{info.file_size:8d}  {info.date_time[0]:04d}-{info.date_time[1]:02d}-"
                            f"{info.date_time[2]:02d}  {info.filename}" for info in archive.infolist()))
            archive.extractall(tree)
        if names != [name for name, _ in LAYOUT]:
            problems.append(f"listing {names} is not the layout")
        for name, kind in LAYOUT:
            path = os.path.join(tree, name)
            if not os.path.exists(path):
                continue
            with open(path, "rb") as f:
                data = f.read()
            if kind == "text":
                check_text(name, data, problems)
            elif not data.startswith(b"MZ"):
                problems.append(f"{name}: not a DOS program")
        lsm_path = os.path.join(tree, "APPINFO", "DOSSH.LSM")
        if os.path.exists(lsm_path):
            with open(lsm_path, "rb") as f:
                check_lsm(f.read(), problems)
        if args.bin and not problems:
            run_in_dosbox(tree, args.bin, problems)
    finally:
        shutil.rmtree(tree, ignore_errors=True)
    for problem in problems:
        print(f"package: {problem}")
    print(f"package: {'fine' if not problems else 'FAILED'}")
    return 1 if problems else 0


def main():
    parser = argparse.ArgumentParser()
    commands = parser.add_subparsers(dest="command", required=True)
    making = commands.add_parser("make")
    making.add_argument("--build", required=True, help="the DOS build folder (DOSSH.EXE, link/)")
    making.add_argument("--source", default=ROOT)
    making.add_argument("--version", required=True)
    making.add_argument("--date", help="the entered date, YYYY-MM-DD (default: today)")
    making.add_argument("--out", required=True)
    checking = commands.add_parser("check")
    checking.add_argument("zip")
    checking.add_argument("--bin", help="the DOS build folder: run the packaged shell inside DOSBox")
    args = parser.parse_args()
    if args.command == "make":
        make(args)
        return 0
    return check(args)


if __name__ == "__main__":
    sys.exit(main())
