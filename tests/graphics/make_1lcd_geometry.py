#!/usr/bin/python3
"""Writes tests/data/graphics/1LCD_geometry.txt: the backbone torsions, torsion
scatter points and sugar-phosphate and base bond lengths and angles of the
DNA chains of biopython's 1LCD (all three models), measured with gemmi. The
plot tests fill an entry's records from it, so the plots are drawn from real
values measured by a program independent of ours.

Lines:
  torsion NAME RESNAME NUMBER VALUE     (ALPHA ... CHI, degrees in [0, 360))
  scatter LIST NUMBER FIRST SECOND      (lists 0-5: zeta/alpha+1, zeta/beta+1,
                                         zeta/epsilon, alpha/gamma, zeta/chi,
                                         delta/chi)
  bond LABEL BASE NUMBER VALUE          (Angstrom; BASE the one-letter name)
  angle LABEL BASE NUMBER VALUE         (degrees)
The labels are those of the histogram standard tables in
src/validation/PlotStandards.cpp.
"""
import math
import os
import re
import sys

import gemmi

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
ENTRY = os.path.join(ROOT, "tests", "data", "entries", "1LCD.pdb.gz")
OUT = os.path.join(ROOT, "tests", "data", "graphics", "1LCD_geometry.txt")
PURINES = {"A", "G"}
# Names of the tables in their old spelling.
RENAME = {"O1P": "OP1", "O2P": "OP2", "C5M": "C7"}


def table_names():
    text = open(os.path.join(ROOT, "src", "validation", "PlotStandards.cpp")).read()
    tables = {}
    for m in re.finditer(r"constexpr HistogramStandard (\w+)\[\] = \{(.*?)\};", text, re.S):
        tables[m.group(1)] = re.findall(r'(?:one|two)\("([^"]+)"', m.group(2))
    return tables


def atom(res, name):
    if res is None:
        return None
    name = RENAME.get(name, name)
    a = res.find_atom(name, "*")
    return a.pos if a else None


def torsion(p):
    if any(x is None for x in p):
        return None
    return math.degrees(gemmi.calculate_dihedral(*p)) % 360.0


def choices(name, letter):
    """Atom names a label part stands for in this base."""
    if name == "N1/N9":
        return ["N9" if letter in PURINES else "N1"]
    if name == "O1P/O2P":
        return ["O1P", "O2P"]
    return [name]


# Which residue each atom of a sugar-phosphate label comes from: "p" the one
# before, "c" the current one.
LINKED = {
    "P-O3'": ["p", "c"],
    "O3'-P-O5'": ["p", "c", "c"],
    "O3'-P-O1P/O2P": ["p", "c", "c"],
    "C3'-O3'-P": ["p", "p", "c"],
}


def measure(label, letter, prev, cur):
    parts = label.split("-")
    where = LINKED.get(label, ["c"] * len(parts))
    if label in ("C1'-N1-C2", "C1'-N9-C4"):
        wanted = "N9" if label == "C1'-N9-C4" else "N1"
        if choices("N1/N9", letter)[0] != wanted:
            return []
    if label == "P-O3'":
        parts = ["O3'", "P"]
    values = []
    options = [choices(p, letter) for p in parts]
    combos = [[]]
    for opts in options:
        combos = [c + [o] for c in combos for o in opts]
    for combo in combos:
        pos = [atom(prev if w == "p" else cur, n) for n, w in zip(combo, where)]
        if any(x is None for x in pos):
            continue
        if len(pos) == 2:
            values.append(pos[0].dist(pos[1]))
        else:
            values.append(math.degrees(gemmi.calculate_angle(*pos)))
    return values


