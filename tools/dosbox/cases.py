#!/usr/bin/env python3
"""Runs the behaviour cases (tests/*/cases/*.case, and the DOS-only ones in
cases/ beside this script) against DOSSH.EXE inside
DOSBox and compares standard output, standard error, the status and the
files left on the host side, as the host's case driver does.

A case that cannot run inside DOSBox is not run but listed with the reason
(a program that is a host shell script, host attributes, a long file name,
a command line DOS cannot carry, ...). Cases that run but are known to
differ inside DOSBox are listed with their reason in known-failures.txt
beside this script; any other failure fails the run.

usage: cases.py --bin build-dos [--jobs 6] [--report FILE] [CASE_FILES...]
"""
import argparse
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import dosrun  # noqa: E402

KNOWN_KINDS = {"row", "args", "argv0", "command", "script", "stdin", "env", "cwd", "file", "dir", "program",
               "attrib", "chmod", "drive", "stdout", "stderr", "status", "files", "contents", "timeout"}
BODY_OPTIONS = {"noeol", "esc", "crlf"}
TEMP_NAME = re.compile(r"^TM[0-9A-Z_]{6}$")
# Program bodies that the shell itself can run for /bin/sh: echo, exit, a
# loop over the arguments; no quoting that the two languages read apart.
SIMPLE_COMMAND = re.compile(r'^\s*(echo( [^`|<>;&\\%]*)?|exit( \d+)?|:|read \w+)?\s*$')
SIMPLE_LOOP = re.compile(r'^\s*for \w+ in "\$@"; do echo [^`|<>;&\\%]*; done\s*$')
PRINTF_LINE = re.compile(r"""^\s*printf '%s\\n' ("[^"`\\%]*")\s*$""")
PRINTF_TEXT = re.compile(r"""^\s*printf '([^'%]*)'\s*$""")
# Host programs that STUB.EXE does itself: body -> mode and text.
# The stub's mode for each program a case names by its behaviour (the host
# harness gives each a /bin/sh text); `status N` and `echo-args` run as
# scripts of the shell-like subset below.
STUB_MODES = {
    "cat": "c",
    "upper": "u",
    "count-lines": "l",
    "grep-prefix": "g",
    "show-var": "v",
    "show-path": "ePATH=",
}
BEHAVIOUR_SCRIPTS = {
    "echo-args": lambda words: 'echo "$*"',
    "status": lambda words: f"exit {words[2] if len(words) > 2 else 0}",
}


def simple_line(line):
    """A line of /bin/sh that the shell runs alike: echo, exit, read, a loop
    over the arguments, joined by ;, && and ||."""
    if SIMPLE_LOOP.match(line):
        return True
    return all(SIMPLE_COMMAND.match(part) for part in re.split(r"&&|\|\||;", line))
SCRIPT_DRIVE = "X"  # the host driver's Z:\script; Z: is DOSBox's own drive
TAIL_LIMIT = 126
PROGRAM_DRIVE = "Y"  # the built programs
RESULT_DRIVE = "R"  # the jobs' folders
RESERVED_DRIVES = ("Y", "R", "Z")  # drives a case cannot have for itself
SHELL = "Y:\\DOSSH.EXE"  # argv[0] inside DOSBox, "dossh" on the host
RENAMED_SHELLS = {"RDOSSH": "RDOSSH.EXE"}  # copies of DOSSH.EXE on the programs' drive


def use_drives(programs, results, script, reserved):
    """Another emulator's drive letters (the FreeDOS runner's, say)."""
    global PROGRAM_DRIVE, RESULT_DRIVE, SCRIPT_DRIVE, RESERVED_DRIVES, SHELL
    PROGRAM_DRIVE, RESULT_DRIVE, SCRIPT_DRIVE, RESERVED_DRIVES = programs, results, script, tuple(reserved)
    SHELL = f"{programs}:\\DOSSH.EXE"


class Section:
    def __init__(self, kind, words, line):
        self.kind, self.words, self.line, self.body = kind, words, line, ""

    def name(self):
        return self.words[0] if self.words else ""


