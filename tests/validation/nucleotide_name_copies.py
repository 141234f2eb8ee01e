#!/usr/bin/env python3
"""Copies of a real entry under the two nucleotide namings.

Usage:
  nucleotide_name_copies.py older IN.pdb OUT.pdb
      The PDB entry with its nucleotides in the older naming (the PDB format
      before its 2007 remediation): residues A, C, G, T for DA, DC, DG, DT
      (ATOM, HETATM, TER, SEQRES, LINK and SITE records), "*" for the prime,
      O1P/O2P/O3P, C5M for thymine's C7, hydrogens numbered in front.
      Modified nucleotides (5CM, 5MU) take "*" for the prime and O1P, O2P,
      O3P for OP1, OP2, OP3; their other names stay.
  nucleotide_name_copies.py rna IN.cif OUT.cif OUT.pdb [ASYM SEQ]
      An RNA made from the DNA of an archive mmCIF entry: DA, DC, DG, DT
      become A, C, G, U (thymine loses its methyl group), and every sugar
      gains an O2' on C2' (tetrahedral, 1.41 A, on the side that gives C2'
      the ribose handedness). OUT.cif keeps the archive layout, today's names
      in both label_ and auth_ columns; the categories that name the DNA
      residues elsewhere are left out. OUT.pdb is the same RNA in the older
      naming (PDB records). With ASYM and SEQ (label numbering) that
      thymidine becomes ribothymidine, 5MU, instead: it keeps its methyl
      group, C7 named C5M as the component names it.
  nucleotide_name_copies.py modified IN.pdb IN.cif OUT.pdb OUT.cif
      The DNA entry with one deoxycytidine, DC B 10, made 5-methyl-2'-
      deoxycytidine (5CM): a methyl carbon C5A on C5, 1.50 A out along the
      bisector of the ring's exterior angle, in every model; the residue's
      records are HETATM records, and the sequence, MODRES, HET and HETNAM
      records (mmCIF: the sequence, scheme, chem_comp and every row naming
      the residue) name it 5CM. Atom serial numbers are counted anew and the
      CONECT records follow them.

The older names follow the naming conventions themselves, not the program.
"""
import math
import sys

import gemmi

DEOXY = {"DA": "A", "DC": "C", "DG": "G", "DT": "T"}
RNA = {"DA": "A", "DC": "C", "DG": "G", "DT": "U"}

# Today's hydrogen names and their older spelling, for deoxyribose (H2' is
# 1H2*) and ribose (H2' is H2*); heavy atoms differ only by the prime,
# the phosphate oxygens and thymine's methyl carbon.
COMMON = {
    "OP1": "O1P", "OP2": "O2P", "OP3": "O3P", "C7": "C5M",
    "H5'": "1H5*", "H5''": "2H5*", "HO5'": "H5T", "HO3'": "HO3*",
    "H61": "1H6", "H62": "2H6", "H41": "1H4", "H42": "2H4", "H21": "1H2", "H22": "2H2",
    "H71": "1H5M", "H72": "2H5M", "H73": "3H5M",
}
DEOXY_SUGAR = {"H2'": "1H2*", "H2''": "2H2*"}
RIBO_SUGAR = {"H2'": "H2*", "HO2'": "2HO*"}


MODIFIED = ("5CM", "5MU")


def older_modified_atom(name):
    """A modified nucleotide's atom in the older naming: the phosphate
    oxygens and the sugar prime."""
    phosphate = {"OP1": "O1P", "OP2": "O2P", "OP3": "O3P"}
    return phosphate.get(name, name.replace("'", "*"))


def older_atom(name, ribose):
    table = dict(COMMON)
    table.update(RIBO_SUGAR if ribose else DEOXY_SUGAR)
    if name in table:
        return table[name]
    return name.replace("'", "*")


def pdb_atom_field(name):
    """The four columns of an atom name: names under four characters that
    start with a letter begin in column 14."""
    if len(name) < 4 and not name[0].isdigit():
        return (" " + name).ljust(4)
    return name.ljust(4)


