#!/usr/bin/env python3
"""Writes a PDB file of a synthetic nucleic-acid duplex whose base-pair and
base-step parameters are known, as a test oracle and benchmark input of the
base-pair analysis.

The placement follows the definitions of the standard reference frame of a
base pair: W.K. Olson et al. (2001), "A standard reference frame for the
description of nucleic acid base-pair geometry", J. Mol. Biol. 313, 229-237.
Each base lies in its own standard frame (coordinates below); the two bases
of a pair are placed about the pair's middle frame from the six pair
parameters (shear, stretch, stagger, buckle, propeller, opening), the middle
frame of each pair about the middle frame of the step from the six step
parameters (shift, slide, rise, tilt, roll, twist).

For two frames A and B with middle frame M (axes as columns, all angles in
degrees) the parameters are defined by:
  - the hinge h (the rotation axis taking z_A to z_B) lies in the x-y plane of
    M, at the signed angle -phi from y_M about z_M;
  - the bending angle gamma = sqrt(p4^2 + p5^2), p4 = gamma sin(phi),
    p5 = gamma cos(phi);
  - A' = A rotated about h by +gamma/2 and B' = B rotated by -gamma/2 share
    z_M; y_A' and y_B' lie at -p6/2 and +p6/2 from y_M about z_M;
  - the origin of B minus the origin of A is p1 x_M + p2 y_M + p3 z_M, and the
    origin of M is their midpoint.
So A = R(h, -gamma/2) Rz(-p6/2) M and B = R(h, +gamma/2) Rz(+p6/2) M.
A base pair: A is the frame of the strand II base turned 180 degrees about
its x axis (y and z negated), B the frame of the strand I base. A step: A and
B are the middle frames of the earlier and the later pair (strand I 5'->3').

Standard bases: atom names and coordinates (Angstrom) in the base's own frame,
from the table of the cited paper, with "*" for the prime as this system
writes nucleotide atom names. Backbone: "P" at a fixed place of each base's
frame (5' side) and "O3*" placed 1.6 A from the next residue's "P" towards
the base's "C1*", so that every backbone link of a strand is 1.6 A long
whatever the parameters; the 3'-terminal residue has no "O3*". SEQRES records
give each chain's sequence, so that a chain of one residue is a polymer too.

Usage: make_duplex.py [options] OUTPUT.pdb
  --sequence SEQ     strand I bases 5'->3' (A, C, G, T, U, I inosine,
                     P pseudouridine with --rna), repeated to the number
                     of pairs (default ACGT)
  --pairs N          number of base pairs (default: the sequence's length)
  --pair P1,...,P6   shear, stretch, stagger, buckle, propeller, opening of
                     every pair (default 0)
  --step S1,...,S6   shift, slide, rise, tilt, roll, twist of every step
                     (default 0,0,3.38,0,0,36)
  --params FILE      per-index values: lines "pair K v1 ... v6" or
                     "step K v1 ... v6" (K 1-based; step K joins pairs K, K+1)
  --rna              ribonucleotide names (A, C, G, U) instead of DA, DC ...
  --no-backbone      no "P" and no "O3*"
  --strand2-first    write strand II before strand I
  --prime            write "'" instead of "*" in atom names
  --chains A,B       chain identifiers of strand I and strand II
  --chain-size N     at most N residues per chain: longer strands continue
                     in further chains (identifiers taken in the order
                     A, B, C, ... skipping those in use)
  --spiral R0,GAP    bend the duplex into a flat spiral (for big inputs):
                     phased roll, inner radius R0, GAP between turns (A);
                     twist stays 36 and the step roll values are replaced
  --cell auto|A,B,C  CRYST1 edge lengths (P 1, angles 90); auto fits the
                     molecule with a margin of 50 A (default 200,200,200)
  --check            print the parameters recomputed from the written frames
                     (definitions applied forwards) and exit 1 on a mismatch
"""
import math
import sys

