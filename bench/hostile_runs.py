#!/usr/bin/env python3
"""Whole runs of hostile inputs made from a real entry (1A8O, PDB and mmCIF).

Each case runs in an empty folder under /usr/bin/time -v with a time limit,
and the table gives its exit status, wall time, peak RSS, the files and bytes
it left in the folder, the bytes of its standard output and the first line it
wrote to "validation.err".

    bench/hostile_runs.py PROGRAM DATAROOT [CASE ...]

The cases:
  biol-2e9      a struct_biol_gen row naming biological unit 2000000000 (mmCIF)
  biol-2e9-s    the same with -s (every picture a GIF page)
  cell-0.2      CRYST1 0.200 0.200 0.200 90 90 90 P 1
  cell-0.1      the same at 0.1 A, with -l
  lines-60      the first four residues with every atom line written 60 times
  waters-point  20,000 waters at one point
  waters-grid   the same waters on a 3.1 A grid
  nan-7         every 7th atom at nan
  big-7         every 7th atom at 1e30
  inf-7         every 7th atom at inf
  angles-180    cell angles of 180 degrees
  full-disk     files limited to 400 KiB (a nearly full disk)
  title-6000    6,000 TITLE continuation lines
  empty         an empty file
  header        the header alone
  no-atom-site  an mmCIF entry without atom_site
  sigint-s      -s run, SIGINT to its process group after 1.5 s
  sigterm-s     -s run, SIGTERM to the program alone after 1.5 s
  list-plain    a list run (-l) of the entry alone: the memory of an ordinary list run
  list-word-50M the same list after a first word of 50 MB
  list-zero     -list /dev/zero
For the two signal cases the table also lists processes of the run still
alive a second later and what the run left in $TMPDIR.
"""
import gzip
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ENTRIES = os.path.join(ROOT, "tests", "data", "entries")


def entry(name):
    with gzip.open(os.path.join(ENTRIES, name), "rt") as f:
        return f.read()


def pdb_lines():
    return entry("1A8O.pdb.gz").split("\n")


def atom_line(line):
    return line.startswith("ATOM  ") or line.startswith("HETATM")


def with_coordinate(line, text):
    return line[:30] + ("%8s" % text)[:8] + line[38:]


def every_seventh(text):
    out, k = [], 0
    for line in pdb_lines():
        if atom_line(line):
            k += 1
            if k % 7 == 0:
                line = with_coordinate(line, text)
        out.append(line)
    return "\n".join(out)


def with_cryst1(edge, angle=90.0, group="P 1"):
    out = []
    for line in pdb_lines():
        if line.startswith("CRYST1"):
            line = "CRYST1%9.3f%9.3f%9.3f%7.2f%7.2f%7.2f %-11s%4d" % (edge, edge, edge, angle, angle, angle,
                                                                      group, 1)
        out.append(line)
    return "\n".join(out)


def with_cell_angles(angle):
    out = []
    for line in pdb_lines():
        if line.startswith("CRYST1"):
            line = line[:33] + "%7.2f%7.2f%7.2f" % (angle, angle, angle) + line[54:]
        out.append(line)
    return "\n".join(out)


def repeated_lines(times):
    out, residues = [], []
    for line in pdb_lines():
        if atom_line(line):
            key = line[17:27]
            if key not in residues:
                residues.append(key)
            if len(residues) > 4:
                continue
            out.extend([line] * times)
        elif not line.startswith(("ANISOU", "TER", "CONECT")):
            out.append(line)
    return "\n".join(out)


