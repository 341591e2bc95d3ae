#!/usr/bin/env python3
"""The behaviour cases inside DOSBox and on the FreeDOS kernel side by side,
from the verdicts both runners write with --outcomes:

    python3 tools/dosbox/cases.py --bin build-dos --outcomes build-dos/dosbox.json
    python3 tools/qemu/cases.py --bin build-dos --outcomes build-dos/freedos.json
    python3 tools/qemu/compare.py build-dos/dosbox.json build-dos/freedos.json

prints a Markdown table by subsystem (passed, known to differ, cannot run,
for each machine), then every case whose verdict differs between the two
with the reasons, the cases known to differ on FreeDOS, and the reasons
why cases cannot run, counted.
"""
import json
import sys

VERDICTS = ("passed", "known", "failed", "cannot run")


def subsystem(key):
    path = key.split(":", 1)[0]
    if path.startswith("tools/"):
        return "tools/dosbox (DOS only)"
    return path.split("/", 1)[0]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1]) as f:
        dosbox = json.load(f)
    with open(sys.argv[2]) as f:
        freedos = json.load(f)
    keys = sorted(set(dosbox) | set(freedos))
    rows = {}
    for key in keys:
        row = rows.setdefault(subsystem(key), {"cases": 0, "dosbox": dict.fromkeys(VERDICTS, 0),
                                                "freedos": dict.fromkeys(VERDICTS, 0)})
        row["cases"] += 1
        for name, table in (("dosbox", dosbox), ("freedos", freedos)):
            if key in table:
                row[name][table[key][0]] += 1
    lines = ["| subsystem | cases | DOSBox: pass | differ | cannot run | FreeDOS: pass | differ | cannot run |",
             "|---|---:|---:|---:|---:|---:|---:|---:|"]
    total = {"cases": 0, "dosbox": dict.fromkeys(VERDICTS, 0), "freedos": dict.fromkeys(VERDICTS, 0)}
    for name in sorted(rows, key=lambda n: (n.startswith("tools"), n)):
        row = rows[name]
        total["cases"] += row["cases"]
        for side in ("dosbox", "freedos"):
            for verdict in VERDICTS:
                total[side][verdict] += row[side][verdict]
        lines.append(line(name, row))
    lines.append(line("**all**", total, bold=True))
    lines.append("")
    lines.append("Cases whose verdict differs between DOSBox and the FreeDOS kernel:")
    lines.append("")
    for key in keys:
        a = dosbox.get(key, ["absent", ""])
        b = freedos.get(key, ["absent", ""])
        if a[0] != b[0]:
            lines.append(f"- {key}: DOSBox {verdict_text(a)}; FreeDOS {verdict_text(b)}")
    lines.append("")
    lines.append("Cases known to differ on the FreeDOS kernel (tools/qemu/known-failures.txt):")
    lines.append("")
    for key in keys:
        if freedos.get(key, [""])[0] == "known":
            lines.append(f"- {key}: {freedos[key][1]}")
    for side, table in (("DOSBox", dosbox), ("the FreeDOS kernel", freedos)):
        reasons = {}
        for key, (verdict, reason) in table.items():
            if verdict == "cannot run":
                reasons[reason] = reasons.get(reason, 0) + 1
        lines.append("")
        lines.append(f"Why cases cannot run on {side}:")
        lines.append("")
        for reason in sorted(reasons, key=lambda r: -reasons[r]):
            lines.append(f"- {reason}: {reasons[reason]}")
    print("\n".join(lines))


def line(name, row, bold=False):
    cells = [row["cases"]]
    for side in ("dosbox", "freedos"):
        counts = row[side]
        cells += [counts["passed"], counts["known"] + counts["failed"], counts["cannot run"]]
    text = [f"**{c}**" if bold else str(c) for c in cells]
    return f"| {name} | " + " | ".join(text) + " |"


def verdict_text(outcome):
    verdict, reason = outcome
    return f"{verdict} ({reason})" if reason else verdict


if __name__ == "__main__":
    main()