# name: (x, y, z) in the standard frame of the base.
STANDARD_BASES = {
    "A": [("C1*", -2.479, 5.346, 0.000), ("C2", -1.912, 1.023, 0.000),
          ("C4", -1.267, 3.124, 0.000), ("C5", 0.071, 2.771, 0.000),
          ("C6", 0.369, 1.398, 0.000), ("C8", 0.024, 4.897, 0.000),
          ("N1", -0.668, 0.532, 0.000), ("N3", -2.320, 2.290, 0.000),
          ("N6", 1.611, 0.909, 0.000), ("N7", 0.877, 3.902, 0.000),
          ("N9", -1.291, 4.498, 0.000)],
    "C": [("C1*", -2.477, 5.402, 0.000), ("C2", -1.472, 3.158, 0.000),
          ("C4", 0.837, 2.868, 0.000), ("C5", 1.056, 4.275, 0.000),
          ("C6", -0.023, 5.068, 0.000), ("N1", -1.285, 4.542, 0.000),
          ("N3", -0.391, 2.344, 0.000), ("N4", 1.875, 2.027, 0.001),
          ("O2", -2.628, 2.709, 0.001)],
    "G": [("C1*", -2.477, 5.399, 0.000), ("C2", -1.999, 1.087, 0.000),
          ("C4", -1.265, 3.177, 0.000), ("C5", 0.071, 2.833, 0.000),
          ("C6", 0.424, 1.460, 0.000), ("C8", 0.023, 4.962, 0.000),
          ("N1", -0.700, 0.641, 0.000), ("N2", -2.949, 0.139, -0.001),
          ("N3", -2.342, 2.364, 0.001), ("N7", 0.870, 3.969, 0.000),
          ("N9", -1.289, 4.551, 0.000), ("O6", 1.554, 0.955, 0.000)],
    "P": [("C1*", -2.506, 5.371, 0.000), ("C2", 1.037, 2.915, 0.000),
          ("C4", -1.422, 3.076, 0.000), ("C5", -1.284, 4.500, 0.000),
          ("C6", -0.064, 5.048, 0.000), ("N1", 1.087, 4.295, 0.000),
          ("N3", -0.229, 2.383, 0.000), ("O2", 2.036, 2.217, 0.000),
          ("O4", -2.485, 2.453, 0.000)],
    "T": [("C1*", -2.481, 5.354, 0.000), ("C2", -1.462, 3.135, 0.000),
          ("C4", 0.994, 2.897, 0.000), ("C5", 1.106, 4.338, 0.000),
          ("C5M", 2.466, 4.961, 0.001), ("C6", -0.024, 5.057, 0.000),
          ("N1", -1.284, 4.500, 0.000), ("N3", -0.298, 2.407, 0.000),
          ("O2", -2.562, 2.608, 0.000), ("O4", 1.944, 2.119, 0.000)],
    "U": [("C1*", -2.481, 5.354, 0.000), ("C2", -1.462, 3.131, 0.000),
          ("C4", 0.989, 2.884, 0.000), ("C5", 1.089, 4.311, 0.000),
          ("C6", -0.024, 5.053, 0.000), ("N1", -1.284, 4.500, 0.000),
          ("N3", -0.302, 2.397, 0.000), ("O2", -2.563, 2.608, 0.000),
          ("O4", 1.935, 2.094, -0.001)],
}
PURINE_RING = ["N9", "C8", "N7", "C5", "C6", "N1", "C2", "N3", "C4"]
PYRIMIDINE_RING = ["N1", "C2", "N3", "C4", "C5", "C6"]
# Inosine is guanine without N2; pseudouridine (P) has its own table.
STANDARD_BASES["I"] = [row for row in STANDARD_BASES["G"] if row[0] != "N2"]
PARTNER = {"A": "T", "G": "C", "C": "G", "T": "A", "U": "A", "I": "C"}
RNA_PARTNER = {"A": "U", "G": "C", "C": "G", "U": "A", "I": "C", "P": "A"}

# Phosphorus of a residue in its own base frame, on the 5' side (-z).
P_LOCAL = (-3.0, 8.9, -2.0)
O3_TO_P = 1.6

IDEAL_PAIR = [0.0] * 6
IDEAL_STEP = [0.0, 0.0, 3.38, 0.0, 0.0, 36.0]


# ---- small vector algebra (vectors are 3-lists, frames 3 column vectors) ----

def add(a, b):
    return [a[0] + b[0], a[1] + b[1], a[2] + b[2]]


def sub(a, b):
    return [a[0] - b[0], a[1] - b[1], a[2] - b[2]]


def scale(a, s):
    return [a[0] * s, a[1] * s, a[2] * s]


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def norm(a):
    return math.sqrt(dot(a, a))


def unit(a):
    n = norm(a)
    return scale(a, 1.0 / n)