class Case:
    def __init__(self, file, name, sections):
        self.file, self.name, self.sections = file, name, list(sections)
        self.reason = None      # why it cannot run inside DOSBox
        self.problems = []
        self.job = None


# The case format has one reader, the C++ harness (tests/harness): it prints
# the cases of a file as JSON, and the DOS runners take them from there.
HARNESS = os.environ.get("DOSSH_CASE", os.path.join(ROOT, "build", "tests", "dossh_case"))


def parse(path):
    if not os.access(HARNESS, os.X_OK):
        raise RuntimeError(f"{HARNESS}: the case reader is built with the host build (or set DOSSH_CASE)")
    run = subprocess.run([HARNESS, "--parse", path], capture_output=True)
    if run.returncode != 0:
        raise ValueError(run.stderr.decode("latin-1").strip())
    parsed = json.loads(run.stdout.decode("ascii"))[0]
    rel = os.path.relpath(path, os.path.join(ROOT, "tests"))
    if rel.startswith(".."):
        rel = os.path.relpath(path, ROOT)
    cases = []
    for c in parsed["cases"]:
        sections = []
        for s in c["sections"]:
            section = Section(s["kind"], s["words"], s["line"])
            section.body = s["body"]
            sections.append(section)
        cases.append(Case(rel, c["name"], sections))
    return cases


def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c != "\\" or i + 1 == len(text):
            out.append(c)
            i += 1
            continue
        c = text[i + 1]
        i += 2
        table = {"n": "\n", "r": "\r", "t": "\t", "e": "\x1b", "0": "\0"}
        if c in table:
            out.append(table[c])
        elif c == "x" and re.match(r"[0-9a-fA-F]{2}", text[i:i + 2]):
            out.append(chr(int(text[i:i + 2], 16)))
            i += 2
        elif c == "x":
            out.append("\\x")
        else:
            out.append(c)
    return "".join(out)


def body_text(section, options_from=0):
    words = section.words[options_from:]
    text = section.body
    if "noeol" in words and text.endswith("\n"):
        text = text[:-1]
    if "esc" in words:
        text = unescape(text)
    if "crlf" in words:
        text = text.replace("\n", "\r\n")
    return text


def valid_83(component):
    if component in (".", ".."):
        return True
    base, dot, ext = component.partition(".")
    return 1 <= len(base) <= 8 and len(ext) <= 3 and "." not in ext and " " not in component


def quote_argument(word):
    """The word as the Microsoft C runtime's split gives it back."""
    if word and not any(c in word for c in ' \t"'):
        return word
    out, slashes = ['"'], 0
    for c in word:
        if c == "\\":
            slashes += 1
            continue
        if c == '"':
            out.append("\\" * (2 * slashes + 1) + '"')
        else:
            out.append("\\" * slashes + c)
        slashes = 0
    out.append("\\" * (2 * slashes) + '"')
    return "".join(out)


def split_fixture_name(name):
    """(drive letter, components) of a fixture's DOS name."""
    drive = "C"
    if len(name) >= 2 and name[1] == ":":
        drive, name = name[0].upper(), name[2:]
    return drive, [p for p in name.replace("/", "\\").split("\\") if p]


class Prepared:
    def __init__(self, root):
        self.root = root
        self.drives = {}

    def drive(self, letter):
        letter = letter.upper()
        if letter not in self.drives:
            path = os.path.join(self.root, letter)
            os.makedirs(path, exist_ok=True)
            self.drives[letter] = path
        return self.drives[letter]

    def host(self, name):
        letter, parts = split_fixture_name(name)
        return os.path.join(self.drive(letter), *parts)