def older_pdb(source, target):
    out = []
    with open(source) as f:
        for line in f:
            line = line.rstrip("\n")
            record = line[:6]
            if record in ("ATOM  ", "HETATM") and line[17:20].strip() in DEOXY:
                residue = DEOXY[line[17:20].strip()]
                name = older_atom(line[12:16].strip(), False)
                line = line[:12] + pdb_atom_field(name) + line[16] + residue.rjust(3) + line[20:]
            elif record in ("ATOM  ", "HETATM") and line[17:20].strip() in MODIFIED:
                name = older_modified_atom(line[12:16].strip())
                line = line[:12] + pdb_atom_field(name) + line[16:]
            elif record == "SEQRES":
                names = line[19:].split()
                fields = " ".join(DEOXY.get(n, n).rjust(3) for n in names)
                line = line[:19] + fields
            elif record == "LINK  ":
                for atom_at, residue_at in ((12, 17), (42, 47)):
                    residue = line[residue_at:residue_at + 3].strip()
                    if residue in DEOXY:
                        name = older_atom(line[atom_at:atom_at + 4].strip(), False)
                        line = (line[:atom_at] + pdb_atom_field(name) + line[atom_at + 4] +
                                DEOXY[residue].rjust(3) + line[residue_at + 3:])
            elif record == "SITE  ":
                for at in (18, 29, 40, 51):
                    residue = line[at:at + 3].strip()
                    if residue in DEOXY:
                        line = line[:at] + DEOXY[residue].rjust(3) + line[at + 3:]
            elif record == "TER   " and line[17:20].strip() in DEOXY:
                line = line[:17] + DEOXY[line[17:20].strip()].rjust(3) + line[20:]
            out.append(line)
    with open(target, "w") as f:
        f.write("\n".join(out) + "\n")


def added_atom(row, col, name, element, position):
    """A copy of an atom_site row for a new atom of the same residue."""
    added = list(row)
    for item in ("label_atom_id", "auth_atom_id"):
        added[col[item]] = name
    added[col["type_symbol"]] = element
    for i, a in enumerate("xyz"):
        added[col["Cartn_" + a]] = "%.3f" % position[i]
    return added


def o2_position(c1, c2, c3):
    """The two tetrahedral places on C2' beside C1' and C3'; the one whose
    chiral volume C2'(C1', C3', O2') is negative, as in ribose."""
    def sub(a, b):
        return [a[i] - b[i] for i in range(3)]

    def unit(a):
        n = math.sqrt(sum(x * x for x in a))
        return [x / n for x in a]

    def cross(a, b):
        return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]

    def dot(a, b):
        return sum(a[i] * b[i] for i in range(3))

    v1, v2 = unit(sub(c1, c2)), unit(sub(c3, c2))
    bisector = unit([-(v1[i] + v2[i]) for i in range(3)])
    normal = unit(cross(v1, v2))
    half = math.radians(109.5 / 2)
    for side in (1, -1):
        d = [bisector[i] * math.cos(half) + side * normal[i] * math.sin(half) for i in range(3)]
        o2 = [c2[i] + 1.41 * d[i] for i in range(3)]
        if dot(sub(c1, c2), cross(sub(c3, c2), sub(o2, c2))) < 0:
            return o2
    return o2


