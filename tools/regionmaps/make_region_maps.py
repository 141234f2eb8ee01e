#!/usr/bin/env python3
"""Writes src/graphics/RegionMaps.cpp, the A-, B- and Z-DNA reference regions
of the six torsion scattergrams, from the torsion standards in
data/ascii/torsions.

Source of the ranges: B. Schneider, S. Neidle & H.M. Berman (1997),
"Conformations of the sugar-phosphate backbone in helical DNA crystal
structures", Biopolymers 42, 113-124 (the survey of DNA crystal structures at
1.9 Angstrom resolution or better), as transcribed into data/ascii/torsions.

A cell of a map covers 10 x 10 degrees; it gets the bit of a conformation
(1 A, 2 B, 4 Z) when its centre lies in the range (low to high, clockwise)
of both torsions of the panel for one kind of residue of that conformation.
Torsions of the same residue pair within a family (or with the family that
names the whole conformation); a torsion of the next residue (alpha + 1,
beta + 1) follows any residue in A- and B-DNA and the other kind of residue
in Z-DNA, which alternates cytidine and guanosine. Three rows of the
zeta/beta map are the survey's own, as drawn in it, and are kept verbatim.

Usage: make_region_maps.py [--check] [TORSIONS] [OUTPUT]
With --check the output is compared with the existing file instead
(exit 1 when they differ).
"""
import os
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SIDE = 36
BITS = {"A-DNA": 1, "B-DNA": 2, "Z-DNA": 4}
# (x torsion, y torsion, y of the next residue)
PANELS = [
    ("zeta", "alpha", True),
    ("zeta", "beta", True),
    ("zeta", "epsilon", False),
    ("alpha", "gamma", False),
    ("zeta", "chi", False),
    ("delta", "chi", False),
]
# Rows of the zeta/beta map as the survey shows them (row: columns 0..35).
SURVEY_ROWS = {
    15: "000044400400002222202220220111100000",
    16: "000044444000000002200202223331110000",
    18: "004440444400000000000000222333110004",
}


def read_standards(path):
    """{standard name: [(torsion, low, high, family)]}"""
    lines = open(path, encoding="ascii").read().split("\n")
    body = [l for l in lines if l.strip() and not l.strip().startswith("#")]
    assert body[0].startswith("ZEB torsion file"), "not a torsions file"
    count = int(body[2].split()[0])
    words_lines = body[3:]
    standards = {}
    i = 0
    for _ in range(count):
        head = words_lines[i].split()
        name, n = head[0], int(head[2])
        rows = []
        for line in words_lines[i + 1:i + 1 + n]:
            w = line.split()
            rows.append((w[0], float(w[1]), float(w[2]), w[5] if len(w) > 5 else name[0]))
        standards[name] = rows
        i += 1 + n
    return standards


def in_range(angle, low, high):
    if low <= high:
        return low <= angle <= high
    return angle >= low or angle <= high


def pairs_up(standard, fx, fy, next_residue):
    whole = standard[0]
    if next_residue:
        if standard == "Z-DNA":
            return fx == whole or fy == whole or fx != fy
        return True
    return fx == fy or whole in (fx, fy)


def region_map(standards, x_name, y_name, next_residue):
    cells = [0] * (SIDE * SIDE)
    for standard, rows in standards.items():
        bit = BITS[standard]
        xs = [r for r in rows if r[0] == x_name]
        ys = [r for r in rows if r[0] == y_name]
        for _, xl, xh, fx in xs:
            for _, yl, yh, fy in ys:
                if not pairs_up(standard, fx, fy, next_residue):
                    continue
                for i in range(SIDE):
                    if not in_range(10 * i + 5, xl, xh):
                        continue
                    for j in range(SIDE):
                        if in_range(10 * j + 5, yl, yh):
                            cells[i * SIDE + j] |= bit
    return cells


def render(maps):
    out = [
        "// Written by tools/regionmaps/make_region_maps.py from data/ascii/torsions;",
        "// edit those, not this file. Each map: 36 columns (first angle) of 36 rows",
        "// (second angle); bits 1 A-DNA, 2 B-DNA, 4 Z-DNA.",
        '#include "graphics/RegionMaps.h"',
        "",
        "// clang-format off",
        "const int kTorsionRegionMaps[6][kRegionMapCells] = {",
    ]
    for (x, y, nxt), cells in zip(PANELS, maps):
        out.append("    // %s / %s%s: %d cells" % (x, y, " + 1" if nxt else "", sum(1 for c in cells if c)))
        out.append("    {")
        for i in range(SIDE):
            column = cells[i * SIDE:(i + 1) * SIDE]
            out.append("        " + ",".join(str(c) for c in column) + ",")
        out.append("    },")
    out.append("};")
    out.append("// clang-format on")
    return "\n".join(out) + "\n"


def main(argv):
    check = "--check" in argv
    args = [a for a in argv if a != "--check"]
    torsions = args[0] if args else os.path.join(ROOT, "data", "ascii", "torsions")
    output = args[1] if len(args) > 1 else os.path.join(ROOT, "src", "graphics", "RegionMaps.cpp")
    standards = read_standards(torsions)
    maps = [region_map(standards, x, y, nxt) for x, y, nxt in PANELS]
    for j, row in SURVEY_ROWS.items():
        for i, digit in enumerate(row):
            maps[1][i * SIDE + j] = int(digit)
    text = render(maps)
    if check:
        current = open(output, encoding="ascii").read() if os.path.exists(output) else ""
        if current != text:
            print("%s is not up to date with %s" % (output, torsions), file=sys.stderr)
            return 1
        return 0
    with open(output, "w", encoding="ascii") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
