#!/usr/bin/env python3
"""Links 16-bit real-mode objects (g++ -m16) into a DOS MZ program.

Code may exceed one 64 KB segment. Objects are packed into code segments in
the order given; segment i is linked at VMA i<<16, so a code address is
segment<<16 | offset, and function pointers, tables and .init_array hold such
values everywhere. Every segment starts with a head (the far return at offset
0, the far call, one indirect-call thunk per register). A near call whose
target lies in another segment is re-pointed at a stub in the caller's
segment (pushl $target; pushw $far_call; ret) appended after its code, and calls to
the shared indirect-call thunks are re-pointed at the caller segment's own
copy. All data (static data, bss, heap, stack) shares one 64 KB segment with
DS = ES = SS; --data asks DOS for less of it (a small helper program that
starts others leaves them the rest).

A program may carry a section named .resident: it comes first in the load
image, right after the PSP, in a segment of its own at offset 0 (code, data
and stack together). It is what stays in memory while the rest is swapped
out, so it must reach nothing outside itself.

usage: mzlink.py --out X.EXE --work DIR [--ld LD] [--cc CC] [--limit N]
                 [--stack N] [--data N] [--report FILE] objects...
"""
import argparse
import os
import re
import struct
import subprocess
import sys

REGISTERS = ["eax", "ebx", "ecx", "edx", "esi", "edi", "ebp"]
# 66 68 imm32 (pushl target), 68 imm16 (pushw far_call), C3 (ret). A jmp
# rel16 back to the far call from a stub past 8000h must wrap past FFFFh,
# which QEMU's TCG does not always do (it went on at CS:10000h+); the ret
# loads the offset as it is.
STUB_SIZE = 10
SEGMENT = 0x10000
MAX_SEGMENTS = 8


def run(cmd):
    result = subprocess.run(cmd, capture_output=True, text=True)
    if result.returncode != 0:
        sys.stderr.write(" ".join(cmd) + "\n" + result.stdout + result.stderr)
        sys.exit(1)
    return result.stdout


def head_source(segment):
    """The far-call machinery that every code segment carries at offset 0."""
    s = segment
    lines = [
        f'.section .text.far_head{s},"ax",@progbits',
        ".code16",
        f".globl __far_ret_{s}",
        f"__far_ret_{s}:",
        # A callee reached by a far call returns here (offset 0): take the
        # caller's CS:IP from the slot and release it after reading it.
        "    movl rt_far_sp, %ecx",
        "    subl $6, %ecx",
        "    pushw 4(%ecx)",
        "    pushw (%ecx)",
        "    movl %ecx, rt_far_sp",
        "    lretw",
        f".globl __far_call_{s}",
        f"__far_call_{s}:",
        # The stack reaching the heap, or the slots running out, ends the
        # program through the runtime's handler in the first segment.
        "    cmpl rt_stack_limit, %esp",
        "    jb 9f",
        "    movl rt_far_sp, %eax",
        "    cmpl rt_far_limit, %eax",
        "    jae 9f",
        # Stack: target, return offset, arguments. The slot is claimed before
        # it is written, so an interrupt handler's calls never overwrite it.
        "    popl %eax",
        "    popl %ecx",
        "    movl rt_far_sp, %edx",
        "    addl $6, rt_far_sp",
        "    movl %ecx, (%edx)",
        "    movw %cs, 4(%edx)",
        "    pushl $0",
        "    movl %eax, %ecx",
        "    shrl $16, %ecx",
        "    pushw rt_seg_para(,%ecx,2)",
        "    pushw %ax",
        "    lretw",
        "9:  pushw rt_seg_para",
        "    pushw $rt_stack_overflow",
        "    lretw",
    ]
    for reg in REGISTERS:
        name = f"__thunk_{s}_{reg}"
        if s == 0:
            lines += [f".globl __x86_indirect_thunk_{reg}", f"__x86_indirect_thunk_{reg}:"]
        lines += [
            f".globl {name}",
            f"{name}:",
            f"    pushl %{reg}",
            f"    cmpw ${s}, 2(%esp)",
            f"    jne __far_call_{s}",
        ]
        if s != 0:
            lines.append("    movw $0, 2(%esp)")
        lines.append("    retl")
    lines.append(".code16gcc")
    return "\n".join(lines) + "\n"