def waters(count, spacing):
    out = [l for l in pdb_lines() if not atom_line(l) and not l.startswith(("TER", "CONECT", "ANISOU", "END", "MASTER"))]
    side = round(count ** (1 / 3)) + 1
    for k in range(count):
        x = y = z = 10.0
        if spacing:
            x, y, z = (k % side) * spacing, (k // side % side) * spacing, (k // side // side) * spacing
        out.append("HETATM%5d  O   HOH W%4d    %8.3f%8.3f%8.3f  1.00 20.00           O" %
                   (k % 100000, k % 10000, x, y, z))
    out.append("END")
    return "\n".join(out)


def long_title(lines):
    out = []
    for line in pdb_lines():
        out.append(line)
        if line.startswith("TITLE"):
            for k in range(2, lines + 1):
                out.append("TITLE   %2s WORD%05d OF A TITLE THAT RUNS ON FOR THOUSANDS OF LINES" % (str(k)[-2:], k))
    return "\n".join(out)


def header_alone():
    text = entry("1A8O.pdb.gz")
    return text[:min(text.find("\nATOM "), text.find("\nHETATM")) + 1]


def without_atom_site():
    text = entry("1A8O.cif.gz")
    loop = text.rfind("loop_", 0, text.find("_atom_site."))
    return text[:loop] + text[text.find("\n#", loop) + 1:]


def biol_unit(number):
    return entry("1A8O.cif.gz") + ("\nloop_\n_struct_biol_gen.biol_id\n_struct_biol_gen.asym_id\n"
                                   "_struct_biol_gen.symmetry\n_struct_biol_gen.zeb_new_asym_id\n"
                                   "_struct_biol_gen.zeb_new_pdb_asym_id\n_struct_biol_gen.vorn_pdb_order\n"
                                   "%d A 1_555 A A 1\n" % number)


def list_after(first_word):
    """A list naming the entry (written beside it as entry.pdb) after `first_word`."""
    def make(folder):
        with open(os.path.join(folder, "entry.pdb"), "w") as f:
            f.write(entry("1A8O.pdb.gz"))
        return first_word + "\n" + os.path.join(folder, "entry.pdb") + "\n"
    return make


# name: (input text, file name, options, file-size limit in KiB or None, signal or None).
# A file name ending in ".list" is given to -list, its text made by a function
# of the case folder; a file name None runs the options alone.
CASES = {
    "biol-2e9": (lambda: biol_unit(2000000000), "entry.cif", ["-o", "2"], None, None),
    "biol-2e9-s": (lambda: biol_unit(2000000000), "entry.cif", ["-o", "2", "-s"], None, None),
    "cell-0.2": (lambda: with_cryst1(0.2), "entry.pdb", [], None, None),
    "cell-0.1": (lambda: with_cryst1(0.1), "entry.pdb", ["-l"], None, None),
    "lines-60": (lambda: repeated_lines(60), "entry.pdb", [], None, None),
    "waters-point": (lambda: waters(20000, 0), "entry.pdb", [], None, None),
    "waters-grid": (lambda: waters(20000, 3.1), "entry.pdb", [], None, None),
    "nan-7": (lambda: every_seventh("nan"), "entry.pdb", [], None, None),
    "big-7": (lambda: every_seventh("1e30"), "entry.pdb", [], None, None),
    "inf-7": (lambda: every_seventh("inf"), "entry.pdb", [], None, None),
    "angles-180": (lambda: with_cell_angles(180.0), "entry.pdb", [], None, None),
    "full-disk": (lambda: entry("1A8O.pdb.gz"), "entry.pdb", [], 400, None),
    "title-6000": (lambda: long_title(6000), "entry.pdb", [], None, None),
    "empty": (lambda: "", "entry.pdb", [], None, None),
    "header": (header_alone, "entry.pdb", [], None, None),
    "no-atom-site": (without_atom_site, "entry.cif", ["-o", "2"], None, None),
    "sigint-s": (lambda: entry("1A8O.pdb.gz"), "entry.pdb", ["-s"], None, "group-int"),
    "sigterm-s": (lambda: entry("1A8O.pdb.gz"), "entry.pdb", ["-s"], None, "term"),
    "list-plain": (list_after(""), "names.list", ["-l"], None, None),
    "list-word-50M": (list_after("w" * (50 << 20)), "names.list", ["-l"], None, None),
    "list-zero": (None, None, ["-list", "/dev/zero", "-l"], None, None),
}


def folder_size(path):
    files = total = 0
    for dirpath, _, names in os.walk(path):
        for n in names:
            files += 1
            total += os.path.getsize(os.path.join(dirpath, n))
    return files, total


def descendants_alive(marker):
    """Processes whose command line or working folder mentions the run folder."""
    alive = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            cwd = os.readlink("/proc/%s/cwd" % pid)
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                cmd = f.read().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            continue
        if cwd.startswith(marker) or marker in cmd:
            alive.append(cmd.split(" ")[0].rsplit("/", 1)[-1])
    return alive


def run_case(program, dataroot, name, work):
    make, file_name, options, limit_kib, stop = CASES[name]
    folder = os.path.join(work, name)
    run_dir = os.path.join(folder, "run")
    tmp_dir = os.path.join(folder, "tmp")
    os.makedirs(run_dir)
    os.makedirs(tmp_dir)
    given = []
    if file_name is not None:
        source = os.path.join(folder, file_name)
        text = make(folder) if file_name.endswith(".list") else make()
        with open(source, "w") as f:
            f.write(text)
        given = ["-list" if file_name.endswith(".list") else "-f", source]
    command = ["/usr/bin/time", "-v", "-o", os.path.join(folder, "time.txt"), program, "-path", dataroot
               ] + given + options
    if limit_kib:
        command = ["bash", "-c", "ulimit -f %d && trap '' XFSZ && exec \"$@\"" % limit_kib, "bash"] + command
    env = dict(os.environ, TMPDIR=tmp_dir)
    start = time.time()
    out_file = os.path.join(folder, "stdout")
    with open(out_file, "wb") as out:
        proc = subprocess.Popen(command, cwd=run_dir, stdout=out, stderr=subprocess.DEVNULL,
                                env=env, start_new_session=True)
    left = ""
    if stop:
        time.sleep(1.5)
        if stop == "group-int":
            os.killpg(proc.pid, signal.SIGINT)
        else:
            # the program itself: the child of /usr/bin/time
            children = subprocess.run(["pgrep", "-P", str(proc.pid)], capture_output=True, text=True).stdout.split()
            for c in children:
                os.kill(int(c), signal.SIGTERM)
    try:
        proc.wait(timeout=120)
        status = proc.returncode
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
        status = "timeout"
    wall = time.time() - start
    if stop:
        time.sleep(1.0)
        alive = descendants_alive(folder)
        tmp_files = folder_size(tmp_dir)[0]
        left = "alive: %s; TMPDIR files: %d; folder: %s" % (",".join(alive) or "none", tmp_files,
                                                            " ".join(sorted(os.listdir(run_dir))) or "empty")
    rss = 0
    try:
        with open(os.path.join(folder, "time.txt")) as f:
            text = f.read()
        m = re.search(r"Maximum resident set size \(kbytes\): (\d+)", text)
        rss = int(m.group(1)) if m else 0
        m = re.search(r"Command exited with non-zero status (\d+)", text)
        if m and status != "timeout":
            status = int(m.group(1))
        elif "Command terminated by signal" in text and status != "timeout":
            status = "signal " + re.search(r"terminated by signal (\d+)", text).group(1)
        elif status != "timeout":
            status = 0
    except OSError:
        pass
    files, total = folder_size(run_dir)
    log = ""
    err = os.path.join(run_dir, "validation.err")
    if os.path.exists(err):
        for line in open(err, errors="replace"):
            line = line[3:] if line.startswith("-->") else line
            if line.strip() and not line.startswith("Error message from"):
                log = line.strip()[:90]
                break
    return status, wall, rss, files, total, os.path.getsize(out_file), log, left


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    program, dataroot = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    names = sys.argv[3:] or list(CASES)
    work = tempfile.mkdtemp(prefix="hostile")
    print("%-13s %8s %8s %9s %6s %12s %9s  %s" % ("case", "status", "wall s", "RSS MB", "files", "bytes",
                                                   "stdout B", "first error-log line"))
    for name in names:
        status, wall, rss, files, total, out_bytes, log, left = run_case(program, dataroot, name, work)
        print("%-13s %8s %8.2f %9.1f %6d %12d %9d  %s" % (name, status, wall, rss / 1024, files, total,
                                                          out_bytes, log))
        if left:
            print("%-13s %s" % ("", left))
        sys.stdout.flush()
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