def rotate(v, axis, degrees):
    """v turned right-handedly about the unit axis (Rodrigues)."""
    t = math.radians(degrees)
    c, s = math.cos(t), math.sin(t)
    return add(add(scale(v, c), scale(cross(axis, v), s)), scale(axis, dot(axis, v) * (1 - c)))


def rotate_frame(axes, axis, degrees):
    return [rotate(a, axis, degrees) for a in axes]


def to_world(axes, origin, local):
    return add(origin, add(add(scale(axes[0], local[0]), scale(axes[1], local[1])),
                           scale(axes[2], local[2])))


def to_local(axes, origin, point):
    d = sub(point, origin)
    return [dot(axes[0], d), dot(axes[1], d), dot(axes[2], d)]


def signed_angle(a, b, axis):
    """Angle in degrees from a to b about axis (both perpendicular to it)."""
    return math.degrees(math.atan2(dot(cross(a, b), axis), dot(a, b)))


# ---- the definitions, backwards and forwards ----

def place_two_frames(mid_axes, mid_origin, p):
    """Frames A and B (axes, origin) whose parameters are p and whose middle
    frame is the given one."""
    x, y, z = mid_axes
    gamma = math.hypot(p[3], p[4])
    phi = math.atan2(p[3], p[4])
    hinge = add(scale(x, math.sin(phi)), scale(y, math.cos(phi)))
    a = rotate_frame(rotate_frame(mid_axes, z, -p[5] / 2), hinge, -gamma / 2)
    b = rotate_frame(rotate_frame(mid_axes, z, p[5] / 2), hinge, gamma / 2)
    d = add(add(scale(x, p[0]), scale(y, p[1])), scale(z, p[2]))
    return (a, sub(mid_origin, scale(d, 0.5))), (b, add(mid_origin, scale(d, 0.5)))


def frame_parameters(a_axes, a_origin, b_axes, b_origin):
    """The six parameters of B relative to A and their middle frame."""
    za, zb = a_axes[2], b_axes[2]
    gamma = math.degrees(math.acos(max(-1.0, min(1.0, dot(za, zb)))))
    h = cross(za, zb)
    if norm(h) < 1e-12:
        ap, bp = a_axes, b_axes
        h = None
    else:
        h = unit(h)
        ap = rotate_frame(a_axes, h, gamma / 2)
        bp = rotate_frame(b_axes, h, -gamma / 2)
    zm = bp[2]
    omega = signed_angle(ap[1], bp[1], zm)
    if abs(omega - 180) < 1e-7:
        ym = bp[0]
    elif abs(omega + 180) < 1e-7:
        ym = scale(bp[0], -1)
    else:
        ym = unit(add(ap[1], bp[1]))
    xm = cross(ym, zm)
    om = scale(add(a_origin, b_origin), 0.5)
    d = sub(b_origin, a_origin)
    p = [dot(d, xm), dot(d, ym), dot(d, zm), 0.0, 0.0, omega]
    if h is not None:
        phi = math.radians(signed_angle(h, ym, zm))
        p[3] = gamma * math.sin(phi)
        p[4] = gamma * math.cos(phi)
    return p, [xm, ym, zm], om


def flip(axes):
    """The frame turned 180 degrees about its x axis."""
    return [axes[0], scale(axes[1], -1), scale(axes[2], -1)]


# ---- building the duplex ----

def spiral_roll(n_steps, r0, gap):
    """Roll values that bend a twist-36 duplex into a flat spiral: ten steps
    make one helical turn, so a roll following cos(2 pi k / 10) bends it the
    same way every turn, by the curvature of the spiral at that point."""
    rolls = []
    s = 0.0
    for k in range(n_steps):
        r = math.sqrt(r0 * r0 + gap * s / math.pi)
        bend_per_turn = math.degrees(10 * 3.38 / r)
        rolls.append(bend_per_turn / 5.0 * math.cos(2 * math.pi * k / 10.0))
        s += 3.38
    return rolls