def data_sections():
    return """
  .data 0 : AT(ALIGN(__code_end, 16)) {
    LONG(0) LONG(0) LONG(0) LONG(0)
    *(.rodata .rodata.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT(.init_array.*))) KEEP(*(.init_array .ctors))
    __init_array_end = .;
    *(.data .data.*)
    . = ALIGN(16);
  }
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(16);
    __bss_end = .;
  }
  __heap_start = .;
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.text.far_head*) }
"""


def single_script(first):
    """First pass: one unbounded code section, only to learn what survives.
    The start-up objects come first, as in the final link, so that their
    16-bit references to the first segment fit."""
    placed = " ".join(f"{o}(.text .text.*)" for o in first)
    return (
        "ENTRY(_start)\nSECTIONS {\n"
        f"  .text 0 : AT(0) {{ KEEP(*(.text.far_head0)) {placed} *(.text .text.*) }}\n"
        "  __code_end = LOADADDR(.text) + SIZEOF(.text);\n"
        "  .resident 0 : AT(0x200000) { KEEP(*(.resident)) }\n"
        + data_sections().replace("*(.text.far_head*)", "")
        + "}\n"
    )


def segment_script(segments, stub_counts, stack, data_size):
    out = ["ENTRY(_start)", "SECTIONS {"]
    out.append("  .resident 0 : AT(0) { KEEP(*(.resident)) . = ALIGN(16); }")
    out.append('  ASSERT(SIZEOF(.resident) <= 0x10000, "the resident part exceeds 64 KB")')
    previous = ".resident"
    for i, objects in enumerate(segments):
        at = f"ALIGN(LOADADDR({previous}) + SIZEOF({previous}), 16)"
        body = [f"KEEP(*(.text.far_head{i}))"]
        for obj in objects:
            body.append(f"{obj}(.text .text.*)")
        body.append(f"__stubs_{i} = .;")
        body.append(f". = . + {stub_counts[i] * STUB_SIZE};")
        body.append(f"__text_end_{i} = .;")
        out.append(f"  .text{i} {i << 16:#x} : AT({at}) {{\n    " + "\n    ".join(body) + "\n  }")
        out.append(f"  ASSERT(__text_end_{i} - {i << 16:#x} <= 0x10000, \"code segment {i} exceeds 64 KB\")")
        previous = f".text{i}"
    out.append(f"  __code_end = LOADADDR({previous}) + SIZEOF({previous});")
    out.append(data_sections().replace("*(.text.far_head*)", ""))
    out.append(f'  ASSERT(__heap_start <= {data_size:#x} - {stack}, "static data leaves no room for the stack")')
    out.append("}")
    return "\n".join(out) + "\n"


MAP_LINE = re.compile(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S+)$")


def text_sizes(map_file):
    """Bytes of surviving .text input sections per object, from an ld map."""
    sizes = {}
    in_map = False
    pending = None
    with open(map_file) as f:
        for line in f:
            if line.startswith("Linker script and memory map"):
                in_map = True
                continue
            if not in_map:
                continue
            m = re.match(r"^ (\.text\S*)(.*)$", line.rstrip("\n"))
            if m:
                rest = m.group(2)
                if not rest.strip():
                    pending = m.group(1)
                    continue
                line = rest
                pending = m.group(1)
            if pending is None:
                continue
            m = MAP_LINE.match(" " + line.strip()) if line.strip().startswith("0x") else None
            if m:
                size = int(m.group(2), 16)
                obj = m.group(3)
                if size and obj.endswith((".o", ".obj")):
                    sizes[obj] = sizes.get(obj, 0) + size
            pending = None
    return sizes


def symbols(elf, nm):
    table = {}
    for line in run([nm, elf]).splitlines():
        parts = line.split()
        if len(parts) == 3:
            table[parts[2]] = int(parts[0], 16)
    return table


def sections(elf, readelf):
    """name -> (vma, file offset, size) of the ELF's allocated sections."""
    table = {}
    for line in run([readelf, "-SW", elf]).splitlines():
        m = re.match(r"\s*\[\s*\d+\]\s+(\S+)\s+(\S+)\s+([0-9a-f]+)\s+([0-9a-f]+)\s+([0-9a-f]+)", line)
        if m:
            table[m.group(1)] = (int(m.group(3), 16), int(m.group(4), 16), int(m.group(5), 16), m.group(2))
    return table


