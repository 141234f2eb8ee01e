#!/usr/bin/env python3
"""Lists the residues whose atoms do not form one bonded group, with gemmi.

Usage: component_graph_oracle.py STRUCTURE RESIDUE_NAME...

For every model and every residue of the given names, gemmi's coordinates
decide the bonds by the distance rule of the system: never two hydrogens,
up to 1.15 A when one atom is a hydrogen, else up to 1.75 A, up to 1.9 A when
either atomic number is above 10, up to 2.2 A for carbon with selenium.
Prints "<chain> <residue> <number>" once per model for each residue that falls
apart, and on standard error the unbonded hydrogens with their nearest atom.
"""
import sys

import gemmi


def bonded(a, b):
    za, zb = a.element.atomic_number, b.element.atomic_number
    if za == 1 and zb == 1:
        return False
    d = a.pos.dist(b.pos)
    if za == 1 or zb == 1:
        return d <= 1.15
    if d <= 1.75:
        return True
    if d <= 1.9 and (za > 10 or zb > 10):
        return True
    return d <= 2.2 and {za, zb} == {6, 34}


def falls_apart(atoms):
    group = list(range(len(atoms)))

    def root(i):
        while group[i] != i:
            group[i] = group[group[i]]
            i = group[i]
        return i

    for i in range(len(atoms)):
        for j in range(i + 1, len(atoms)):
            if bonded(atoms[i], atoms[j]):
                group[root(i)] = root(j)
    return len({root(i) for i in range(len(atoms))}) > 1


def main():
    structure = gemmi.read_structure(sys.argv[1])
    names = set(sys.argv[2:])
    for model in structure:
        for chain in model:
            for residue in chain:
                atoms = list(residue)
                if residue.name not in names or len(atoms) < 2:
                    continue
                if not falls_apart(atoms):
                    continue
                print(chain.name, residue.name, residue.seqid.num)
                for h in atoms:
                    if h.element.atomic_number != 1:
                        continue
                    d, near = min((h.pos.dist(a.pos), a.name) for a in atoms if a is not h)
                    if d > 1.15:
                        print("model", model.name, residue.name, residue.seqid.num, h.name,
                              "nearest", near, "%.3f" % d, file=sys.stderr)


main()