def build(sequence, n, pair_values, step_values):
    """Middle frames of the pairs and the frames of both bases of each pair:
    a list of (mid, strand I frame, strand II frame); frames are (axes, origin)."""
    mids = [([[1.0, 0, 0], [0, 1.0, 0], [0, 0, 1.0]], [0.0, 0.0, 0.0])]
    for k in range(n - 1):
        a_axes, a_origin = mids[-1]
        # Place both pair frames about a provisional step frame, then move the
        # whole step so that its first frame lands on the previous pair.
        ident = [[1.0, 0, 0], [0, 1.0, 0], [0, 0, 1.0]]
        (fa, oa), (fb, ob) = place_two_frames(ident, [0.0, 0.0, 0.0], step_values[k])
        b_axes = [to_world(a_axes, [0, 0, 0], to_local(fa, [0, 0, 0], v)) for v in fb]
        b_origin = to_world(a_axes, a_origin, to_local(fa, oa, ob))
        mids.append(([unit(v) for v in b_axes], b_origin))
    pairs = []
    for k in range(n):
        m_axes, m_origin = mids[k]
        (a, oa), (b, ob) = place_two_frames(m_axes, m_origin, pair_values[k])
        pairs.append(((m_axes, m_origin), (b, ob), (flip(a), oa)))
    return pairs


def parse_values(text):
    values = [float(v) for v in text.split(",")]
    if len(values) != 6:
        raise SystemExit("six values expected: " + text)
    return values


def chain_names(first, second, count):
    """Identifiers of the chain pieces of strand I and of strand II."""
    spare = [c for c in "ABCDEFGHIJKLMNOPQRSTUVWXYZ" if c not in (first, second)]
    one, two = [first], [second]
    while len(one) < count:
        one.append(spare.pop(0))
    while len(two) < count:
        two.append(spare.pop(0))
    return one, two