def pc32_sites(elf, readelf):
    """Offsets of every R_386_PC32 relocation kept in the code sections."""
    sites = []
    current = None
    for line in run([readelf, "-rW", elf]).splitlines():
        m = re.match(r"Relocation section '\.rel(\.\S+)'", line)
        if m:
            current = m.group(1)
            continue
        if current is None or not current.startswith(".text"):
            continue
        parts = line.split()
        if len(parts) >= 3 and parts[2] == "R_386_PC32":
            sites.append(int(parts[0], 16))
    return sites


def plan(objects, sizes, limit, fixed_first):
    """Packs objects into segments in order; the start-up objects go first."""
    segments = [[]]
    used = [0]
    ordered = [o for o in objects if o in fixed_first] + [o for o in objects if o not in fixed_first]
    for obj in ordered:
        size = sizes.get(obj, 0)
        if size == 0:
            segments[-1].append(obj)
            continue
        if used[-1] + size > limit and segments[-1]:
            segments.append([])
            used.append(0)
        segments[-1].append(obj)
        used[-1] += size
    return segments, used


def read_callgraph(path, objects):
    """(object, object) -> calls, from the lines of tools/dos/callgraph.py;
    a unit is matched to the object whose path ends in its name."""
    by_unit = {}
    for obj in objects:
        base = re.sub(r"\.(o|obj)$", "", obj)
        m = re.search(r"(src/.*)$", base.replace(os.sep, "/"))
        if m:
            by_unit[m.group(1)] = obj
    weights = {}
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) != 3 or line.startswith("#"):
                continue
            a, b = by_unit.get(parts[1]), by_unit.get(parts[2])
            if a and b:
                weights[(a, b)] = weights.get((a, b), 0) + int(parts[0])
                weights[(b, a)] = weights[(a, b)]
    return weights


def plan_by_calls(objects, sizes, limit, fixed_first, weights):
    """Packs objects into segments so that the calls between segments are
    few: the start-up objects open the first segment; each segment then
    takes, while one fits, the object with the most calls into it (the one
    with the most calls of all when none calls into it). Every far call
    costs some twenty instructions, a near one none."""
    segments = [[o for o in objects if o in fixed_first]]
    used = [sum(sizes.get(o, 0) for o in segments[0])]
    rest = [o for o in objects if o not in fixed_first]
    heat = {o: 0 for o in objects}
    for (a, _), n in weights.items():
        heat[a] += n
    # Objects with no code go where they stood; they need no room.
    segments[0].extend(o for o in rest if sizes.get(o, 0) == 0)
    rest = [o for o in rest if sizes.get(o, 0) > 0]
    into = {o: sum(weights.get((o, s), 0) for s in segments[0]) for o in rest}
    while rest:
        fitting = [o for o in rest if used[-1] + sizes[o] <= limit]
        if not fitting:
            if not segments[-1]:
                fitting = rest[:1]
            else:
                segments.append([])
                used.append(0)
                into = {o: 0 for o in rest}
                continue
        best = max(fitting, key=lambda o: (into[o], heat[o], -rest.index(o)))
        rest.remove(best)
        segments[-1].append(best)
        used[-1] += sizes[best]
        for o in rest:
            into[o] += weights.get((o, best), 0)
    return segments, used


def com_script(stack):
    """A .COM program: code and data in one segment from offset 100h."""
    return f"""ENTRY(_start)
SECTIONS {{
  .com 0x100 : AT(0x100) {{
    KEEP(*(.text._start)) KEEP(*(.text.far_head0)) *(.text .text.*)
    . = ALIGN(16);
    *(.rodata .rodata.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT(.init_array.*))) KEEP(*(.init_array .ctors))
    __init_array_end = .;
    *(.data .data.*)
  }}
  .bss (NOLOAD) : {{
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(16);
    __bss_end = .;
  }}
  __heap_start = .;
  ASSERT(__heap_start <= 0x10000 - {stack}, "a .COM program must fit one 64 KB segment")
  /DISCARD/ : {{ *(.comment) *(.note*) *(.eh_frame*) }}
}}
"""