def rna_copies(source, cif_target, pdb_target, ribothymidine=None):
    doc = gemmi.cif.read(source)
    block = doc.sole_block()
    table = block.find_mmcif_category("_atom_site.")
    tags = [t[len("_atom_site."):] for t in table.tags]
    col = {t: i for i, t in enumerate(tags)}
    rows = [[table[r][c] for c in range(len(tags))] for r in range(len(table))]

    new_rows = []
    residue_atoms = {}
    for row in rows:
        key = (row[col["pdbx_PDB_model_num"]], row[col["label_asym_id"]], row[col["label_seq_id"]])
        residue_atoms.setdefault(key, {})[row[col["label_atom_id"]]] = row
    for row in rows:
        comp = row[col["label_comp_id"]]
        if comp not in RNA:
            new_rows.append(row)
            continue
        name = row[col["label_atom_id"]].strip('"')
        methylated = comp == "DT" and (row[col["label_asym_id"]], row[col["label_seq_id"]]) == ribothymidine
        if comp == "DT" and name in ("C7", "H71", "H72", "H73") and not methylated:
            continue
        row = list(row)
        for item in ("label_comp_id", "auth_comp_id"):
            row[col[item]] = "5MU" if methylated else RNA[comp]
        if methylated:
            row[col["group_PDB"]] = "HETATM"
            if name == "C7":
                for item in ("label_atom_id", "auth_atom_id"):
                    row[col[item]] = "C5M"
        new_rows.append(row)
        if name == "C2'":
            key = (row[col["pdbx_PDB_model_num"]], row[col["label_asym_id"]], row[col["label_seq_id"]])
            atoms = residue_atoms[key]

            def xyz(atom):
                r = atoms['"%s"' % atom] if '"%s"' % atom in atoms else atoms[atom]
                return [float(r[col["Cartn_" + a]]) for a in "xyz"]

            o2 = o2_position(xyz("C1'"), xyz("C2'"), xyz("C3'"))
            new_rows.append(added_atom(row, col, '"O2\'"', "O", o2))
    for serial, row in enumerate(new_rows, 1):
        row[col["id"]] = str(serial)

    loop = table.loop
    loop.set_all_values([[row[c] for row in new_rows] for c in range(len(tags))])
    for category in ("_struct_conn.", "_entity_poly_seq.", "_entity_poly.", "_pdbx_poly_seq_scheme.",
                     "_struct_ref.", "_struct_ref_seq.", "_struct_ref_seq_dif.", "_pdbx_struct_mod_residue."):
        found = block.find_mmcif_category(category)
        if found.width() > 0:
            found.erase()
    doc.write_file(cif_target)

    # The same RNA as PDB records in the older naming.
    lines = ["HEADER    RNA COPY                                01-JAN-00   1LCD",
             "EXPDTA    SOLUTION NMR",
             "CRYST1    1.000    1.000    1.000  90.00  90.00  90.00 P 1           1"]
    model = None
    for row in new_rows:
        if row[col["pdbx_PDB_model_num"]] != model:
            if model is not None:
                lines.append("ENDMDL")
            model = row[col["pdbx_PDB_model_num"]]
            lines.append("MODEL     %4s" % model)
        comp = row[col["auth_comp_id"]]
        name = row[col["auth_atom_id"]].strip('"')
        if comp in ("A", "C", "G", "U"):
            name = older_atom(name, True)
        elif comp in MODIFIED:
            name = older_modified_atom(name)
        lines.append("%-6s%5d %s %3s %1s%4s%1s   %8.3f%8.3f%8.3f%6.2f%6.2f          %2s" % (
            row[col["group_PDB"]], int(row[col["id"]]) % 100000, pdb_atom_field(name), comp.rjust(3),
            row[col["auth_asym_id"]], row[col["auth_seq_id"]],
            row[col["pdbx_PDB_ins_code"]].replace("?", " "), float(row[col["Cartn_x"]]),
            float(row[col["Cartn_y"]]), float(row[col["Cartn_z"]]), float(row[col["occupancy"]]),
            float(row[col["B_iso_or_equiv"]]), row[col["type_symbol"]]))
    lines += ["ENDMDL", "END"]
    with open(pdb_target, "w") as f:
        f.write("\n".join(lines) + "\n")


# The residue made 5CM by `modified`: PDB chain and number, mmCIF label
# chain and number.
METHYLATED_PDB = ("B", 10)
METHYLATED_LABEL = ("A", "10")
METHYLATED_NAME = "5-METHYL-2'-DEOXY-CYTIDINE-5'-MONOPHOSPHATE"


