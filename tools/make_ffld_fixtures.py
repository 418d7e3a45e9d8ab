#!/usr/bin/python3
"""Open Babel 3.1.1 reference data of the UFF tests (properties/ffld/tests/data).

Writes
  uff_prm.txt      the parameter rows of Open Babel's UFF.prm in file order
                   ("Du" and "D" left out): name r theta0 x D Z chi Vi Uj
  obenergy_uff.txt per molecule its atoms (angstrom) and what
                   `obenergy -ff UFF -v` prints for it on the same xyz file:
                   bonds (atom numbers resolved from the printed length),
                   out-of-plane constants by centre type and van der Waals
                   pair energies (pairs resolved in Open Babel's order:
                   i < j, i outer, 1-2 and 1-3 pairs left out), all in
                   kJ/mol as printed (4.1868 kJ per kcal; the printed bond
                   constant is half the kcal/mol force constant).

Needs Debian's openbabel (obenergy, /usr/share/openbabel/3.1.1/UFF.prm).
Run from anywhere: python3 tools/make_ffld_fixtures.py
"""
import math
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_alkane_xyz import alkane, write_xyz  # noqa: E402

PRM = "/usr/share/openbabel/3.1.1/UFF.prm"
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "properties", "ffld",
                   "tests", "data")

# Molecules whose Open Babel UFF types and bond orders equal those of the
# program's perception and typing (angstrom).
MOLECULES = {
    # staggered, C-C 1.53, C-H 1.092, HCC 111.09
    "ethane": [("C", 0.0, 0.0, 0.765), ("C", 0.0, 0.0, -0.765),
               ("H", 1.019, 0.0, 1.158), ("H", -0.5095, 0.8825, 1.158),
               ("H", -0.5095, -0.8825, 1.158), ("H", -1.019, 0.0, -1.158),
               ("H", 0.5095, 0.8825, -1.158), ("H", 0.5095, -0.8825, -1.158)],
    "butane": [(s, round(x, 6), round(y, 6), round(z, 6)) for s, x, y, z in alkane(4)],
    # regular hexagon, C-C 1.397, C-H 1.084
    "benzene": [("C", 1.397 * math.cos(k * math.pi / 3), 1.397 * math.sin(k * math.pi / 3), 0.0)
                for k in range(6)] +
               [("H", 2.481 * math.cos(k * math.pi / 3), 2.481 * math.sin(k * math.pi / 3), 0.0)
                for k in range(6)],
    "formaldehyde": [("C", 0.0, 0.0, 0.0), ("O", 0.0, 0.0, 1.205),
                     ("H", 0.0, 0.943, -0.587), ("H", 0.0, -0.943, -0.587)],
}


def element(uff_type):
    return uff_type.split("_")[0].rstrip("0123456789+")


def write_prm():
    rows = []
    for line in open(PRM):
        if not line.startswith("param"):
            continue
        p = line.split()
        if p[1] in ("Du", "D"):
            continue
        # param Atom r1 theta0 x1 D1 zeta Z1 Vi Uj Xi Hard Radius
        rows.append((p[1], p[2], p[3], p[4], p[5], p[7], p[10], p[8], p[9]))
    assert len(rows) == 127, len(rows)
    with open(os.path.join(OUT, "uff_prm.txt"), "w") as f:
        f.write("# Open Babel 3.1.1 UFF.prm parameter rows without Du and D "
                "(tools/make_ffld_fixtures.py)\n# name r theta0 x D Z chi Vi Uj\n")
        for r in rows:
            f.write(" ".join(r) + "\n")


def sections(text):
    """Data lines of the bond, out-of-plane and van der Waals sections."""
    out = {"type": [], "bond": [], "oop": [], "vdw": []}
    cur = None
    for line in text.splitlines():
        if "A T O M   T Y P E S" in line:
            cur = "type"
        elif "S E T T I N G   U P" in line:
            cur = None
        elif "B O N D   S T R E T C H" in line:
            cur = "bond"
        elif "A N G L E" in line or "T O R S I O N" in line:
            cur = None
        elif "O U T - O F" in line:
            cur = "oop"
        elif "V A N   D E R" in line:
            cur = "vdw"
        elif cur and line.strip() and not line.lstrip().startswith(("ATOM", "I ", "---", "TOTAL")):
            if cur != "type" or line.split()[0].isdigit():
                out[cur].append(line.split())
    return out


def run(name, atoms, f):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, name + ".xyz")
        write_xyz(path, atoms, name)
        text = subprocess.run(["obenergy", "-ff", "UFF", "-v", path], capture_output=True,
                              text=True, check=True).stdout
    sec = sections(text)
    xyz = [(s, float("%.8f" % x), float("%.8f" % y), float("%.8f" % z)) for s, x, y, z in atoms]
    n = len(xyz)
    f.write("molecule %s %d\n" % (name, n))
    for s, x, y, z in xyz:
        f.write("%-2s %14.8f %14.8f %14.8f\n" % (s, x, y, z))
    assert [int(t[0]) for t in sec["type"]] == list(range(1, n + 1)), name
    f.write("types %s\n" % " ".join(t[1] for t in sec["type"]))
    dist = lambda i, j: math.dist(xyz[i][1:], xyz[j][1:])
    used, bonded = set(), set()
    for ti, tj, order, length, ideal, k, delta, e in sec["bond"]:
        cand = [(i, j) for i in range(n) for j in range(i + 1, n)
                if {xyz[i][0], xyz[j][0]} == {element(ti), element(tj)}
                and abs(dist(i, j) - float(length)) <= 0.0005 and (i, j) not in used]
        assert cand, (name, ti, tj, length)
        used.add(cand[0])
        bonded.add(cand[0])
        f.write("bond %d %d %s %s %s %s\n" % (cand[0][0] + 1, cand[0][1] + 1, ideal, k, e, order))
    for ti, tj, tk, tl, angle, k, e in sec["oop"]:
        f.write("oop %s %s\n" % (tj, k))
    nbr = {i: {j for b in bonded for j in b if i in b and j != i} for i in range(n)}
    pairs = [(i, j) for i in range(n) for j in range(i + 1, n)
             if j not in nbr[i] and not (nbr[i] & nbr[j])]
    assert len(pairs) == len(sec["vdw"]), (name, len(pairs), len(sec["vdw"]))
    for (i, j), (ti, tj, rij, kij, e) in zip(pairs, sec["vdw"]):
        assert element(ti) == xyz[i][0] and element(tj) == xyz[j][0], (name, i, j, ti, tj)
        f.write("vdw %d %d %s\n" % (i + 1, j + 1, e))
    f.write("end\n")


def main():
    os.makedirs(OUT, exist_ok=True)
    write_prm()
    with open(os.path.join(OUT, "obenergy_uff.txt"), "w") as f:
        f.write("# obenergy -ff UFF -v (Open Babel 3.1.1), kJ/mol as printed "
                "(tools/make_ffld_fixtures.py)\n")
        f.write("# types: Open Babel's atom types; bond i j ideal-length half-force-constant energy order; "
                "oop centre-type constant; vdw i j energy\n")
        for name, atoms in MOLECULES.items():
            run(name, atoms, f)


if __name__ == "__main__":
    main()