def link_com(args, ld_common, head, objects, objcopy):
    script = os.path.join(args.work, "com.ld")
    with open(script, "w") as f:
        f.write(com_script(args.stack))
    elf = os.path.join(args.work, "com.elf")
    run(ld_common + ["-T", script, "-o", elf, head] + objects)
    run([objcopy, "-O", "binary", "--only-section=.com", elf, args.out])
    nm = os.path.join(os.path.dirname(args.ld), "nm") if os.sep in args.ld else "nm"
    syms = symbols(elf, nm)
    with open(args.out, "r+b") as f:
        f.seek(syms["rt_seg_para"] - 0x100)
        f.write(struct.pack("<H", 0))
        f.seek(syms["rt_seg_count"] - 0x100)
        f.write(struct.pack("<H", 1))
    size = os.path.getsize(args.out)
    sys.stdout.write(f"{os.path.basename(args.out)}: {size} bytes\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--ld", default="ld")
    parser.add_argument("--cc", default="gcc")
    parser.add_argument("--limit", type=lambda v: int(v, 0), default=0xE800)
    parser.add_argument("--stack", type=lambda v: int(v, 0), default=0x2000)
    parser.add_argument("--data", type=lambda v: int(v, 0), default=SEGMENT,
                        help="bytes of data segment to ask for (.EXE only; the stack starts at its top)")
    parser.add_argument("--first", action="append", default=[])
    parser.add_argument("--callgraph", help="calls between units (tools/dos/callgraph.py): units that call each"
                        " other often share a segment")
    parser.add_argument("--report")
    parser.add_argument("--com", action="store_true")
    parser.add_argument("objects", nargs="+")
    args = parser.parse_args()

    tools = os.path.dirname(args.ld) if os.sep in args.ld else ""
    nm = os.path.join(tools, "nm") if tools else "nm"
    readelf = os.path.join(tools, "readelf") if tools else "readelf"
    objcopy = os.path.join(tools, "objcopy") if tools else "objcopy"
    os.makedirs(args.work, exist_ok=True)
    objects = [os.path.abspath(o) for o in args.objects]
    first = [o for o in objects if any(f in o for f in args.first)]

    heads = []
    for s in range(MAX_SEGMENTS):
        src = os.path.join(args.work, f"head{s}.s")
        obj = os.path.join(args.work, f"head{s}.o")
        with open(src, "w") as f:
            f.write(head_source(s))
        run([args.cc, "-m16", "-c", "-Wa,--noexecstack", "-x", "assembler", src, "-o", obj])
        heads.append(obj)

    ld_common = [args.ld, "-m", "elf_i386", "--gc-sections", "--no-warn-rwx-segments", "-nostdlib", "-static"]

    if args.com:
        link_com(args, ld_common, heads[0], objects, objcopy)
        return

    # Pass 1: what survives garbage collection, and how big it is.
    script1 = os.path.join(args.work, "pass1.ld")
    with open(script1, "w") as f:
        f.write(single_script(first))
    map1 = os.path.join(args.work, "pass1.map")
    elf1 = os.path.join(args.work, "pass1.elf")
    run(ld_common + ["-T", script1, "-Map", map1, "-o", elf1, heads[0]] + objects)
    sizes = text_sizes(map1)
    if args.callgraph:
        segments, used = plan_by_calls(objects, sizes, args.limit, first, read_callgraph(args.callgraph, objects))
    else:
        segments, used = plan(objects, sizes, args.limit, first)
    if len(segments) > MAX_SEGMENTS:
        sys.exit("mzlink: too many code segments")

    stub_counts = [0] * len(segments)
    while True:
        script = os.path.join(args.work, "final.ld")
        with open(script, "w") as f:
            f.write(segment_script(segments, stub_counts, args.stack, args.data))
        elf = os.path.join(args.work, "final.elf")
        run(ld_common + ["--emit-relocs", "-T", script, "-Map", os.path.join(args.work, "final.map"),
                         "-o", elf] + heads[: len(segments)] + objects)
        syms = symbols(elf, nm)
        secs = sections(elf, readelf)
        images = {}
        for i in range(len(segments)):
            vma, offset, size, _ = secs[f".text{i}"]
            with open(elf, "rb") as f:
                f.seek(offset)
                images[i] = bytearray(f.read(size))
        thunks = {syms[f"__thunk_0_{r}"]: r for r in REGISTERS}
        needed = [dict() for _ in segments]
        patches = []
        for site in pc32_sites(elf, readelf):
            seg = site >> 16
            if seg >= len(segments):
                continue
            image = images[seg]
            local = site - (seg << 16)
            displacement = struct.unpack_from("<i", image, local)[0]
            target = (site + 4 + displacement) & 0xFFFFFFFF
            opcode = image[local - 1]
            if target in thunks:
                if seg != 0:
                    patches.append((seg, local, syms[f"__thunk_{seg}_{thunks[target]}"]))
                continue
            if target >> 16 == seg:
                continue
            if opcode != 0xE8:
                sys.exit(f"mzlink: a jump at {site:#x} leaves its segment for {target:#x}")
            needed[seg].setdefault(target, len(needed[seg]))
            patches.append((seg, local, ("stub", target)))
        counts = [len(n) for n in needed]
        if all(c <= r for c, r in zip(counts, stub_counts)):
            break
        stub_counts = [max(c, r) for c, r in zip(counts, stub_counts)]

    for seg, local, target in patches:
        image = images[seg]
        if isinstance(target, tuple):
            target = syms[f"__stubs_{seg}"] + needed[seg][target[1]] * STUB_SIZE
        struct.pack_into("<i", image, local, target - ((seg << 16) + local + 4))
    for seg, table in enumerate(needed):
        base = syms[f"__stubs_{seg}"] - (seg << 16)
        far_call = syms[f"__far_call_{seg}"] - (seg << 16)
        for target, index in table.items():
            at = base + index * STUB_SIZE
            stub = b"\x66\x68" + struct.pack("<I", target) + b"\x68" + struct.pack("<H", far_call) + b"\xC3"
            images[seg][at:at + STUB_SIZE] = stub

    data_path = os.path.join(args.work, "data.bin")
    run([objcopy, "-O", "binary", "--only-section=.data", elf, data_path])
    with open(data_path, "rb") as f:
        data = bytearray(f.read())
    data_vma = secs[".data"][0]
    if data_vma != 0:
        sys.exit("mzlink: data does not start at offset 0")

    image = bytearray()
    if ".resident" in secs and secs[".resident"][2]:
        _, offset, size, _ = secs[".resident"]
        with open(elf, "rb") as f:
            f.seek(offset)
            image += f.read(size)
        image += bytes(-len(image) % 16)
    resident = len(image)
    paragraphs = []
    for i in range(len(segments)):
        paragraphs.append(len(image) // 16)
        image += images[i]
        image += bytes(-len(image) % 16)
    data_para = len(image) // 16
    table = syms["rt_seg_para"]
    for i, para in enumerate(paragraphs):
        struct.pack_into("<H", data, table + 2 * i, para)
    struct.pack_into("<H", data, syms["rt_seg_count"], len(segments))
    data += bytes(-len(data) % 16)
    image += data

    entry = syms["_start"]
    if entry >> 16 != 0:
        sys.exit("mzlink: _start is not in the first code segment")
    extra = args.data // 16 - len(data) // 16
    total = 32 + len(image)
    header = struct.pack(
        "<2sHHHHHHHHHHHHH", b"MZ", total % 512, (total + 511) // 512, 0, 2, extra, extra,
        data_para, args.data - 4, 0, entry, paragraphs[0], 0x1C, 0)
    header += bytes(32 - len(header))
    with open(args.out, "wb") as f:
        f.write(header + image)

    heap = (SEGMENT if args.com else args.data) - syms["__heap_start"]
    lines = [f"{os.path.basename(args.out)}: {total} bytes, {len(segments)} code segment(s)"]
    if resident:
        lines.append(f"  resident part: {resident} bytes")
    for i in range(len(segments)):
        end = syms[f"__text_end_{i}"] - (i << 16)
        lines.append(f"  code segment {i}: {end} bytes ({counts[i]} far-call stubs)")
    bss = syms["__bss_end"] - syms["__bss_start"]
    lines.append(f"  data segment: {len(data)} bytes initialised, {bss} bytes bss, "
                 f"{heap} bytes for heap and stack")
    lines.append(f"  memory block: {(len(image) + 256) // 16 + extra} paragraphs with the PSP")
    text = "\n".join(lines) + "\n"
    sys.stdout.write(text)
    if args.report:
        with open(args.report, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
