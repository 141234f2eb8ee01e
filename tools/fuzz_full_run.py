#!/usr/bin/env python3
"""Mutated real entries through the whole run: reading, letter, entry page,
plots, pictures and base pairs (no -l), with a build made with the address
and undefined-behaviour sanitizers.

    tools/fuzz_full_run.py PROGRAM DATAROOT [--runs N] [--jobs J] [--seed S]
                           [--keep DIR] [ENTRY ...]

Each run takes one entry (PDB or mmCIF, plain or gzip; by default the real
entries of tests/data/entries and a few of biopython's), applies one to four
mutations to its lines or CIF values, and runs the program on it in an empty
folder of its own (TMPDIR there too) with a 60 s limit: PDB text with -o 0,
mmCIF with -o 2, one run in ten of a PDB input also with -o 3, one in twenty
with -s. A run fails when the sanitizers report (or the process dies by a
signal), when it takes more than 30 s, or when it leaves files outside its
folder. Failing inputs are kept in --keep (default ./fuzz-failures) with the
run's standard error. The summary gives the runs per entry, the exit
statuses, the slowest runs and every failure.
"""
import argparse
import collections
import gzip
import multiprocessing
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIOPYTHON = "/usr/share/doc/python-biopython-doc/Tests/PDB"
DEFAULT_ENTRIES = [os.path.join(ROOT, "tests/data/entries", n) for n in
                   ("1A8O.pdb.gz", "1A8O.cif.gz", "1LCD.pdb.gz", "1LCD.cif.gz", "2BEG.pdb.gz", "3JQH.pdb.gz")] + \
                  [os.path.join(BIOPYTHON, n) for n in ("1SSU_mod.pdb", "a_structure.pdb.gz", "disordered.pdb",
                                                        "4Q9R_min.cif", "1MOM_min.cif", "2OFG.cif.gz")]

HOSTILE_NUMBERS = ["nan", "-nan", "inf", "-inf", "1e30", "-1e30", "99999999", "-9999999", "0", "-0.000",
                   "0.001", "1e-30", "", ".", "?", "abc", "2147483648", "-2147483649", "1.#IND", "0x10"]
HOSTILE_WORDS = ["DA", "DT", "PSU", "HOH", "UNK", "UNL", "O3'", "OP1", "C1*", "H5''", "A", "''", '"', ";",
                 "<b>&amp;", "(%s)", "\\", "ZZZZZZZZ", "X" * 300, "_atom_site.id", "loop_", "data_x", "#"]


