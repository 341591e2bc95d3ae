#!/usr/bin/env python3
"""Boots the FreeDOS kernel in QEMU, headless, and runs one DOS job on it.

The machine: a 1.44 MB boot floppy A: with the kernel, FDCONFIG.SYS and the
built programs; the job's drives as FAT16 hard disks C:, D:, ... (one MBR
partition each, seen by the BIOS as virtio disks); no command processor.
SHELL= names QEXIT.EXE, which runs the job's program and then ends QEMU
through the isa-debug-exit device at port F4h. Disk images are made with
dosfstools and mtools, without root, and read back with mtools once QEMU
has ended.

As a command:
    freedos.py --bin build-dos [--drive C=DIR]... [--cwd \\SUB] [--env N=V]...
               [--stdin FILE] [--timeout 30] PROGRAM [TAIL]
runs PROGRAM (e.g. A:\\DOSSH.EXE) through RUN.EXE, prints its standard output
and standard error, copies the drives back into their folders and exits with
the program's status (125 when it did not finish).

    freedos.py --bin build-dos [--drive C=DIR]... --type 'cd docs\n'
boots with A:\\DOSSH.EXE itself as SHELL=, types the text at its prompt
(escapes as in Python: \\n is Enter, \\x03 is Ctrl-C, \\x1b is Esc) and
prints the text screen afterwards, one line per row, then the cursor.
"""
import argparse
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
KERNEL_DIR = os.path.join(HERE, "freedos")
SECTOR = 512
# Hard disks: 16 heads, 63 sectors per track, the partition from sector 63.
HEADS, TRACK = 16, 63
# FAT16 addressed by LBA: with type 06h the kernel addresses sectors by CHS,
# and the BIOS of a small disk counts fewer sectors per track than 63.
PARTITION_TYPE = 0x0E
DISK_CYLINDERS = 8  # 4 MB in 512-byte clusters: room for any case
FLOPPY_KB = 1440
# What the BIOS sees as the hard disks: virtio hung none of 1,200 boots here
# (8 at a time), IDE 2 of 200.
DISK_DEVICE = "virtio-blk-pci"
# TCG boots in 0.2 s, KVM took 16 s here; DOSSH_QEMU_ACCEL=kvm runs a check where
# real-mode segment limits must hold (TCG does not enforce them).
ACCEL = os.environ.get("DOSSH_QEMU_ACCEL", "tcg")
EXIT_PORT_DEVICE = "isa-debug-exit,iobase=0xf4,iosize=0x04"


def run_tool(*argv, stdin=None):
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, input=stdin)


def lay_boot_sector(image, offset, boot_file, drive_number):
    """Lays a FreeDOS boot sector over the one mkfs.fat wrote, keeping its BPB
    (bytes 3-3Dh), with the BIOS drive number at 24h."""
    with open(os.path.join(KERNEL_DIR, boot_file), "rb") as f:
        boot = f.read()
    with open(image, "r+b") as f:
        f.seek(offset)
        current = bytearray(f.read(SECTOR))
        current[0:3] = boot[0:3]
        current[0x3E:0x200] = boot[0x3E:0x200]
        current[0x24] = drive_number
        f.seek(offset)
        f.write(current)