def main(argv):
    opts = {"sequence": "ACGT", "pairs": None, "pair": None, "step": None, "params": None,
            "rna": False, "backbone": True, "prime": False, "chains": "A,B",
            "chain-size": 9999, "spiral": None, "cell": "200,200,200", "check": False,
            "strand2-first": False}
    out = None
    i = 0
    while i < len(argv):
        a = argv[i]
        if a in ("--rna", "--prime", "--check", "--strand2-first"):
            opts[a[2:]] = True
        elif a == "--no-backbone":
            opts["backbone"] = False
        elif a.startswith("--") and a[2:] in opts:
            i += 1
            opts[a[2:]] = argv[i]
        elif out is None and not a.startswith("--"):
            out = a
        else:
            raise SystemExit(__doc__)
        i += 1
    if out is None:
        raise SystemExit(__doc__)

    seq = opts["sequence"].upper()
    n = int(opts["pairs"]) if opts["pairs"] else len(seq)
    seq = (seq * (n // len(seq) + 1))[:n]
    partners = RNA_PARTNER if opts["rna"] else PARTNER
    if any(b not in partners for b in seq):
        raise SystemExit("bases of strand I must be among " + "".join(sorted(partners)))

    pair_values = [parse_values(opts["pair"]) if opts["pair"] else list(IDEAL_PAIR) for _ in range(n)]
    step_values = [parse_values(opts["step"]) if opts["step"] else list(IDEAL_STEP)
                   for _ in range(max(n - 1, 0))]
    if opts["spiral"]:
        r0, gap = (float(v) for v in opts["spiral"].split(","))
        for k, roll in enumerate(spiral_roll(n - 1, r0, gap)):
            step_values[k] = [0.0, 0.0, 3.38, 0.0, roll, 36.0]
    if opts["params"]:
        with open(opts["params"]) as f:
            for line in f:
                w = line.split()
                if not w or w[0].startswith("#"):
                    continue
                k = int(w[1]) - 1
                values = pair_values if w[0] == "pair" else step_values
                if not 0 <= k < len(values) or len(w) != 8:
                    raise SystemExit("no such %s, or not six values: %s" % (w[0], line.strip()))
                values[k] = [float(v) for v in w[2:8]]

    pairs = build(seq, n, pair_values, step_values)

    if opts["check"]:
        return check(pairs, pair_values, step_values)

    # Atoms of every residue: strand I 5'->3' along the pairs, strand II
    # 5'->3' backwards along them.
    def base_atoms(letter, axes, origin):
        return [(name, to_world(axes, origin, (x, y, z))) for name, x, y, z in STANDARD_BASES[letter]]

    strand1 = []
    strand2 = []
    for k in range(n):
        _, (a1, o1), (a2, o2) = pairs[k]
        strand1.append((seq[k], a1, o1))
        strand2.append((partners[seq[k]], a2, o2))
    strand2.reverse()

    def residues(strand):
        res = []
        for j, (letter, axes, origin) in enumerate(strand):
            atoms = base_atoms(letter, axes, origin)
            if opts["backbone"]:
                atoms.insert(0, ("P", to_world(axes, origin, P_LOCAL)))
            res.append((letter, atoms, axes, origin))
        if opts["backbone"]:
            for j in range(len(res) - 1):
                c1 = [pos for name, pos in res[j][1] if name == "C1*"][0]
                p_next = res[j + 1][1][0][1]
                res[j][1].append(("O3*", add(p_next, scale(unit(sub(c1, p_next)), O3_TO_P))))
        return res

    res1, res2 = residues(strand1), residues(strand2)
    everything = [pos for r in res1 + res2 for _, pos in r[1]]
    lo = [min(p[c] for p in everything) for c in range(3)]
    hi = [max(p[c] for p in everything) for c in range(3)]
    if opts["cell"] == "auto":
        shift = [50.0 - lo[c] for c in range(3)]
        cell = [hi[c] - lo[c] + 100.0 for c in range(3)]
    else:
        cell = [float(v) for v in opts["cell"].split(",")]
        shift = [cell[c] / 2 - (lo[c] + hi[c]) / 2 for c in range(3)]
    for c in range(3):
        if lo[c] + shift[c] < -999.0 or hi[c] + shift[c] > 9999.0:
            raise SystemExit("the molecule does not fit the coordinate fields; try --spiral")

    size = int(opts["chain-size"])
    pieces = (n + size - 1) // size if n else 1
    first, second = opts["chains"].split(",")
    ids1, ids2 = chain_names(first, second, pieces)
    prime = "'" if opts["prime"] else "*"
    strands = [(ids1, res1), (ids2, res2)]
    if opts["strand2-first"]:
        strands.reverse()

    def residue_name(letter):
        return "PSU" if letter == "P" else letter if opts["rna"] else "D" + letter

    with open(out, "w") as f:
        f.write("HEADER    DNA                                     01-JAN-00   XXXX              \n"
                if not opts["rna"] else
                "HEADER    RNA                                     01-JAN-00   XXXX              \n")
        # SEQRES: without it a strand of one residue would be read as a ligand.
        for ids, res in strands:
            for piece, chain in enumerate(ids):
                names = [residue_name(letter) for letter, _, _, _ in res[piece * size:(piece + 1) * size]]
                for row in range((len(names) + 12) // 13):
                    f.write(("SEQRES %3d %s %4d  %s" % (row + 1, chain, len(names),
                             " ".join("%3s" % r for r in names[row * 13:(row + 1) * 13]))).ljust(80) + "\n")
        f.write("CRYST1%9.3f%9.3f%9.3f%7.2f%7.2f%7.2f %-11s%4d\n" % (cell[0], cell[1], cell[2],
                                                                   90.0, 90.0, 90.0, "P 1", 1))
        serial = 0
        for ids, res in strands:
            for j, (letter, atoms, _, _) in enumerate(res):
                chain = ids[j // size]
                number = j % size + 1
                name = residue_name(letter)
                for atom, pos in atoms:
                    serial += 1
                    atom = atom.replace("*", prime)
                    element = atom[0]
                    field = (" " + atom).ljust(4) if len(atom) < 4 else atom
                    x, y, z = (pos[c] + shift[c] for c in range(3))
                    f.write("ATOM  %5d %-4s %3s %s%4d    %8.3f%8.3f%8.3f%6.2f%6.2f          %2s\n"
                            % (serial % 100000, field, name, chain, number, x, y, z, 1.0, 20.0,
                               element))
                if j % size == size - 1 or j == len(res) - 1:
                    f.write("TER\n")
        f.write("END\n")
    return 0


def check(pairs, pair_values, step_values):
    """The definitions applied forwards to the placed frames."""
    worst = 0.0
    mids = []
    for k, (_, (a1, o1), (a2, o2)) in enumerate(pairs):
        p, m, om = frame_parameters(flip(a2), o2, a1, o1)
        mids.append((m, om))
        worst = max(worst, max(abs(u - v) for u, v in zip(p, pair_values[k])))
        print("pair %d: %s" % (k + 1, " ".join("%8.3f" % v for v in p)))
    for k in range(len(pairs) - 1):
        p, _, _ = frame_parameters(mids[k][0], mids[k][1], mids[k + 1][0], mids[k + 1][1])
        d = [abs(u - v) for u, v in zip(p, step_values[k])]
        d[5] = min(d[5], abs(360 - d[5]))
        worst = max(worst, max(d))
        print("step %d: %s" % (k + 1, " ".join("%8.3f" % v for v in p)))
    print("largest difference %.2e" % worst)
    return 0 if worst < 1e-6 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
