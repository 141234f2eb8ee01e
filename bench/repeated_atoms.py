#!/usr/bin/env python3
"""Writes the entries of bench/repeated_atoms.sh: residues whose atoms repeat.

  lines PDB_ENTRY.gz COPIES OUT.pdb
      The entry's header records, then the first four residues of its first
      chain with every ATOM line written COPIES times in a row (an ensemble
      without MODEL records collapsed onto one place), then END.

  chains CIF_ENTRY.gz CHAINS RESIDUES SPACING OUT.cif
      The entry's first RESIDUES residues of its first chain written as
      CHAINS author chains that all carry label_asym_id "A" and label_seq_id
      ".": residue k of every chain joins one residue, CHAINS times as large.
      Copy c is moved by SPACING Angstrom along each axis of a cubic lattice
      (SPACING 0 lays all copies on one place).
"""
import gzip
import sys


def chain_ids(count):
    """Author chain ids: A..Z, then two and three letters."""
    letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    ids = list(letters)
    ids += [a + b for a in letters for b in letters]
    ids += [a + b + c for a in letters for b in letters for c in letters]
    return ids[:count]


def write_lines(entry, copies, out):
    with gzip.open(entry, "rt") as f:
        lines = f.read().splitlines()
    first = next(i for i, line in enumerate(lines) if line.startswith(("ATOM", "HETATM")))
    head = [line for line in lines[:first] if not line.startswith(("MASTER", "END"))]
    atoms, residues = [], []
    for line in lines[first:]:
        if not line.startswith("ATOM"):
            continue
        key = line[21:27]
        if key not in residues:
            if len(residues) == 4:
                break
            residues.append(key)
        atoms.append(line)
    with open(out, "w") as f:
        for line in head:
            f.write(line + "\n")
        serial = 0
        for line in atoms:
            for _ in range(copies):
                serial += 1
                f.write(f"{line[:6]}{serial % 100000:5d}{line[11:]}\n")
        f.write("END\n")


def write_chains(entry, chains, residues, spacing, out):
    with gzip.open(entry, "rt") as f:
        lines = f.read().splitlines()
    names = [line.split()[0] for line in lines if line.startswith("_atom_site.")]
    column = {name[len("_atom_site."):]: k for k, name in enumerate(names)}
    rows, chain, seen = [], None, []
    for line in lines:
        if not line.startswith(("ATOM", "HETATM")):
            continue
        row = line.split()
        if chain is None:
            chain = row[column["label_asym_id"]]
        if row[column["label_asym_id"]] != chain or row[column["pdbx_PDB_model_num"]] != "1":
            break
        seq = row[column["label_seq_id"]]
        if seq not in seen:
            if len(seen) == residues:
                break
            seen.append(seq)
        rows.append(row)
    side = 1
    while side ** 3 < chains:
        side += 1
    serial = 0
    with open(out, "w") as f:
        f.write("data_REPEATS\n_entry.id REPEATS\n#\nloop_\n")
        for name in names:
            f.write(name + "\n")
        for c, auth in enumerate(chain_ids(chains)):
            shift = [spacing * (c % side), spacing * (c // side % side), spacing * (c // (side * side))]
            for row in rows:
                serial += 1
                out_row = list(row)
                out_row[column["id"]] = str(serial)
                out_row[column["label_asym_id"]] = "A"
                out_row[column["label_seq_id"]] = "."
                out_row[column["auth_asym_id"]] = auth
                for axis, item in enumerate(["Cartn_x", "Cartn_y", "Cartn_z"]):
                    out_row[column[item]] = f"{float(row[column[item]]) + shift[axis]:.3f}"
                f.write(" ".join(out_row) + "\n")
        f.write("#\n")


def main(argv):
    if len(argv) == 5 and argv[1] == "lines":
        write_lines(argv[2], int(argv[3]), argv[4])
    elif len(argv) == 7 and argv[1] == "chains":
        write_chains(argv[2], int(argv[3]), int(argv[4]), float(argv[5]), argv[6])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