class Image:
    """A FAT file system in an image file: `spec` is what mtools takes."""

    def __init__(self, path, offset=0):
        self.path, self.offset = path, offset
        self.spec = f"{path}@@{offset}" if offset else path

    def put(self, folder):
        """Copies a host folder's contents into the root."""
        entries = sorted(os.listdir(folder)) if folder and os.path.isdir(folder) else []
        if entries:
            run_tool("mcopy", "-i", self.spec, "-s", "-p", "-m", "-Q", "-o",
                     *[os.path.join(folder, e) for e in entries], "::/")

    def put_file(self, name, data):
        with tempfile.NamedTemporaryFile() as f:
            f.write(data)
            f.flush()
            run_tool("mcopy", "-i", self.spec, "-o", f.name, f"::/{name}")

    def mkdir(self, name):
        run_tool("mmd", "-i", self.spec, f"::/{name}")

    def get(self, folder):
        """Replaces a host folder's contents by the image's root."""
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        listing = subprocess.run(["mdir", "-i", self.spec, "-b", "-a", "::/"], capture_output=True)
        if listing.returncode != 0 or not listing.stdout.strip():
            return
        run_tool("mcopy", "-i", self.spec, "-s", "-p", "-m", "-n", "-Q", "::/*", folder)

    def read(self, name):
        """A file of the root, or None."""
        result = subprocess.run(["mtype", "-i", self.spec, f"::/{name}"], capture_output=True)
        return result.stdout if result.returncode == 0 else None


def make_floppy(path, boot=True):
    """A 1.44 MB FAT12 floppy; bootable with the kernel when boot is set."""
    if os.path.exists(path):
        os.unlink(path)
    run_tool("mkfs.fat", "-C", "-F", "12", path, str(FLOPPY_KB))
    image = Image(path)
    if boot:
        lay_boot_sector(path, 0, "BOOT12.BIN", 0x00)
        run_tool("mcopy", "-i", path, os.path.join(KERNEL_DIR, "KERNEL.SYS"), "::/KERNEL.SYS")
    return image


def mbr_code():
    """The master boot record's code (mbr.S beside this file), assembled
    with binutils, which the DOS build needs anyway."""
    with tempfile.TemporaryDirectory() as work:
        obj, out = os.path.join(work, "mbr.o"), os.path.join(work, "mbr.bin")
        run_tool("as", "--32", "-o", obj, os.path.join(HERE, "mbr.S"))
        run_tool("ld", "-m", "elf_i386", "-Ttext=0x600", "--oformat=binary", "-o", out, obj)
        with open(out, "rb") as f:
            code = f.read()
    if len(code) > 0x1BE:
        raise ValueError("the master boot record's code runs into the partition table")
    return code


