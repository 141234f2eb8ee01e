#!/usr/bin/python3
"""A duplex that the crystal builds from one strand, made from a real one.

Strands B 1-4 and C 8-11 of 1LCD's first model are both AATT, so the
duplex is its own two-fold image. The script finds the exact two-fold axis
that best carries strand B onto strand C, turns the coordinates so that
the axis is the b axis through the origin, and writes:

  one_strand.pdb   strand B alone in "P 1 2 1", whose (-x, y, -z) makes C
  one_strand_p1.pdb  the same strand in "P 1"
  both_strands.pdb   strand B and its image, written out by gemmi as chain C

usage: symmetry_duplex.py 1LCD.pdb OUTDIR
"""
import sys

import math

import gemmi

CELL = (60.0, 60.0, 60.0, 90.0, 90.0, 90.0)


def residues(chain, first, last):
    return [r for r in chain if first <= r.seqid.num <= last]


def matched_points(strand, image):
    a, b = [], []
    for r, s in zip(strand, image):
        names = {atom.name for atom in s}
        for atom in r:
            if atom.name in names and atom.element.name != "H":
                a.append(atom.pos)
                b.append(s[atom.name][0].pos)
    return a, b


def mat_vec(m, v):
    return [sum(m[i][k] * v[k] for k in range(3)) for i in range(3)]


def two_fold(a, b):
    """The exact two-fold (axis u through p) that best carries a onto b."""
    fit = gemmi.superpose_positions(b, a)  # moves a onto b
    r = fit.transform.mat.tolist()
    # For a rotation near 180 degrees, (R + I) / 2 is near u u^T.
    cols = [[r[i][k] + (1.0 if i == k else 0.0) for i in range(3)] for k in range(3)]
    u = max(cols, key=lambda c: sum(x * x for x in c))
    n = math.sqrt(sum(x * x for x in u))
    u = [x / n for x in u]
    r2 = [[2 * u[i] * u[k] - (1.0 if i == k else 0.0) for k in range(3)] for i in range(3)]
    mean = [0.0, 0.0, 0.0]
    for pa, pb in zip(a, b):
        ra = mat_vec(r2, pa.tolist())
        for i in range(3):
            mean[i] += (pb.tolist()[i] - ra[i]) / len(a)
    proj = [[0.5 * ((1.0 if i == k else 0.0) - u[i] * u[k]) for k in range(3)] for i in range(3)]
    p = mat_vec(proj, mean)
    return u, p, r2


def cross(x, y):
    return [x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]]


def write(path, chains, spacegroup):
    st = gemmi.Structure()
    st.cell = gemmi.UnitCell(*CELL)
    st.spacegroup_hm = spacegroup
    model = gemmi.Model("1")
    for chain in chains:
        model.add_chain(chain)
    st.add_model(model)
    st.setup_entities()
    st.write_pdb(path)


def main():
    st = gemmi.read_structure(sys.argv[1])
    out = sys.argv[2]
    model = st[0]
    strand = residues(model["B"], 1, 4)
    image = residues(model["C"], 8, 11)
    a, b = matched_points(strand, image)
    u, p, r2 = two_fold(a, b)
    sq = 0.0
    for pa, pb in zip(a, b):
        m = mat_vec(r2, [pa.tolist()[i] - p[i] for i in range(3)])
        sq += sum((m[i] + p[i] - pb.tolist()[i]) ** 2 for i in range(3))
    rms = math.sqrt(sq / len(a))
    # New frame: the axis along y, through the origin.
    y = u
    x = cross(y, [1.0, 0.0, 0.0] if abs(y[0]) < 0.9 else [0.0, 0.0, 1.0])
    n = math.sqrt(sum(c * c for c in x))
    x = [c / n for c in x]
    z = cross(x, y)
    q = [x, y, z]

    chain_b = gemmi.Chain("B")
    for r in strand:
        res = r.clone()
        for atom in res:
            atom.pos = gemmi.Position(*mat_vec(q, [atom.pos.tolist()[i] - p[i] for i in range(3)]))
        chain_b.add_residue(res)

    write(out + "/one_strand.pdb", [chain_b], "P 1 2 1")
    write(out + "/one_strand_p1.pdb", [chain_b], "P 1")

    # The image, placed by gemmi's own operator and cell.
    cell = gemmi.UnitCell(*CELL)
    op = gemmi.find_spacegroup_by_name("P 1 2 1").operations().sym_ops[1]
    chain_c = gemmi.Chain("C")
    for r in chain_b:
        res = r.clone()
        for atom in res:
            frac = cell.fractionalize(atom.pos)
            moved_frac = gemmi.Fractional(*op.apply_to_xyz(frac.tolist()))
            atom.pos = cell.orthogonalize(moved_frac)
        chain_c.add_residue(res)
    write(out + "/both_strands.pdb", [chain_b, chain_c], "P 1 2 1")
    print("rms %.3f" % rms)


if __name__ == "__main__":
    main()
