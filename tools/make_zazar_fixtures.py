#!/usr/bin/python3
"""Open Babel 3.1.1 reference energies of the UFF optimiser tests (zazar/tests/data).

Writes obenergy_zazar.txt: per molecule its atoms (angstrom, Open Babel's UFF
type), its bonds (atom numbers, bond value: order 1-3, 4 for the amide C-N
bond) and the term totals and total energy that `obenergy -ff UFF -v` prints
for the same geometry, in kJ/mol as printed, and for the molecules of MINIMA
the energy `obenergy` gives for the result of `obminimize -ff UFF` from there. The geometries come from
`obabel --gen3d --fastest` and are then moved off their exact angles and planes by a
fixed pseudo-random shift of up to 0.05 angstrom per coordinate.

Needs Debian's openbabel (obabel, obenergy).
Run from anywhere: python3 tools/make_zazar_fixtures.py
"""
import os
import random
import re
import subprocess
import tempfile

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "zazar", "tests", "data",
                   "obenergy_zazar.txt")

MOLECULES = [
    ("water", "O"), ("ammonia", "N"), ("methane", "C"), ("ethane", "CC"), ("butane", "CCCC"),
    ("ethylene", "C=C"), ("propene", "CC=C"), ("acetylene", "C#C"), ("acetonitrile", "CC#N"),
    ("formaldehyde", "C=O"), ("acetone", "CC(C)=O"), ("acetamide", "CC(N)=O"),
    ("methylamine", "CN"), ("benzene", "c1ccccc1"), ("toluene", "Cc1ccccc1"),
    ("pyridine", "c1ccncc1"),
]

# Molecules without trigonal apexes (no bend addition of Open Babel's own):
# the energy of `obminimize -ff UFF` (defaults) on the same start.
MINIMA = {"water", "ammonia", "methane", "ethane", "butane", "acetylene", "acetonitrile"}

TERMS = [("bond", "TOTAL BOND STRETCHING ENERGY"), ("angle", "TOTAL ANGLE BENDING ENERGY"),
         ("torsion", "TOTAL TORSIONAL ENERGY"), ("oop", "TOTAL OUT-OF-PLANE BENDING ENERGY"),
         ("vdw", "TOTAL VAN DER WAALS ENERGY")]


def run(args, text=None):
    env = dict(os.environ, OMP_NUM_THREADS="1")
    return subprocess.run(args, input=text, capture_output=True, text=True, check=True,
                          env=env, timeout=120).stdout


def sdf_of(smiles, seed):
    sdf = run(["obabel", "-:" + smiles, "-osdf", "--gen3d", "--fastest"])
    lines = sdf.splitlines()
    na, nb = int(lines[3][0:3]), int(lines[3][3:6])
    rng = random.Random(seed)
    atoms, bonds = [], []
    for k in range(na):
        f = lines[4 + k].split()
        xyz = [round(float(v) + rng.uniform(-0.05, 0.05), 4) for v in f[0:3]]
        atoms.append((f[3], xyz))
    for k in range(nb):
        line = lines[4 + na + k]
        bonds.append((int(line[0:3]), int(line[3:6]), int(line[6:9])))
    # The distorted molecule as an SDF file for obenergy.
    out = lines[:4]
    for sym, (x, y, z) in atoms:
        out.append("%10.4f%10.4f%10.4f %-3s 0  0  0  0  0  0  0  0  0  0  0  0" % (x, y, z, sym))
    out += lines[4 + na:4 + na + nb]
    out += ["M  END", "$$$$"]
    return atoms, bonds, "\n".join(out) + "\n"


def main():
    blocks = []
    for seed, (name, smiles) in enumerate(MOLECULES):
        atoms, bonds, sdf = sdf_of(smiles, seed + 1)
        with tempfile.NamedTemporaryFile("w", suffix=".sdf", delete=False) as f:
            f.write(sdf)
            path = f.name
        try:
            text = run(["obenergy", "-ff", "UFF", "-v", path])
            minimum = None
            if name in MINIMA:
                opt = run(["obminimize", "-ff", "UFF", "-o", "sdf", path])
                with tempfile.NamedTemporaryFile("w", suffix=".sdf", delete=False) as g:
                    g.write(opt)
                try:
                    e = run(["obenergy", "-ff", "UFF", g.name])
                finally:
                    os.unlink(g.name)
                minimum = re.search(r"\nTOTAL ENERGY =\s*(\S+)", e).group(1)
        finally:
            os.unlink(path)
        types = {}
        m = re.search(r"IDX\tTYPE\tRING\n(.*?)\n\n", text, re.S)
        for line in m.group(1).splitlines():
            f = line.split()
            types[int(f[0])] = f[1]
        energies = []
        for key, label in TERMS:
            energies.append((key, re.search(re.escape(label) + r" =\s*(\S+)", text).group(1)))
        energies.append(("total", re.search(r"\nTOTAL ENERGY =\s*(\S+)", text).group(1)))
        # Bond values: the order, 4 for a C-N single bond at a carbonyl carbon.
        carbonyl = {i if atoms[j - 1][0] == "O" else j for i, j, o in bonds
                    if o == 2 and {atoms[i - 1][0], atoms[j - 1][0]} == {"C", "O"}}
        lines = ["molecule %s %d" % (name, len(atoms))]
        for k, (sym, (x, y, z)) in enumerate(atoms, 1):
            lines.append("atom %.4f %.4f %.4f %s %s" % (x, y, z, sym, types[k]))
        for i, j, o in bonds:
            syms = {atoms[i - 1][0], atoms[j - 1][0]}
            v = o
            if o == 1 and syms == {"C", "N"} and (i in carbonyl or j in carbonyl):
                v = 4
            lines.append("bond %d %d %d" % (i, j, v))
        lines.append("kJ/mol " + " ".join("%s %s" % e for e in energies))
        if minimum is not None:
            lines.append("minimum " + minimum)
        lines.append("end")
        blocks.append("\n".join(lines))
    with open(OUT, "w") as f:
        f.write("# obenergy -ff UFF -v (Open Babel 3.1.1) on distorted --gen3d geometries\n")
        f.write("\n".join(blocks) + "\n")


if __name__ == "__main__":
    main()
