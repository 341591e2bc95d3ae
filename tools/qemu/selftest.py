#!/usr/bin/env python3
"""What only a real DOS kernel shows, checked on FreeDOS in QEMU:

- the boot itself: the kernel starts the SHELL= program, which ends QEMU;
- a drive with no disk (an empty floppy drive B:): `dir`, `dtype`, a
  redirection and `cd` there give a message and a status, and nothing asks
  "Abort, Retry, Fail?" (that question would wait for a key: a hang);
- the memory a program gets is the same after 200 pipelines, command
  substitutions and program runs as before;
- DOSSH.EXE as the kernel's SHELL= itself: it runs the login profile and
  programs, reads typed lines (QEMU's monitor types them), SCREEN.COM copies
  the text screen, and after `exit` the kernel asks for a command line, where
  the shell can be started again;
- Ctrl-C while a program runs with the shell swapped out ends the program
  and the shell comes back.

- the DOS commands without arguments with the shell loaded at 14 places
  (a jump that had to wrap past FFFFh went astray under TCG only there).

usage: selftest.py [--show] BUILD_DOS_DIR   (--show prints the screens)
"""
import os
import re
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import freedos  # noqa: E402

results = []


def report(name, ok, detail=""):
    results.append(ok)
    print(f"{'ok  ' if ok else 'FAIL'} {name}" + (f"\n     {detail}" if detail and not ok else ""))


def script_job(bin_dir, work, script, **options):
    """Runs a script (A:\\T.SH) with DOSSH.EXE through RUN.EXE on C:."""
    extra = os.path.join(work, "extra")
    os.makedirs(extra, exist_ok=True)
    with open(os.path.join(extra, "T.SH"), "wb") as f:
        f.write(script.encode("latin-1"))
    drive = os.path.join(work, "C")
    os.makedirs(drive, exist_ok=True)
    template = freedos.boot_floppy(os.path.join(work, "boot.img"), bin_dir)
    job = freedos.Job("A:\\DOSSH.EXE", " A:\\T.SH", {"C": drive}, "\\", None, b"")
    freedos.run_job(job, template.path, floppy_files=extra, **options)
    return job


def check_boot(bin_dir, work):
    floppy = freedos.boot_floppy(os.path.join(work, "a.img"), bin_dir, shell_line="A:\\QEXIT.EXE 7")
    machine = freedos.Machine(floppy.path)
    status = machine.run(timeout=20)
    report(f"the kernel boots and QEXIT.EXE ends QEMU with its status ({machine.seconds:.2f} s)", status == 7,
           f"exit status {status}")


def no_disk_script(drive):
    return rf"""dir {drive}:
echo "dir $?"
dtype {drive}:\X
echo "dtype $?"
(echo hi >{drive}:\Y)
echo "redirection $?"
(cd {drive}:\)
echo "cd $?"
echo done
"""


def check_no_disk(bin_dir, work):
    """An empty A: (the machine boots from its hard disk) and an empty B:
    (beside the boot floppy)."""
    shown = []
    for drive in ("A", "B"):
        if drive == "A":
            files = os.path.join(work, "files")
            os.makedirs(files)
            with open(os.path.join(files, "T.SH"), "w") as f:
                f.write(no_disk_script(drive))
            job = freedos.Job("C:\\DOSSH.EXE", " C:\\T.SH", {}, "\\", None, b"")
            freedos.run_job_from_hard_disk(job, bin_dir, timeout=30, files=files)
        else:
            job = script_job(bin_dir, work, no_disk_script(drive), timeout=30, attempts=1, empty_floppy=True)
        out = job.out.decode("latin-1").replace("\r\n", "\n")
        err = job.err.decode("latin-1").replace("\r\n", "\n")
        statuses = dict(re.findall(r"^(dir|dtype|redirection|cd) (\d+)$", out, re.M))
        ok = (job.status is not None and "done" in out and len(statuses) == 4
              and all(v != "0" for v in statuses.values()) and err.count("\n") >= 4
              and err.count("No such device") >= 3 and "Abort" not in out + err)
        report(f"{drive}: with no disk: a message and a status for dir, dtype, a redirection and cd; no question",
               ok, f"status {job.status}, stdout {out!r}, stderr {err!r}")
        shown.append((out, err))
    return shown


LEAK = r"""A:\MEMFREE.COM
n=0
for i in """ + " ".join(str(i) for i in range(1, 201)) + r"""; do
    echo a | read v
    w=`echo b`
    A:\HELLO.COM 0 >NUL
    n=$i
done
echo "$v $w $n"
A:\MEMFREE.COM
"""


def check_memory(bin_dir, work):
    job = script_job(bin_dir, work, LEAK, timeout=120, attempts=1)
    lines = job.out.decode("latin-1").replace("\r\n", "\n").split("\n")
    ok = (job.status == 0 and len(lines) >= 3 and lines[1] == "a b 200" and lines[0] == lines[2]
          and lines[0].endswith("bytes for a program"))
    report(f"memory for a program after 200 pipelines, substitutions and program runs ({job.seconds:.1f} s)", ok,
           f"status {job.status}, stdout {lines!r}, stderr {job.err!r}")
    return lines[0] if lines else ""


PROFILE = "echo profile ran >A:\\P.TXT\nA:\\MEMFREE.COM >>A:\\P.TXT\n"


