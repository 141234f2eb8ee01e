#!/usr/bin/env python3
"""Checks the observed values of `structdump --geometry` with gemmi.

Usage: geometry_oracle.py STRUCTURE DUMP

Every bond and angle line names its atoms ("<number><icode>/<name>[/<alt>]");
gemmi measures the same atoms of the same model and chain. Torsion lines name
the torsion and the residue of its third atom; gemmi takes the four atoms from
that residue and its neighbours in the chain. Torsions of residues with
alternate locations are left out (their lines cannot be told apart).
Atoms the dump names in the older nucleotide spelling ("C1*", "O1P", "C5M")
are also looked for under today's ("C1'", "OP1", "C7"), so a file written
in either naming can be measured.
Prints the counts and exits 1 on any difference or when nothing was checked.
"""
import math
import sys

import gemmi

BOND_TOLERANCE = 1e-3
ANGLE_TOLERANCE = 0.01

# Residue offset (-1 previous, 0 the third atom's residue, +1 next) per atom.
TORSIONS = {
    "PHI": [("C", -1), ("N", 0), ("CA", 0), ("C", 0)],
    "PSI": [("N", 0), ("CA", 0), ("C", 0), ("N", 1)],
    "OMEGA": [("CA", -1), ("C", -1), ("N", 0), ("CA", 0)],
    "ALPHA": [("O3*", -1), ("P", 0), ("O5*", 0), ("C5*", 0)],
    "EPSILON": [("C4*", 0), ("C3*", 0), ("O3*", 0), ("P", 1)],
    "ZETA": [("C3*", -1), ("O3*", -1), ("P", 0), ("O5*", 0)],
    "BETA": [("P", 0), ("O5*", 0), ("C5*", 0), ("C4*", 0)],
    "GAMMA": [("O5*", 0), ("C5*", 0), ("C4*", 0), ("C3*", 0)],
    "DELTA": [("C5*", 0), ("C4*", 0), ("C3*", 0), ("O3*", 0)],
}
CHI = {"N9": [("O4*", 0), ("C1*", 0), ("N9", 0), ("C4", 0)], "N1": [("O4*", 0), ("C1*", 0), ("N1", 0), ("C2", 0)]}


# Older nucleotide names with a different spelling today, besides "*".
TODAY = {"O1P": "OP1", "O2P": "OP2", "O3P": "OP3", "C5M": "C7"}


def spellings(name):
    today = TODAY.get(name, name.replace("*", "'"))
    return [name] if today == name else [name, today]


def residue_key(atom_text):
    number = ""
    i = 0
    if atom_text[:1] == "-":
        number, i = "-", 1
    while i < len(atom_text) and atom_text[i].isdigit():
        number += atom_text[i]
        i += 1
    return int(number), atom_text[i:]


def main():
    structure = gemmi.read_structure(sys.argv[1])
    models = {i + 1: model for i, model in enumerate(structure)}
    checked = {"bond": 0, "angle": 0, "torsion": 0}
    bad = []
    torsion_lines = {}

    # (model, chain, number, icode, name, altloc) -> position
    atoms = {}
    residue_lists = {}
    for number, model in models.items():
        for chain in model:
            residue_lists[(number, chain.name)] = list(chain)
            for residue in chain:
                for atom in residue:
                    alt = "" if atom.altloc == "\0" else atom.altloc
                    key = (number, chain.name, residue.seqid.num, residue.seqid.icode.strip(), atom.name, alt)
                    atoms.setdefault(key, atom.pos)

    def find_atom(model, chain_name, number, icode, name, alt):
        for spelling in spellings(name):
            found = atoms.get((model, chain_name, number, icode, spelling, alt))
            if found is not None:
                return found
        return None

    with open(sys.argv[2]) as dump:
        for line in dump:
            f = line.rstrip("\n").split("\t")
            kind, model, chain = f[0], int(f[1]), f[2]
            if kind in ("bond", "angle"):
                positions = []
                for atom_text in f[7].split(" "):
                    parts = atom_text.split("/")
                    number, icode = residue_key(parts[0])
                    alt = parts[2] if len(parts) > 2 else ""
                    positions.append(find_atom(model, chain, number, icode, parts[1], alt))
                if any(p is None for p in positions):
                    bad.append("atom not found: " + line.strip())
                    continue
                observed = float(f[8])
                if kind == "bond":
                    value, tolerance = positions[0].dist(positions[1]), BOND_TOLERANCE
                else:
                    value = math.degrees(gemmi.calculate_angle(*positions))
                    tolerance = ANGLE_TOLERANCE
                checked[kind] += 1
                if abs(value - observed) > tolerance:
                    bad.append("%s: gemmi %.4f" % (line.strip(), value))
            elif kind == "torsion":
                key = (model, chain, int(f[4]), f[5], f[6])
                torsion_lines.setdefault(key, []).append(float(f[7]))

    for (model, chain_name, number, icode, name), values in torsion_lines.items():
        if len(values) != 1:
            continue
        residues = residue_lists[(model, chain_name)]
        index = next(i for i, r in enumerate(residues) if r.seqid.num == number and r.seqid.icode.strip() == icode)
        if name == "CHI":
            names = [a.name for a in residues[index]]
            definition = CHI["N9"] if "N9" in names else CHI["N1"]
        else:
            definition = TORSIONS[name]
        positions = []
        for atom_name, offset in definition:
            j = index + offset
            residue = residues[j] if 0 <= j < len(residues) else None
            atoms = [a for a in residue if a.name in spellings(atom_name)] if residue is not None else []
            if len(atoms) != 1 or atoms[0].altloc != "\0":
                positions = None
                break
            positions.append(atoms[0].pos)
        if positions is None:
            continue
        value = math.degrees(gemmi.calculate_dihedral(*positions))
        observed = values[0]
        checked["torsion"] += 1
        difference = (observed - value) % 360.0
        if min(difference, 360.0 - difference) > ANGLE_TOLERANCE:
            bad.append("torsion %s %s %d %s: ours %.4f gemmi %.4f" % (name, chain_name, number, icode, observed, value))

    print("checked %d bonds, %d angles, %d torsions" % (checked["bond"], checked["angle"], checked["torsion"]))
    for message in bad[:20]:
        print(message)
    if bad or not all(checked.values()):
        print("%d differences" % len(bad))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