def methyl_position(c4, c5, c6):
    """The methyl carbon on C5 of a pyrimidine ring: 1.50 A out from C5 along
    the bisector of the exterior angle, in the plane of C4, C5 and C6."""
    def unit(a):
        n = math.sqrt(sum(x * x for x in a))
        return [x / n for x in a]

    u = unit([c5[i] - c4[i] for i in range(3)])
    v = unit([c5[i] - c6[i] for i in range(3)])
    d = unit([u[i] + v[i] for i in range(3)])
    return [c5[i] + 1.50 * d[i] for i in range(3)]


def modified_pdb(source, target):
    chain, number = METHYLATED_PDB
    lines = open(source).read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()

    def in_residue(line):
        return (line[:6] in ("ATOM  ", "HETATM") and line[21] == chain and int(line[22:26]) == number and
                line[17:20].strip() == "DC")

    out = []
    residue = []  # the residue's lines of the current model

    def flush():
        if not residue:
            return
        place = {r[12:16].strip(): [float(r[30:38]), float(r[38:46]), float(r[46:54])] for r in residue}
        methyl = methyl_position(place["C4"], place["C5"], place["C6"])
        for r in residue:
            r = "HETATM" + r[6:17] + "5CM" + r[20:]
            out.append(r)
            if r[12:16].strip() == "C5":
                out.append(r[:12] + " C5A" + r[16:30] + "%8.3f%8.3f%8.3f" % tuple(methyl) + r[54:76] + " C")
        residue.clear()

    for at, line in enumerate(lines):
        if in_residue(line):
            residue.append(line)
            continue
        flush()
        last_seqres = line.startswith("SEQRES") and not lines[at + 1].startswith("SEQRES")
        if line.startswith("SEQRES") and line[11] == chain:
            names = line[19:].split()
            first = (int(line[7:10]) - 1) * 13 + 1
            if first <= number < first + len(names):
                names[number - first] = "5CM"
            line = line[:19] + " ".join(n.rjust(3) for n in names)
        elif line.startswith("HET   ") and not any(l.startswith("HET    5CM") for l in out):
            out.append("HET    5CM  %s%4d      22" % (chain, number))
        elif line.startswith("HETNAM") and not any(l.startswith("HETNAM     5CM") for l in out):
            out.append("HETNAM     5CM " + METHYLATED_NAME)
        out.append(line)
        if last_seqres:
            out.append("MODRES 1LCD 5CM %s %4d   DC  %s" % (chain, number, METHYLATED_NAME[:41]))
    flush()

    # Serial numbers counted anew in every model; CONECT follows the first.
    serials = {}
    renumbered = []
    serial = 0
    for line in out:
        if line.startswith("MODEL"):
            serial = 0
        if line[:6] in ("ATOM  ", "HETATM", "TER   "):
            serial += 1
            old = int(line[6:11])
            if line[:6] != "TER   ":
                serials.setdefault(old, serial)
            line = line[:6] + "%5d" % serial + line[11:]
        elif line.startswith("CONECT"):
            fields = [line[i:i + 5] for i in range(6, len(line), 5)]
            line = "CONECT" + "".join("%5d" % serials[int(f)] for f in fields if f.strip())
        renumbered.append(line)
    with open(target, "w") as f:
        f.write("\n".join(renumbered) + "\n")