def check_first_shell(bin_dir, work, show):
    files = os.path.join(work, "first")
    os.makedirs(os.path.join(files, "ETC"))
    with open(os.path.join(files, "ETC", "PROFILE"), "w") as f:
        f.write(PROFILE)
    floppy = freedos.boot_floppy(os.path.join(work, "first.img"), bin_dir, shell_line="A:\\DOSSH.EXE -l")
    floppy.put(files)
    keys = [(1.0, "sendkey ret")]
    keys += freedos.typed("echo typed line\n") + [(0.3, "screen")]
    keys += freedos.typed("A:\\SCREEN.COM A:\\S.BIN\n")
    keys += freedos.typed("exit\n") + [(0.8, "screen")]
    keys += freedos.typed("A:\\DOSSH.EXE -l\n") + [(1.0, "sendkey ret")]
    keys += freedos.typed("A:\\QEXIT.EXE 9\n")
    machine = freedos.Machine(floppy.path)
    status = machine.run(timeout=40, keys=keys)
    profile = (floppy.read("P.TXT") or b"").decode("latin-1").replace("\r\n", "\n")
    screens = [freedos.screen_text(s)[0] for s in machine.screens]
    captured = floppy.read("S.BIN")
    report("DOSSH.EXE as SHELL=: the login profile runs and starts a program",
           profile.startswith("profile ran\n") and "bytes for a program" in profile, repr(profile))
    typed = screens[0] if screens else []
    report("typed keys reach the shell's prompt and the command runs",
           any(line.endswith("echo typed line") for line in typed) and "typed line" in typed, "\n".join(typed))
    # What was on the screen before the command that copies it.
    shown = max((i for i, line in enumerate(typed) if line), default=0)
    same = captured is not None and len(captured) == 4002 and freedos.screen_text(captured)[0][:shown] == typed[:shown]
    report("SCREEN.COM copies the text screen (4000 bytes and the cursor)", bool(same),
           f"{len(captured or b'')} bytes")
    after = screens[1] if len(screens) > 1 else []
    report("after exit the kernel asks for a shell; the shell starts again (QEXIT.EXE 9 typed there)",
           status == 9 and any("Enter the full shell command line" in line for line in after),
           f"exit status {status}\n" + "\n".join(after))
    if show:
        for screen in screens:
            print("     | " + "\n     | ".join(line for line in screen if line) + "\n")
    return profile


def check_break_while_swapped(bin_dir, work):
    """Ctrl-C typed while a program runs with the shell swapped out (to a file
    on the boot floppy): the resident part's break handler ends the program,
    and the shell comes back to read the next line."""
    floppy = freedos.boot_floppy(os.path.join(work, "break.img"), bin_dir, shell_line="A:\\DOSSH.EXE")
    keys = [(1.0, "sendkey ret")] + freedos.typed("A:\\GETKEY.COM\n") + [(2.0, "sendkey ctrl-c")]
    keys += freedos.typed("echo status $? >A:\\K.TXT\n") + freedos.typed("A:\\GETKEY.COM\n")
    keys += [(2.0, "sendkey x")] + freedos.typed("echo status $? >>A:\\K.TXT\n") + freedos.typed("A:\\QEXIT.EXE 0\n")
    machine = freedos.Machine(floppy.path)
    status = machine.run(timeout=40, keys=keys)
    text = (floppy.read("K.TXT") or b"").decode("latin-1").replace("\r\n", "\n")
    report("Ctrl-C ends a program the swapped-out shell runs; the shell comes back",
           status == 0 and text == "status 256\nstatus 120\n", f"exit status {status}, K.TXT {text!r}")


SWEEP = "rd; md; del; ren; copy; dtype; cd \\; echo done"


def sweep(bin_dir, work):
    """The DOS commands without their arguments, with the shell loaded at
    different places (an environment of 1 to 64 bytes, a D: disk or not):
    each must report the missing parameter and the shell go on. A fault
    that follows the load address shows here first."""
    bad = []
    for disks in ("C", "CD"):
        for size in (1, 2, 4, 8, 16, 32, 64):
            drives = {}
            for letter in disks:
                drives[letter] = os.path.join(work, f"{disks}{size}{letter}")
                os.makedirs(drives[letter])
            template = os.path.join(work, "boot.img")
            if not os.path.exists(template):
                freedos.boot_floppy(template, bin_dir)
            job = freedos.Job("A:\\DOSSH.EXE", f' -c "{SWEEP}"', drives, "\\", ["X=" + "y" * size], b"")
            freedos.run_job(job, template, timeout=30, attempts=1)
            if b"done" not in job.out:
                bad.append(f"drives {disks}, environment of {size + 2} bytes: {job.err!r}")
    report("the DOS commands at 14 load addresses", not bad, "\n     ".join(bad))


def main():
    args = [a for a in sys.argv[1:] if a != "--show"]
    show = "--show" in sys.argv
    if len(args) != 1:
        sys.exit(__doc__)
    bin_dir = args[0]
    with tempfile.TemporaryDirectory(prefix="fdself") as work:
        for name, check in (("boot", check_boot), ("nodisk", check_no_disk), ("memory", check_memory)):
            folder = os.path.join(work, name)
            os.makedirs(folder)
            result = check(bin_dir, folder)
            if show and result:
                print("     " + repr(result))
        folder = os.path.join(work, "first")
        os.makedirs(folder)
        check_first_shell(bin_dir, folder, show)
        folder = os.path.join(work, "sweep")
        os.makedirs(folder)
        sweep(bin_dir, folder)
        folder = os.path.join(work, "break")
        os.makedirs(folder)
        check_break_while_swapped(bin_dir, folder)
    failed = results.count(False)
    print(f"freedos selftest: {results.count(True)} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