def read_text(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rt", errors="replace") as f:
        return f.read()


def mutate_pdb_line(rng, line):
    kind = rng.randrange(6)
    if kind == 0 and len(line) > 0:  # a byte changed
        at = rng.randrange(len(line))
        return line[:at] + chr(rng.choice([rng.randrange(32, 127), 9, 0, 200])) + line[at + 1:]
    if kind == 1 and len(line) > 30:  # a coordinate, occupancy or B replaced
        start = rng.choice([30, 38, 46, 54, 60])
        return line[:start] + ("%8s" % rng.choice(HOSTILE_NUMBERS))[:8] + line[start + 8:]
    if kind == 2:  # shifted
        return (" " * rng.randrange(1, 4) + line) if rng.random() < 0.5 else line[rng.randrange(1, 4):]
    if kind == 3 and len(line) > 17:  # a residue or atom name
        start, width = rng.choice([(17, 3), (12, 4), (21, 1), (22, 4), (76, 2)])
        return line[:start] + rng.choice(HOSTILE_WORDS)[:width].ljust(width) + line[start + width:]
    if kind == 4:  # cut short
        return line[:rng.randrange(len(line) + 1)]
    if line.startswith("CRYST1"):
        return "CRYST1%9.3f%9.3f%9.3f%7.2f%7.2f%7.2f %-11s" % (
            rng.choice([0.1, 1, 10, 50, 1e6]), rng.choice([0.2, 30, 60]), rng.choice([0.3, 40, 1e5]),
            rng.choice([0, 60, 90, 120, 180]), rng.choice([90, 100, 179.9]), rng.choice([90, 120, 0.01]),
            rng.choice(["P 1", "P 21", "C 1 2 1", "P 61 2 2", "X 9", "I 41/A"]))
    return line


def mutate_cif_line(rng, line):
    words = line.split()
    if not words:
        return line
    kind = rng.randrange(5)
    if kind == 0:
        words[rng.randrange(len(words))] = rng.choice(HOSTILE_NUMBERS + HOSTILE_WORDS) or "''"
    elif kind == 1:
        del words[rng.randrange(len(words))]
    elif kind == 2:
        at = rng.randrange(len(words))
        words.insert(at, words[at])
    elif kind == 3:
        at = rng.randrange(len(line) + 1)
        return line[:at] + rng.choice(["'", '"', ";", "\n;", "_", "#", "loop_\n", "\t", "\0"]) + line[at:]
    else:
        return line[:rng.randrange(len(line) + 1)]
    return " ".join(words)


def mutate(rng, text, cif):
    lines = text.split("\n")
    for _ in range(rng.randint(1, 4)):
        if not lines:
            break
        kind = rng.randrange(10)
        at = rng.randrange(len(lines))
        if kind <= 4:
            # Coordinate lines most of the time: they are most of the file.
            lines[at] = mutate_cif_line(rng, lines[at]) if cif else mutate_pdb_line(rng, lines[at])
        elif kind == 5:  # lines deleted
            del lines[at:at + rng.choice([1, 1, 5, 50])]
        elif kind == 6:  # lines repeated
            block = lines[at:at + rng.choice([1, 3, 20])]
            lines[at:at] = block * rng.choice([1, 2, 30])
        elif kind == 7:  # lines moved
            block = lines[at:at + rng.choice([1, 10])]
            del lines[at:at + len(block)]
            to = rng.randrange(len(lines) + 1)
            lines[to:to] = block
        elif kind == 8:  # the file cut
            lines = lines[:at]
        else:  # a header record of another kind
            lines.insert(at, rng.choice([
                "CRYST1    0.200    0.200    0.200  90.00  90.00  90.00 P 1           1",
                "MODEL        1", "ENDMDL", "TER", "END",
                "LINK         SG  CYS A  10                ZN    ZN B 201     1555   1555  2.30  ",
                "SEQRES   1 A    3  DA  DC  DG",
                "REMARK 350 BIOMOLECULE: 2000000000",
                "_struct_biol_gen.biol_id 2000000000",
                "_atom_site.Cartn_x nan"]))
    return "\n".join(lines)


def one_run(task):
    program, dataroot, entry, seed, keep = task
    rng = random.Random(seed)
    name = os.path.basename(entry)
    cif = ".cif" in name
    text = mutate(rng, read_text(entry), cif)
    folder = tempfile.mkdtemp(prefix="fuzz")
    run_dir = os.path.join(folder, "run")
    os.makedirs(run_dir)
    stem = re.sub(r"\.(pdb|cif|ent)(\.gz)?$", "", name)
    source = os.path.join(folder, "%s_%d.%s" % (stem, seed, "cif" if cif else "pdb"))
    with open(source, "w", errors="replace") as f:
        f.write(text)
    options = ["-o", "2"] if cif else ["-o", "0"]
    if not cif and rng.random() < 0.1:
        options = ["-o", "3"]
    elif rng.random() < 0.05:
        options.append("-s")
    env = dict(os.environ, TMPDIR=folder,
               ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:exitcode=86",
               UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:exitcode=87")
    start = time.time()
    try:
        proc = subprocess.run([program, "-path", dataroot, "-f", source] + options, cwd=run_dir, env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
        status, err = proc.returncode, proc.stderr.decode(errors="replace")
    except subprocess.TimeoutExpired as e:
        status, err = "timeout", (e.stderr or b"").decode(errors="replace")
    wall = time.time() - start
    problems = []
    if status in (86, 87) or "Sanitizer" in err or "runtime error:" in err:
        problems.append("sanitizer")
    if isinstance(status, int) and status < 0:
        problems.append("signal %d" % -status)
    if status == "timeout" or wall > 30:
        problems.append("%.1f s" % wall)
    outside = [n for n in os.listdir(folder) if n not in ("run", os.path.basename(source))]
    if outside:
        problems.append("left in TMPDIR: " + " ".join(outside[:5]))
    files = len(os.listdir(run_dir))
    if problems:
        os.makedirs(keep, exist_ok=True)
        shutil.copy(source, keep)
        with open(os.path.join(keep, os.path.basename(source) + ".stderr"), "w") as f:
            f.write(" ".join(options) + "\n" + ", ".join(problems) + "\n" + err[-20000:])
    shutil.rmtree(folder, ignore_errors=True)
    return name, " ".join(options), status, wall, files, problems, os.path.basename(source)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("dataroot")
    parser.add_argument("entries", nargs="*")
    parser.add_argument("--runs", type=int, default=2000)
    parser.add_argument("--jobs", type=int, default=max(1, os.cpu_count() - 1))
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--keep", default=os.path.abspath("fuzz-failures"))
    args = parser.parse_args()
    entries = [e for e in (args.entries or DEFAULT_ENTRIES) if os.path.exists(e)]
    tasks = [(os.path.abspath(args.program), os.path.abspath(args.dataroot), entries[k % len(entries)],
              args.seed * 1000003 + k, os.path.abspath(args.keep)) for k in range(args.runs)]
    per_entry = collections.Counter()
    statuses = collections.Counter()
    failures, slowest = [], []
    started = time.time()
    with multiprocessing.Pool(args.jobs) as pool:
        for k, (name, options, status, wall, files, problems, source) in enumerate(
                pool.imap_unordered(one_run, tasks), 1):
            per_entry[name] += 1
            statuses[status] += 1
            slowest.append((wall, source, options, files))
            if problems:
                failures.append((source, options, problems))
                print("FAIL %s %s: %s" % (source, options, ", ".join(problems)), flush=True)
            if k % 200 == 0:
                print("%d runs, %d failures, %.0f s" % (k, len(failures), time.time() - started), flush=True)
    slowest.sort(reverse=True)
    print("\n%d runs of %d entries in %.0f s with %d jobs" % (args.runs, len(entries), time.time() - started,
                                                             args.jobs))
    print("runs per entry: " + ", ".join("%s %d" % kv for kv in sorted(per_entry.items())))
    print("exit statuses: " + ", ".join("%s: %d" % (k, v) for k, v in sorted(statuses.items(), key=str)))
    print("slowest: " + ", ".join("%s (%s) %.1f s, %d files" % (s, o, w, f) for w, s, o, f in slowest[:5]))
    print("most files: %d" % max(f for _, _, _, f in slowest))
    print("failures: %d" % len(failures))
    for source, options, problems in failures:
        print("  %s %s: %s" % (source, options, ", ".join(problems)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