def make_hard_disk(path, boot=False, cylinders=DISK_CYLINDERS):
    """A hard disk with one primary FAT16 partition."""
    sectors = cylinders * HEADS * TRACK
    start = TRACK
    count = sectors - start
    with open(path, "wb") as f:
        f.truncate(sectors * SECTOR)
        mbr = bytearray(SECTOR)

        def chs(lba):
            c, rest = divmod(lba, HEADS * TRACK)
            h, s = divmod(rest, TRACK)
            return bytes([h, ((c >> 2) & 0xC0) | (s + 1), c & 0xFF])

        entry = bytes([0x80 if boot else 0x00]) + chs(start) + bytes([PARTITION_TYPE]) + chs(sectors - 1)
        entry += start.to_bytes(4, "little") + count.to_bytes(4, "little")
        if boot:
            code = mbr_code()
            mbr[0:len(code)] = code
        mbr[0x1BE:0x1CE] = entry
        mbr[0x1FE:0x200] = b"\x55\xAA"
        f.write(mbr)
    run_tool("mkfs.fat", "-F", "16", "-s", "1", f"--offset={start}", "-h", str(start),
             "-S", str(SECTOR), path, str(count // 2))
    image = Image(path, start * SECTOR)
    if boot:
        lay_boot_sector(path, start * SECTOR, "BOOT16.BIN", 0x80)
        run_tool("mcopy", "-i", image.spec, os.path.join(KERNEL_DIR, "KERNEL.SYS"), "::/KERNEL.SYS")
    return image


def config_sys(shell_line):
    # SWITCHES=/F /N: no pause before the configuration, no F5/F8 keys.
    return (f"SWITCHES=/F /N\r\nFILES=40\r\nBUFFERS=20\r\nLASTDRIVE=Z\r\nSHELL={shell_line}\r\n").encode("latin-1")


class Machine:
    """One QEMU run: the disks, how to boot, keys to type, and the outcome."""

    def __init__(self, floppy=None, disks=(), boot_from="a", empty_floppy=False, memory_mb=16):
        self.floppy = floppy            # path of A:'s image, or None
        self.disks = list(disks)        # paths of the hard disks, C: first
        self.boot_from = boot_from      # "a" (floppy) or "c" (first hard disk)
        self.empty_floppy = empty_floppy  # a floppy drive without a disk: B:, or A: with no floppy
        self.memory_mb = memory_mb
        self.exit_status = None         # the byte written to port F4h; None when it never came
        self.seconds = 0.0
        self.screens = []               # the screens that "screen" entries of the keys read

    def command(self, monitor=None):
        cmd = ["qemu-system-i386", "-machine", "pc", "-accel", ACCEL, "-m", str(self.memory_mb),
               "-display", "none", "-vga", "std", "-no-reboot", "-nodefaults", "-serial", "none",
               "-parallel", "none", "-device", EXIT_PORT_DEVICE]
        cmd += ["-monitor", f"unix:{monitor},server,nowait" if monitor else "none"]
        # QEMU's own diagnostics for a run that goes wrong, e.g. "-d nochain" or
        # "-d exec -D trace.log".
        cmd += os.environ.get("DOSSH_QEMU_EXTRA", "").split()
        if self.floppy:
            cmd += ["-drive", f"file={self.floppy},format=raw,if=none,id=fda",
                    "-device", "floppy,unit=0,drive=fda,drive-type=144"]
        if self.empty_floppy:
            unit = 1 if self.floppy else 0
            cmd += ["-drive", "if=none,id=fdx", "-device", f"floppy,unit={unit},drive=fdx,drive-type=144"]
        if self.boot_from == "a":
            cmd += ["-global", "isa-fdc.bootindexA=0"]
        for index, disk in enumerate(self.disks):
            boot = 0 if self.boot_from == "c" and index == 0 else index + 1
            cmd += ["-drive", f"file={disk},format=raw,if=none,id=hd{index},cache=unsafe",
                    "-device", f"{DISK_DEVICE},drive=hd{index},bootindex={boot}"]
        return cmd

    def run(self, timeout=30, keys=None, log=None):
        """Boots and waits for the exit port; keys is a list of (seconds,
        monitor command) sent in order once QEMU is up (`sendkey ctrl-c`, or
        "screen", which keeps a copy of the text screen in self.screens).
        Returns the exit status or None (a hang, stopped at the timeout)."""
        monitor_dir = tempfile.mkdtemp(prefix="qmon") if keys else None
        monitor = os.path.join(monitor_dir, "m") if keys else None
        start = time.monotonic()
        try:
            process = subprocess.Popen(self.command(monitor), stdin=subprocess.DEVNULL,
                                       stdout=log or subprocess.DEVNULL, stderr=subprocess.STDOUT)
            try:
                if keys:
                    send_keys(monitor, keys, start + timeout, self.screens)
                code = process.wait(timeout=max(0.1, start + timeout - time.monotonic()))
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
                code = None
        finally:
            if monitor_dir:
                shutil.rmtree(monitor_dir, ignore_errors=True)
        self.seconds = time.monotonic() - start
        self.exit_status = code >> 1 if code is not None and code & 1 else None
        return self.exit_status


def send_keys(monitor, keys, deadline, screens=None):
    """Types into the guest through the human monitor: each entry waits its
    delay, then sends its command (`sendkey a`, `sendkey ret`, ...). The
    command "screen" reads the text screen from the guest's memory instead
    and appends it to `screens` as a SCREEN.COM capture would hold it."""
    sock = None
    while sock is None and time.monotonic() < deadline:
        try:
            sock = socket.socket(socket.AF_UNIX)
            sock.connect(monitor)
        except OSError:
            sock = None
            time.sleep(0.02)
    if sock is None:
        return
    with sock:
        sock.settimeout(2)
        try:
            monitor_reply(sock)  # the greeting and the first prompt
            for delay, line in keys:
                time.sleep(delay)
                if line == "screen":
                    sock.sendall(b"xp /2000xh 0xb8000\n")
                    cells = bytearray()
                    for word in monitor_reply(sock).split():
                        if word.startswith("0x") and len(word) == 6:
                            cells += int(word, 16).to_bytes(2, "little")
                    sock.sendall(b"xp /2xb 0x450\n")
                    cursor = bytes(int(word, 16) for word in monitor_reply(sock).split()
                                   if word.startswith("0x") and len(word) == 4)
                    if screens is not None:
                        screens.append(bytes(cells) + (cursor + bytes(2))[:2])
                    continue
                sock.sendall(line.encode() + b"\n")
                monitor_reply(sock)
        except OSError:
            return


def monitor_reply(sock):
    """What the monitor says up to its next prompt."""
    data = b""
    while not data.endswith(b"(qemu) "):
        chunk = sock.recv(65536)
        if not chunk:
            break
        data += chunk
    return data.decode("latin-1")


# Monitor key names for the characters a typed line can hold.
KEY_NAMES = {" ": "spc", "\n": "ret", "-": "minus", "=": "equal", "/": "slash", "\\": "backslash",
             ".": "dot", ",": "comma", ";": "semicolon", "'": "apostrophe", "[": "bracket_left",
             "]": "bracket_right", "`": "grave_accent", "*": "shift-8", "\t": "tab"}
CONTROL_KEYS = {"\x03": "ctrl-c", "\x1b": "esc", "\b": "backspace", "\r": "ret"}
SHIFTED = {"!": "1", "@": "2", "#": "3", "$": "4", "%": "5", "^": "6", "&": "7", "(": "9", ")": "0",
           "_": "minus", "+": "equal", "|": "backslash", ":": "semicolon", '"': "apostrophe",
           "<": "comma", ">": "dot", "?": "slash", "{": "bracket_left", "}": "bracket_right", "~": "grave_accent"}


def typed(text, delay=0.05):
    """Monitor commands that type text (a line feed is Enter, \\x03 Ctrl-C,
    \\x1b Esc, \\b Backspace)."""
    keys = []
    for c in text:
        if c in CONTROL_KEYS:
            name = CONTROL_KEYS[c]
        elif c in KEY_NAMES:
            name = KEY_NAMES[c]
        elif c in SHIFTED:
            name = "shift-" + SHIFTED[c]
        elif c.isupper():
            name = "shift-" + c.lower()
        else:
            name = c
        keys.append((delay, f"sendkey {name}"))
    return keys


def screen_text(data):
    """The text of a SCREEN.COM capture: 25 lines, trailing blanks removed,
    and the cursor as (column, row)."""
    cells = data[:4000]
    lines = []
    for row in range(25):
        line = bytes(cells[(row * 80 + col) * 2] for col in range(80)).decode("cp437")
        lines.append(line.rstrip())
    cursor = (data[4000], data[4001]) if len(data) >= 4002 else None
    return lines, cursor


def programs(bin_dir):
    """The programs of a DOS build: the shell in the build folder, the test
    programs in its test/ folder (full paths)."""
    folders = [bin_dir, os.path.join(bin_dir, "test")]
    return sorted(os.path.join(folder, name) for folder in folders if os.path.isdir(folder)
                  for name in os.listdir(folder) if name.endswith((".EXE", ".COM")))


JOB_DIR = "JOB"  # A:\JOB holds the job and its results
RUN_SHELL = f"A:\\QEXIT.EXE A:\\RUN.EXE A:\\{JOB_DIR}"


def boot_floppy(path, programs_dir, shell_line=RUN_SHELL, extra=None):
    """The boot floppy: the kernel, FDCONFIG.SYS naming shell_line as
    SHELL=, and the programs of a folder (and of `extra`) in the root."""
    floppy = make_floppy(path)
    names = programs(programs_dir)
    if extra and os.path.isdir(extra):
        names += [os.path.join(extra, n) for n in sorted(os.listdir(extra))]
    if names:
        run_tool("mcopy", "-i", floppy.spec, "-s", "-o", *names, "::/")
    floppy.put_file("FDCONFIG.SYS", config_sys(shell_line))
    return floppy


class Job:
    """One program run by RUN.EXE on a fresh boot; the drives are host
    folders copied onto the disks and back. The fields are those of the
    DOSBox runner's job, so that a case prepared for one runs on the other."""

    def __init__(self, program, tail="", drives=None, cwd="\\", env=None, stdin=None, sidecars=None):
        self.program, self.tail, self.cwd = program, tail, cwd
        self.drives = drives or {}      # letter (C, D, ...) -> host folder
        self.env = env                  # list of NAME=value, or None: the boot's own
        self.stdin = stdin              # bytes, or None for NUL
        self.sidecars = sidecars or {}  # more files for A:\JOB: name -> bytes
        self.out = b""
        self.err = b""
        self.status = None              # None when the job never finished


def job_files(job, folder):
    """A:\JOB as a host folder: CMD, ENV, IN, CWD and the sidecars."""
    os.makedirs(folder)
    files = {"CMD": job.program.encode("latin-1") + b"\r\n" + job.tail.encode("latin-1") + b"\r\n"}
    if job.env is not None:
        files["ENV"] = "".join(e + "\r\n" for e in job.env).encode("latin-1")
    if job.stdin is not None:
        files["IN"] = job.stdin
    if job.drives:
        files["CWD"] = ("C:" + job.cwd + "\r\n").encode("latin-1")
    files.update(job.sidecars)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def run_job(job, floppy_template, timeout=30, attempts=2, floppy_files=None, empty_floppy=False):
    """Runs a job on a copy of the boot floppy (see boot_floppy) with its
    drives as hard disks; a boot that hangs is stopped at the timeout and
    started again, up to `attempts` boots. Fills in out, err, status (and
    seconds, boots), and copies the drives back into their folders.
    floppy_files: a host folder whose contents go into A:'s root too."""
    work = tempfile.mkdtemp(prefix="freedos")
    job.seconds, job.boots = 0.0, 0
    try:
        letters = sorted(job.drives)
        if letters != [chr(ord("C") + i) for i in range(len(letters))]:
            raise ValueError("the drives must be C:, D:, ... without gaps")
        staged = os.path.join(work, "files")
        job_files(job, os.path.join(staged, JOB_DIR))
        if floppy_files and os.path.isdir(floppy_files):
            for name in os.listdir(floppy_files):
                source = os.path.join(floppy_files, name)
                (shutil.copytree if os.path.isdir(source) else shutil.copy)(source, os.path.join(staged, name))
        for attempt in range(attempts):
            floppy = Image(os.path.join(work, "a.img"))
            shutil.copy(floppy_template, floppy.path)
            floppy.put(staged)
            disks = []
            for letter in letters:
                disk = make_hard_disk(os.path.join(work, f"{letter}.img"))
                disk.put(job.drives[letter])
                disks.append(disk)
            machine = Machine(floppy.path, [d.path for d in disks], empty_floppy=empty_floppy)
            machine.run(timeout)
            job.boots = attempt + 1
            job.seconds += machine.seconds
            if machine.exit_status is not None:
                break
        collect_results(floppy, job, machine, work)
        for letter, disk in zip(letters, disks):
            disk.get(job.drives[letter])
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return job


def collect_results(image, job, machine, work):
    """Reads OUT, ERR and STATUS of JOB on the image into the job."""
    results = os.path.join(work, "results")
    os.makedirs(results)
    run_tool("mcopy", "-i", image.spec, "-n", "-Q", f"::/{JOB_DIR}/*", results)
    found = {name.upper(): os.path.join(results, name) for name in os.listdir(results)}
    for name in ("OUT", "ERR"):
        if name in found:
            with open(found[name], "rb") as f:
                setattr(job, name.lower(), f.read())
    text = ""
    if "STATUS" in found:
        with open(found["STATUS"], "rb") as f:
            text = f.read().decode("latin-1").strip()
    job.status = int(text) if text.isdigit() and machine.exit_status is not None else None


def run_job_from_hard_disk(job, programs_dir, timeout=30, files=None):
    """Runs a job with no drives of its own on a machine that boots from its
    hard disk C: (the kernel, the programs, C:\JOB and the contents of the
    folder `files`) and has an empty floppy drive A:."""
    work = tempfile.mkdtemp(prefix="freedos")
    try:
        staged = os.path.join(work, "files")
        if files and os.path.isdir(files):
            shutil.copytree(files, staged)
        job_files(job, os.path.join(staged, JOB_DIR))
        disk = make_hard_disk(os.path.join(work, "c.img"), boot=True)
        run_tool("mcopy", "-i", disk.spec, "-o", *programs(programs_dir), "::/")
        disk.put(staged)
        disk.put_file("FDCONFIG.SYS", config_sys(RUN_SHELL.replace("A:", "C:")))
        machine = Machine(None, [disk.path], boot_from="c", empty_floppy=True)
        machine.run(timeout)
        job.seconds, job.boots = machine.seconds, 1
        collect_results(disk, job, machine, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return job


def keyed_session(bin_dir, drives, text, timeout):
    with tempfile.TemporaryDirectory() as work:
        floppy = boot_floppy(os.path.join(work, "a.img"), bin_dir, shell_line="A:\\DOSSH.EXE")
        disks = []
        for letter in sorted(drives):
            disk = make_hard_disk(os.path.join(work, f"{letter}.img"))
            disk.put(drives[letter])
            disks.append(disk.path)
        keys = [(1.0, "sendkey ret")] + typed(text) + [(0.5, "screen"), (0.1, "quit")]
        machine = Machine(floppy.path, disks)
        machine.run(timeout, keys=keys)
    if not machine.screens:
        sys.exit("freedos: no screen was read")
    lines, cursor = screen_text(machine.screens[0])
    while lines and not lines[-1]:
        lines.pop()
    print("\n".join(lines))
    print(f"(cursor at column {cursor[0]}, row {cursor[1]})" if cursor else "")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, help="folder of DOSSH.EXE, RUN.EXE and QEXIT.EXE")
    parser.add_argument("--drive", action="append", default=[])
    parser.add_argument("--cwd", default="\\")
    parser.add_argument("--env", action="append")
    parser.add_argument("--stdin")
    parser.add_argument("--timeout", type=int, default=30)
    parser.add_argument("--type", help="a keyed session: DOSSH.EXE as SHELL=, these keys typed, the screen shown")
    parser.add_argument("program", nargs="?")
    parser.add_argument("tail", nargs="?", default="")
    args = parser.parse_args()
    drives = {}
    for entry in args.drive:
        letter, _, folder = entry.partition("=")
        drives[letter.upper()] = folder
    if args.type is not None:
        keyed_session(args.bin, drives, args.type.encode("latin-1").decode("unicode_escape"), args.timeout)
        return
    if args.program is None:
        parser.error("a program to run, or --type")
    stdin = None
    if args.stdin:
        with open(args.stdin, "rb") as f:
            stdin = f.read()
    job = Job(args.program, args.tail, drives, args.cwd, args.env, stdin)
    with tempfile.TemporaryDirectory() as work:
        template = boot_floppy(os.path.join(work, "a.img"), args.bin)
        run_job(job, template.path, args.timeout)
    sys.stdout.buffer.write(job.out)
    sys.stdout.flush()
    sys.stderr.buffer.write(job.err)
    if job.status is None:
        sys.stderr.write("freedos: the program did not finish\n")
        sys.exit(125)
    if job.status >= 0x10000:
        sys.exit(100 + job.status - 0x10000)
    sys.exit(job.status & 0xFF)


if __name__ == "__main__":
    main()