def main():
    tables = table_names()
    sugar_bonds = tables["kDnaSugarBonds"]
    sugar_angles = tables["kDnaSugarAngles"]
    base_bonds = {b: tables["k%sBonds" % b] for b in "ACGT"}
    base_angles = {b: tables["k%sAngles" % b] for b in "ACGT"}
    st = gemmi.read_structure(ENTRY)
    lines = []
    for model in st:
        for chain in model:
            residues = [r for r in chain if r.name in ("DA", "DC", "DG", "DT")]
            prev = None
            prev_t = {}
            for res in residues:
                letter = res.name[1]
                num = res.seqid.num
                linked = prev is not None and atom(prev, "O3'") is not None and \
                    atom(res, "P") is not None and atom(prev, "O3'").dist(atom(res, "P")) < 1.75
                t = {
                    "BETA": torsion([atom(res, n) for n in ("P", "O5'", "C5'", "C4'")]),
                    "GAMMA": torsion([atom(res, n) for n in ("O5'", "C5'", "C4'", "C3'")]),
                    "DELTA": torsion([atom(res, n) for n in ("C5'", "C4'", "C3'", "O3'")]),
                    "CHI": torsion([atom(res, n) for n in (
                        ("O4'", "C1'", "N9", "C4") if letter in PURINES else ("O4'", "C1'", "N1", "C2"))]),
                    "ALPHA": None,
                }
                if linked:
                    t["ALPHA"] = torsion([atom(prev, "O3'"), atom(res, "P"), atom(res, "O5'"), atom(res, "C5'")])
                    prev_t["EPSILON"] = torsion([atom(prev, "C4'"), atom(prev, "C3'"), atom(prev, "O3'"), atom(res, "P")])
                    prev_t["ZETA"] = torsion([atom(prev, "C3'"), atom(prev, "O3'"), atom(res, "P"), atom(res, "O5'")])
                    for name in ("EPSILON", "ZETA"):
                        if prev_t[name] is not None:
                            lines.append("torsion %s D%s %d %.3f" % (name, prev.name[1], prev.seqid.num, prev_t[name]))
                for name in ("ALPHA", "BETA", "GAMMA", "DELTA", "CHI"):
                    if t[name] is not None:
                        lines.append("torsion %s %s %d %.3f" % (name, res.name, num, t[name]))
                if linked:
                    pn = prev.seqid.num
                    z = prev_t.get("ZETA")
                    for lst, number, a, b in ((0, pn, z, t["ALPHA"]), (1, pn, z, t["BETA"]),
                                              (2, pn, z, prev_t.get("EPSILON")),
                                              (4, pn, z, prev_t.get("CHI"))):
                        if a is not None and b is not None:
                            lines.append("scatter %d %d %.3f %.3f" % (lst, number, a, b))
                    if t["ALPHA"] is not None and t["GAMMA"] is not None:
                        lines.append("scatter 3 %d %.3f %.3f" % (num, t["ALPHA"], t["GAMMA"]))
                if t["DELTA"] is not None and t["CHI"] is not None:
                    lines.append("scatter 5 %d %.3f %.3f" % (num, t["DELTA"], t["CHI"]))
                for label in sugar_bonds:
                    if LINKED.get(label) and not linked:
                        continue
                    for v in measure(label, letter, prev, res):
                        lines.append("bond %s %s %d %.4f" % (label, letter, num, v))
                for label in sugar_angles:
                    if LINKED.get(label) and not linked:
                        continue
                    for v in measure(label, letter, prev, res):
                        lines.append("angle %s %s %d %.3f" % (label, letter, num, v))
                for label in base_bonds[letter]:
                    for v in measure(label, letter, prev, res):
                        lines.append("bond %s %s %d %.4f" % (label, letter, num, v))
                for label in base_angles[letter]:
                    for v in measure(label, letter, prev, res):
                        lines.append("angle %s %s %d %.3f" % (label, letter, num, v))
                prev = res
                prev_t = {"CHI": t["CHI"]}
    with open(OUT, "w") as f:
        f.write("# 1LCD DNA geometry measured with gemmi %s by tests/graphics/make_1lcd_geometry.py\n"
                % gemmi.__version__)
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
