#!/usr/bin/env python3
"""The shell's call graph between its units, measured on the host build, for
mzlink to keep units that call each other often in one code segment.

Reads callgrind profiles of a host build with debug names, finds for every
caller and callee the DOS object that defines a function of that name (the
names of the DOS build's objects, from nm), and writes one line per pair of
units: the calls counted between them, then the two units (paths below the
source tree, e.g. src/exec/execute.cpp). Calls inside one unit, and calls of
functions the DOS build does not have, are left out.

usage: callgraph.py --objects DIR --out FILE callgrind.out...
  --objects   the DOS build's object folder (CMakeFiles/dossh_exe_objects.dir)
"""
import argparse
import collections
import os
import re
import subprocess

# The host's C library spells these out under other names; on DOS they are
# the runtime's.
RUNTIME_ALIASES = re.compile(r"^__(mem|str|wmem)\w*_(avx|sse|evex|erms|unaligned)")


def base_name(name):
    """A function name without its parameters, clone suffixes and recursion
    marks, the same for the host's and the DOS build's spelling."""
    name = re.sub(r"'\d+$", "", name)
    name = re.sub(r" \[clone [^]]*\]", "", name)
    name = re.sub(r"\.(part|constprop|isra|cold)\.\d+", "", name)
    depth = 0
    for i, c in enumerate(name):
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        elif c == "(" and depth == 0 and i > 0 and not name.startswith("(anonymous", i):
            return name[:i]
    return name


def defining_units(objects_dir, nm):
    """base name -> the unit that defines it. A name several units define
    belongs to the one with a strong definition, else to the unit of the
    standard library's single instances; otherwise it is left out."""
    strong = collections.defaultdict(set)
    weak = collections.defaultdict(set)
    for folder, _, files in os.walk(objects_dir):
        for f in files:
            if not f.endswith(".obj"):
                continue
            path = os.path.join(folder, f)
            unit = os.path.relpath(path, objects_dir)[: -len(".obj")]
            out = subprocess.run([nm, "-C", "--defined-only", path], capture_output=True, text=True).stdout
            for line in out.splitlines():
                parts = line.split(" ", 2)
                if len(parts) == 3 and parts[1] in "Tt":
                    strong[base_name(parts[2])].add(unit)
                elif len(parts) == 3 and parts[1] in "Ww":
                    weak[base_name(parts[2])].add(unit)
    owners = {}
    for name in set(strong) | set(weak):
        if len(strong.get(name, ())) == 1:
            owners[name] = next(iter(strong[name]))
        elif not strong.get(name):
            units = weak[name]
            shared = [u for u in units if u.endswith("string_instance.cpp")]
            if len(units) == 1:
                owners[name] = next(iter(units))
            elif shared:
                owners[name] = shared[0]
    return owners


def unit_of(name, units):
    if RUNTIME_ALIASES.match(name):
        name = re.sub(r"^__(\w+?)_.*$", r"\1", name)
    return units.get(base_name(name))


def calls(profile):
    """(caller, callee) -> calls, from one callgrind file."""
    names = {}
    edges = collections.Counter()
    caller = callee = None

    def named(text):
        m = re.match(r"\((\d+)\)(?: (.*))?$", text)
        if not m:
            return text
        if m.group(2) is not None:
            names[m.group(1)] = m.group(2)
        return names.get(m.group(1))

    with open(profile, errors="replace") as f:
        for line in f:
            if line.startswith("fn="):
                caller = named(line[3:].rstrip("\n"))
            elif line.startswith("cfn="):
                callee = named(line[4:].rstrip("\n"))
            elif line.startswith("calls=") and caller and callee:
                edges[(caller, callee)] += int(line[6:].split()[0])
    return edges


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--objects", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--nm", default="nm")
    parser.add_argument("profiles", nargs="+")
    args = parser.parse_args()
    units = defining_units(args.objects, args.nm)
    weights = collections.Counter()
    for profile in args.profiles:
        edges = calls(profile)
        # Every profile counts alike, however long its run.
        pairs = collections.Counter()
        for (caller, callee), n in edges.items():
            a, b = unit_of(caller, units), unit_of(callee, units)
            if a and b and a != b:
                pairs[tuple(sorted((a, b)))] += n
        total = sum(pairs.values()) or 1
        for pair, n in pairs.items():
            weights[pair] += n * 1_000_000 // total
    with open(args.out, "w") as f:
        f.write("# calls per million between two units of the shell, measured on the host"
                " (tools/dos/callgraph.py)\n")
        for (a, b), n in sorted(weights.items(), key=lambda item: -item[1]):
            if n > 0:
                f.write(f"{n} {a} {b}\n")


if __name__ == "__main__":
    main()