def modified_cif(source, target):
    asym, seq = METHYLATED_LABEL
    chain, number = METHYLATED_PDB
    doc = gemmi.cif.read(source)
    block = doc.sole_block()

    # Every row that names the residue, by label or by author numbering.
    for item in block:
        if item.loop is None:
            continue
        tags = list(item.loop.tags)
        loop = block.find_mmcif_category(tags[0][:tags[0].index(".") + 1])
        triples = []
        for i, tag in enumerate(tags):
            for kind, key in (("label", (asym, seq)), ("auth", (chain, str(number)))):
                if tag.endswith(kind + "_comp_id"):
                    stem = tag[:-len("comp_id")]
                    if stem + "asym_id" in tags and stem + "seq_id" in tags:
                        triples.append((i, tags.index(stem + "asym_id"), tags.index(stem + "seq_id"), key))
        if tags[0].startswith("_pdbx_poly_seq_scheme."):
            column = {t[len("_pdbx_poly_seq_scheme."):]: i for i, t in enumerate(tags)}
            for name in ("mon_id", "pdb_mon_id", "auth_mon_id"):
                triples.append((column[name], column["asym_id"], column["seq_id"], (asym, seq)))
        if tags[0].startswith("_entity_poly_seq."):
            column = {t[len("_entity_poly_seq."):]: i for i, t in enumerate(tags)}
            triples.append((column["mon_id"], column["entity_id"], column["num"], ("1", seq)))
        for row in loop:
            for comp, asym_column, seq_column, key in triples:
                # (1LCD's scheme keeps the older author name, C.)
                if (row[asym_column], row[seq_column]) == key and row[comp] in ("DC", "C"):
                    row[comp] = "5CM"

    # The one-letter code of the strand, and the new component.
    codes = block.find(["_entity_poly.entity_id", "_entity_poly.pdbx_seq_one_letter_code"])
    for row in codes:
        if row[0] == "1":
            parts = gemmi.cif.as_string(row[1]).replace(")(", ") (").split()
            parts[int(seq) - 1] = "(5CM)"
            row[1] = gemmi.cif.quote("".join(parts))
    comps = block.find_mmcif_category("_chem_comp.")
    comps.append_row(["5CM", gemmi.cif.quote("DNA linking"), "n", gemmi.cif.quote(METHYLATED_NAME), "?",
                      gemmi.cif.quote("C10 H16 N3 O7 P"), "321.225"])

    table = block.find_mmcif_category("_atom_site.")
    tags = [t[len("_atom_site."):] for t in table.tags]
    col = {t: i for i, t in enumerate(tags)}
    rows = [[table[r][c] for c in range(len(tags))] for r in range(len(table))]
    residue = {}
    for row in rows:
        if (row[col["label_asym_id"]], row[col["label_seq_id"]]) == (asym, seq):
            residue[(row[col["pdbx_PDB_model_num"]], row[col["label_atom_id"]])] = row
    new_rows = []
    for row in rows:
        if (row[col["label_asym_id"]], row[col["label_seq_id"]]) != (asym, seq):
            new_rows.append(row)
            continue
        row = list(row)
        row[col["group_PDB"]] = "HETATM"
        new_rows.append(row)
        if row[col["label_atom_id"]] == "C5":
            model = row[col["pdbx_PDB_model_num"]]

            def xyz(name):
                r = residue[(model, name)]
                return [float(r[col["Cartn_" + a]]) for a in "xyz"]

            methyl = methyl_position(xyz("C4"), xyz("C5"), xyz("C6"))
            new_rows.append(added_atom(row, col, "C5A", "C", methyl))
    for serial, row in enumerate(new_rows, 1):
        row[col["id"]] = str(serial)
    table.loop.set_all_values([[row[c] for row in new_rows] for c in range(len(tags))])
    doc.write_file(target)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "older":
        older_pdb(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 5 and sys.argv[1] == "rna":
        rna_copies(sys.argv[2], sys.argv[3], sys.argv[4])
    elif len(sys.argv) == 7 and sys.argv[1] == "rna":
        rna_copies(sys.argv[2], sys.argv[3], sys.argv[4], (sys.argv[5], sys.argv[6]))
    elif len(sys.argv) == 6 and sys.argv[1] == "modified":
        modified_pdb(sys.argv[2], sys.argv[4])
        modified_cif(sys.argv[3], sys.argv[5])
    else:
        print(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