def stand_in(program, stub, key, number, sidecars):
    """A DOS program for a host shell-script program, or None."""
    behaviour = program.words[1] if len(program.words) > 1 else ""
    mode = STUB_MODES.get(behaviour)
    if mode is not None:
        return stub + f"\nDOSSH-STUB {mode}\0".encode("latin-1")
    body = program.body
    if behaviour in BEHAVIOUR_SCRIPTS:
        body = BEHAVIOUR_SCRIPTS[behaviour](program.words) + "\n"
    text = PRINTF_TEXT.match(body.strip())
    if text and "\n" not in body.strip():
        return stub + b"\nDOSSH-STUB p" + unescape(text.group(1)).encode("latin-1") + b"\0"
    lines = []
    for line in body.split("\n"):
        m = PRINTF_LINE.match(line)
        lines.append(f"echo {m.group(1)}" if m else line)
    if not all(simple_line(line) for line in lines):
        return None
    body = "\n".join(lines)
    name = f"P{number}.SH"
    sidecars[name] = body.encode("latin-1")
    return stub + f"\nDOSSH-STUB s{RESULT_DRIVE}:\\{key}\\{name}\0".encode("latin-1")


def prepare(case, root, key, stub):
    """Builds the drives and the job; sets case.reason when DOS cannot run it."""
    p = Prepared(root)
    sidecars = {}
    p.drive("C")
    # The host driver's environment always names the drive table.
    args, script_path, stdin, env, cwd = None, None, None, ["DOSSH_DRIVES=C=C:\\"], "\\"
    shell = SHELL
    texts = "\n".join(s.body for s in case.sections if s.kind in ("command", "script", "args", "stdin", "file", "env"))
    for s in case.sections:
        name = s.name()
        if s.kind == "program":
            _, parts = split_fixture_name(name)
            base = os.path.splitext(parts[-1])[0] if parts else ""
            if base.upper() == "COMMAND" or re.search(r"(?i)(?<![\w])" + re.escape(base) + r"(?![\w])", texts):
                program = stand_in(s, stub, key, len(sidecars), sidecars) if base.upper() != "COMMAND" else None
                if program is None:
                    case.reason = "starts a program that is a host shell script"
                    return
                path = p.host(name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as f:
                    f.write(program)
                continue
            # A program the case never names only has to be there; should it
            # run after all, it ends at once with status 255 (mov ax,4CFFh;
            # int 21h: DOS runs a file without the MZ mark as a .COM).
            path = p.host(name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(b"\xB8\xFF\x4C\xCD\x21")
            continue
        if s.kind in ("attrib", "chmod"):
            case.reason = "host attributes or permission bits"
            return
        if s.kind == "argv0":
            # DOS takes argv[0] from the program's file: a restricted shell's
            # name is a copy of the shell under that name.
            if name.upper() not in RENAMED_SHELLS:
                case.reason = "sets argv[0], which DOS takes from the program file"
                return
            shell = f"{PROGRAM_DRIVE}:\\{RENAMED_SHELLS[name.upper()]}"
        if s.kind in ("file", "dir", "cwd", "contents") or (s.kind == "script" and name and name not in KNOWN_KINDS
                                                             and name not in BODY_OPTIONS):
            _, parts = split_fixture_name(name)
            if not all(valid_83(part) for part in parts):
                case.reason = "a file name that is not 8.3"
                return
        if s.kind == "args":
            args = [line for line in s.body.split("\n")[:-1]] if s.body else []
        elif s.kind == "command":
            text = body_text(s)
            if text.endswith("\n"):
                text = text[:-1]
            if "\r" in text:
                case.reason = "a carriage return in the command string (it ends a DOS command tail)"
                return
            args = ["-c", text]
        elif s.kind == "script":
            named = bool(name) and name not in KNOWN_KINDS and name not in BODY_OPTIONS
            script_path = name if named else f"{SCRIPT_DRIVE}:\\script"
            path = p.host(script_path)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(body_text(s, 1 if named else 0).encode("latin-1"))
        elif s.kind == "stdin":
            stdin = body_text(s).encode("latin-1")
        elif s.kind == "env":
            own = [line for line in s.body.split("\n") if "=" in line]
            env += own
            if any(line.startswith("DOSSH_DRIVES=") for line in own):
                case.reason = "the host's drive table (DOSSH_DRIVES)"
                return
            if any(line.startswith("DOSSH_FAULT=") for line in own):
                case.reason = "fault injection, a switch of the host back end (DOSSH_FAULT)"
                return
        elif s.kind == "cwd":
            cwd = "\\" + name.lstrip("\\")
            os.makedirs(p.host(name), exist_ok=True)
        elif s.kind == "file":
            path = p.host(name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(body_text(s, 1).encode("latin-1"))
        elif s.kind == "dir":
            os.makedirs(p.host(name), exist_ok=True)
        elif s.kind == "drive":
            p.drive(name[0] if name else "D")
        elif s.kind == "timeout":
            pass
    args = args or []
    if script_path is not None:
        if "{script}" in args:
            args = [script_path if a == "{script}" else a for a in args]
        else:
            args = [script_path] + args
    if any("\r" in a for a in args):
        case.reason = "an argument holding a carriage return (it ends a DOS command tail)"
        return
    tail = "".join(" " + quote_argument(a) for a in args)
    if len(tail) > TAIL_LIMIT:
        case.reason = "a command line longer than the 126-character DOS tail"
        return
    for letter in p.drives:
        if letter in RESERVED_DRIVES:
            case.reason = f"uses drive {letter}:, which the emulator runner keeps for itself"
            return
    # Without a console to read, the host's /dev/null reads as an empty file;
    # DOS's NUL would send an interactive shell to the keyboard.
    case.job = dosrun.Job(shell, tail, dict(p.drives), cwd, env, stdin if stdin is not None else b"", key,
                          sidecars)
    case.prepared = p


def from_crlf(data):
    return data.replace(b"\r\n", b"\n").decode("latin-1")


def line_matches(pattern, line):
    pieces = pattern.split("{{*}}")
    if len(pieces) == 1:
        return pattern == line
    regex = ".*".join(re.escape(piece) for piece in pieces)
    return re.fullmatch(regex, line, re.S) is not None


def text_matches(expected, actual):
    if "{{*}}" not in expected:
        return expected == actual
    want, got = expected.split("\n"), actual.split("\n")
    return len(want) == len(got) and all(line_matches(w, g) for w, g in zip(want, got))


def listing(folder):
    names = []
    for base, dirs, files in os.walk(folder):
        rel = os.path.relpath(base, folder)
        prefix = "" if rel == "." else rel.replace("/", "\\") + "\\"
        for d in dirs:
            names.append(prefix + d + "\\")
        for f in files:
            names.append(prefix + f)
    return sorted(n.upper() for n in names)


def find_case_insensitive(p, name):
    letter, parts = split_fixture_name(name)
    path = p.drives.get(letter)
    if path is None:
        return None
    for part in parts:
        if not os.path.isdir(path):
            return None
        match = [e for e in os.listdir(path) if e.upper() == part.upper()]
        if not match:
            return None
        path = os.path.join(path, sorted(match)[0])
    return path


def expected_text(case, text):
    text = text.replace("Z:\\script", f"{SCRIPT_DRIVE}:\\script")
    # --help and --version name the shell "dossh" whatever argv[0] says.
    if case.job is not None and re.search(r"(^| )--(help|version)\b", case.job.tail):
        return text
    text = re.sub(r"(?<![\w.\\])rdossh(?![\w.])", lambda m: f"{PROGRAM_DRIVE}:\\RDOSSH.EXE", text)
    return re.sub(r"(?<![\w.\\])dossh(?![\w.])", lambda m: SHELL, text)


def programs_drive(bin_dir, work):
    """Drive Y: for the run: the built programs and the renamed shells."""
    folder = os.path.join(work, "Y")
    os.makedirs(folder)
    for path in dosrun.program_files(bin_dir):
        shutil.copy(path, folder)
    for copy in RENAMED_SHELLS.values():
        shutil.copy(os.path.join(bin_dir, "DOSSH.EXE"), os.path.join(folder, copy))
    return folder


def check(case):
    job = case.job
    if job.status is None:
        case.problems.append("did not finish")
        return
    if job.status >= 0x10000:
        case.problems.append(f"DOSSH.EXE did not start (DOS error {job.status - 0x10000})")
        return
    status = job.status & 0xFF if job.status < 0x100 else job.status
    given = set()
    for s in case.sections:
        name = s.name()
        if s.kind in ("stdout", "stderr"):
            given.add(s.kind)
            if "any" in s.words:
                continue
            raw = job.out if s.kind == "stdout" else job.err
            actual = raw.decode("latin-1") if "raw" in s.words else from_crlf(raw)
            want = expected_text(case, body_text(s))
            if not text_matches(want, actual):
                case.problems.append(f"{s.kind} differs\n    expected: {want!r}\n    actual:   {actual!r}")
        elif s.kind == "status":
            given.add("status")
            if name != "any" and status != int(name):
                case.problems.append(f"status {status}, expected {name}")
        elif s.kind == "files":
            letter = name[0].upper() if name else "C"
            actual = "".join(n + "\n" for n in listing(case.prepared.drives.get(letter, "/nonexistent")))
            want = s.body.upper()
            if "{{*}}" not in want:
                want = "".join(n + "\n" for n in sorted(want.split("\n")[:-1]))
            if not text_matches(want, actual):
                case.problems.append(f"listing of {letter}: differs\n    expected: {want!r}\n    actual:   {actual!r}")
        elif s.kind == "contents":
            path = find_case_insensitive(case.prepared, name)
            if path is None or not os.path.isfile(path):
                case.problems.append(f"{name} does not exist")
                continue
            with open(path, "rb") as f:
                actual = f.read().decode("latin-1")
            if not text_matches(body_text(s, 1), actual):
                case.problems.append(f"contents of {name} differ: {actual!r}")
    for letter, folder in case.prepared.drives.items():
        for entry in os.listdir(folder):
            if TEMP_NAME.match(entry.upper()):
                case.problems.append(f"temporary file {letter}:\\{entry} left behind")
    if "stdout" not in given and job.out:
        case.problems.append(f"stdout (none expected): {from_crlf(job.out)!r}")
    if "stderr" not in given and job.err:
        case.problems.append(f"stderr (none expected): {from_crlf(job.err)!r}")
    if "status" not in given and status != 0:
        case.problems.append(f"status {status}, expected 0")


def run_chunk(chunk, bin_dir, timeout):
    """Runs jobs in one boot. A job that never finishes stops the boot: it
    keeps that verdict and the jobs after it run again in a new boot."""
    pending = list(chunk)
    while pending:
        dosrun.run_jobs([c.job for c in pending], bin_dir, timeout)
        unfinished = [c for c in pending if c.job.status is None]
        pending = unfinished[1:]


def load_known(path):
    """The cases known to differ: "FILE: NAME" -> reason."""
    known = {}
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                line = line.rstrip("\n")
                if line and not line.startswith("#"):
                    key, _, reason = line.partition("  ")
                    known[key.strip()] = reason.strip()
    return known


def summarize(cases, known, where):
    """The table by case file, the unexpected failures, the known failures
    that now pass, and the totals (cases, passed, known, failed, cannot run)."""
    rows = {}
    unexpected, fixed = [], []
    for case in cases:
        row = rows.setdefault(case.file, [0, 0, 0, 0, 0])  # cases, passed, known, failed, cannot run
        row[0] += 1
        key = f"{case.file}: {case.name}"
        if case.reason is not None:
            row[4] += 1
        elif not case.problems:
            row[1] += 1
            if key in known:
                fixed.append(key)
        elif key in known:
            row[2] += 1
        else:
            row[3] += 1
            unexpected.append(case)

    lines = ["| case file | cases | pass in " + where + " | known to differ | fail | cannot run there |",
             "|---|---:|---:|---:|---:|---:|"]
    totals = [0] * 5
    for file in sorted(rows):
        r = rows[file]
        totals = [a + b for a, b in zip(totals, r)]
        lines.append(f"| {file} | " + " | ".join(str(v) for v in r) + " |")
    lines.append("| **all** | " + " | ".join(f"**{v}**" for v in totals) + " |")
    reasons = {}
    for case in cases:
        if case.reason is not None:
            reasons.setdefault(case.reason, []).append(case)
    lines.append("")
    lines.append(f"Cases that cannot run on {where}:")
    lines.append("")
    for reason in sorted(reasons, key=lambda r: -len(reasons[r])):
        lines.append(f"- {reason}: {len(reasons[reason])}")
    known_listed = [f"{c.file}: {c.name}" for c in cases if c.problems and f"{c.file}: {c.name}" in known]
    if known_listed:
        lines.append("")
        lines.append(f"Cases known to differ on {where} (known-failures.txt):")
        lines.append("")
        for key in known_listed:
            lines.append(f"- {key}: {known[key]}")
    table = "\n".join(lines) + "\n"
    return table, unexpected, fixed, totals


def case_files():
    """Every behaviour case: tests/*/cases/ and the DOS-only ones beside this script."""
    return sorted(os.path.join(dp, f) for top in (os.path.join(ROOT, "tests"), os.path.join(HERE, "cases"))
                  for dp, _, fs in os.walk(top) for f in fs if f.endswith(".case"))


def outcomes(cases, known):
    """Each case's verdict: "FILE: NAME" -> [passed|known|failed|cannot run, reason]."""
    result = {}
    for case in cases:
        key = f"{case.file}: {case.name}"
        if case.reason is not None:
            result[key] = ["cannot run", case.reason]
        elif not case.problems:
            result[key] = ["passed", ""]
        elif key in known:
            result[key] = ["known", known[key]]
        else:
            result[key] = ["failed", case.problems[0].split("\n")[0]]
    return result


def report(cases, known, where, report_path=None, verbose=False, outcomes_path=None):
    """Prints the table and the failures, writes the table to report_path
    and the verdicts as JSON to outcomes_path; returns the exit status (1
    when a case failed that is not known to)."""
    table, unexpected, fixed, totals = summarize(cases, known, where)
    if report_path:
        with open(report_path, "w") as f:
            f.write(table)
    if outcomes_path:
        with open(outcomes_path, "w") as f:
            json.dump(outcomes(cases, known), f, indent=0, sort_keys=True)
    print(table)
    for case in unexpected:
        print(f"FAIL {case.file}: {case.name}")
        for problem in case.problems:
            print("    " + problem)
        if verbose and case.job is not None:
            print(f"    tail: {case.job.tail!r}")
    for key in fixed:
        print(f"now passes (remove from known-failures.txt): {key}")
    print(f"dos cases: {totals[1]} passed, {totals[3]} failed, {totals[2] + totals[4]} skipped")
    return 1 if totals[3] else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--jobs", type=int, default=min(6, os.cpu_count() or 1))
    parser.add_argument("--chunk", type=int, default=25)
    parser.add_argument("--timeout", type=int, default=60)
    parser.add_argument("--report")
    parser.add_argument("--outcomes", help="a JSON file of every case's verdict (tools/qemu/compare.py)")
    parser.add_argument("--verbose", action="store_true")
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    files = args.files or case_files()
    known = load_known(os.path.join(HERE, "known-failures.txt"))

    work = tempfile.mkdtemp(prefix="doscases")
    try:
        cases = []
        for path in files:
            for case in parse(path):
                cases.append(case)
        bin_dir = programs_drive(args.bin, work)
        with open(os.path.join(bin_dir, "STUB.EXE"), "rb") as f:
            stub = f.read()
        for index, case in enumerate(cases):
            prepare(case, os.path.join(work, str(index)), str(index), stub)
        runnable = [c for c in cases if c.reason is None]
        chunks = [runnable[i:i + args.chunk] for i in range(0, len(runnable), args.chunk)]
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            list(pool.map(lambda chunk: run_chunk(chunk, bin_dir, args.timeout), chunks))
        for case in runnable:
            check(case)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    sys.exit(report(cases, known, "DOSBox", args.report, args.verbose, args.outcomes))


if __name__ == "__main__":
    main()
