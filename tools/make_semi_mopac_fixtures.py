#!/usr/bin/python3
"""Peer core Hamiltonians of semi-empirical methods, from MOPAC.

Usage: make_semi_mopac_fixtures.py [OUT]
       (default OUT: properties/semi/tests/data/mopac_hcore.txt)

Runs Debian's `mopac` (MOPAC 22.0.6, package mopac) with "<METHOD> 1SCF
HCORE" on fixed Cartesian geometries (PM3, AM1, MNDO), and Debian's
`run_mopac7` (MOPAC 7.01, package mopac7-bin) with "MINDO3 1SCF HCORE
DEBUG" on Z-matrices with connectivity, whose Cartesian coordinates are
built here in MOPAC 7's frame (atom 1 at the origin, atom 2 on +x, atom 3
in the xy plane) and checked against the coordinates it prints. The
one-electron matrix printed by "HCORE" (eV, orbitals s, px, py, pz of each
atom in input order) is written as its packed lower triangle by rows.
Each run happens in a temporary folder; nothing of MOPAC is kept.

Fixture cases: "case <name> <method>", "natoms n" and n lines
"symbol x y z" (Angstrom), "hcore m" and m values, "end".
"""
import math
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.join(HERE, "..", "properties", "semi", "tests", "data", "mopac_hcore.txt")

# Cartesian geometries (Angstrom), turned by ROTATION so that every p
# component takes part.
MOLECULES = {
    "water": [("O", 0.0, 0.0, 0.117790), ("H", 0.0, 0.755453, -0.471161), ("H", 0.0, -0.755453, -0.471161)],
    "formaldehyde": [("C", 0.0, 0.0, -0.529), ("O", 0.0, 0.0, 0.677), ("H", 0.0, 0.935, -1.112),
                     ("H", 0.0, -0.935, -1.112)],
    "hcl": [("H", 0.0, 0.0, -1.2746), ("Cl", 0.0, 0.0, 0.0)],
    "ch3f": [("C", 0.0, 0.0, 0.0), ("F", 0.0, 0.0, 1.383), ("H", 1.0311, 0.0, -0.3528),
             ("H", -0.51555, 0.89296, -0.3528), ("H", -0.51555, -0.89296, -0.3528)],
    "sih4": [("Si", 0.0, 0.0, 0.0), ("H", 0.8545, 0.8545, 0.8545), ("H", -0.8545, -0.8545, 0.8545),
             ("H", -0.8545, 0.8545, -0.8545), ("H", 0.8545, -0.8545, -0.8545)],
    "h2s": [("S", 0.0, 0.0, 0.1030), ("H", 0.0, 0.9616, -0.8239), ("H", 0.0, -0.9616, -0.8239)],
}
NDDO_METHODS = ["PM3", "AM1", "MNDO"]

# MINDO/3 Z-matrices: (symbol, bond, angle, dihedral, na, nb, nc).
ZMATRICES = {
    "water": [("O", 0, 0, 0, 0, 0, 0), ("H", 0.96, 0, 0, 1, 0, 0), ("H", 0.96, 104.5, 0, 1, 2, 0)],
    "methane": [("C", 0, 0, 0, 0, 0, 0), ("H", 1.09, 0, 0, 1, 0, 0), ("H", 1.09, 109.4712, 0, 1, 2, 0),
                ("H", 1.09, 109.4712, 120.0, 1, 2, 3), ("H", 1.09, 109.4712, -120.0, 1, 2, 3)],
}


def rotation():
    """A fixed rotation (Euler angles z-y-z of 0.7, 1.1, -0.4 rad)."""
    a, b, c = 0.7, 1.1, -0.4
    def rz(t):
        return [[math.cos(t), -math.sin(t), 0], [math.sin(t), math.cos(t), 0], [0, 0, 1]]
    def ry(t):
        return [[math.cos(t), 0, math.sin(t)], [0, 1, 0], [-math.sin(t), 0, math.cos(t)]]
    def mul(p, q):
        return [[sum(p[i][k] * q[k][j] for k in range(3)) for j in range(3)] for i in range(3)]
    return mul(rz(a), mul(ry(b), rz(c)))


def turned(atoms):
    q = rotation()
    out = []
    for s, x, y, z in atoms:
        v = [x, y, z]
        out.append((s,) + tuple(round(sum(q[i][k] * v[k] for k in range(3)), 6) for i in range(3)))
    return out


def zmat_to_xyz(zm):
    """Cartesian coordinates in MOPAC 7's frame."""
    xyz = []
    for i, (s, r, a, d, na, nb, nc) in enumerate(zm):
        if i == 0:
            xyz.append([0.0, 0.0, 0.0])
            continue
        if i == 1:
            xyz.append([r, 0.0, 0.0])
            continue
        a, d = math.radians(a), math.radians(d)
        pa = xyz[na - 1]
        pb = xyz[nb - 1]
        pc = xyz[nc - 1] if nc else [pb[0], pb[1] + 1.0, pb[2]]
        # Unit vectors: bc along pb - pa, n normal to the plane (pa, pb, pc).
        u = [pa[k] - pb[k] for k in range(3)]
        lu = math.sqrt(sum(t * t for t in u))
        u = [t / lu for t in u]
        w = [pb[k] - pc[k] for k in range(3)]
        n = [w[1] * u[2] - w[2] * u[1], w[2] * u[0] - w[0] * u[2], w[0] * u[1] - w[1] * u[0]]
        ln = math.sqrt(sum(t * t for t in n))
        n = [t / ln for t in n]
        m = [n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]]
        loc = [-r * math.cos(a), r * math.sin(a) * math.cos(d), r * math.sin(a) * math.sin(d)]
        xyz.append([pa[k] + loc[0] * u[k] + loc[1] * m[k] + loc[2] * n[k] for k in range(3)])
    return xyz


def parse_hcore(text, norb):
    """The one-electron matrix block as a full lower triangle (lists by row)."""
    start = text.index("ONE-ELECTRON MATRIX FROM HCORE")
    end = text.index("TWO-ELECTRON MATRIX", start)
    h = [[None] * (i + 1) for i in range(norb)]
    block = -1
    row = 0
    for line in text[start:end].splitlines():
        if line.startswith(" ---"):
            block += 1
            row = 6 * block
            continue
        if block < 0 or not re.match(r"^\s*(S|PX|PY|PZ)\s+[A-Za-z]{1,2}\s+\d+", line[:11]):
            continue
        ncol = min(row - 6 * block + 1, 6)
        for k in range(ncol):
            h[row][6 * block + k] = float(line[11 + 11 * k:22 + 11 * k])
        row += 1
    assert all(v is not None for r in h for v in r), "incomplete matrix"
    return h


def norb_of(atoms):
    return sum(1 if s == "H" else 4 for s, *_ in atoms)


def run(cmd, deck, name, cwd, stdout_name=None):
    with open(os.path.join(cwd, name), "w") as f:
        f.write(deck)
    res = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    if stdout_name is None:
        return res.stdout.decode(errors="replace")
    with open(os.path.join(cwd, stdout_name), errors="replace") as f:
        return f.read()


def mopac22(method, atoms, cwd):
    lines = ["%s 1SCF HCORE" % method, "fixture", ""]
    lines += ["%-2s %12.6f 0 %12.6f 0 %12.6f 0" % a for a in atoms]
    run(["mopac", "job.mop"], "\n".join(lines) + "\n", "job.mop", cwd)
    with open(os.path.join(cwd, "job.out"), errors="replace") as f:
        text = f.read()
    # MOPAC works in the input frame: its Cartesian coordinates are ours.
    cart = text[text.index("CARTESIAN COORDINATES"):]
    for k, (s, x, y, z) in enumerate(atoms):
        m = re.search(r"^\s+%d\s+%s\s+(\S+)\s+(\S+)\s+(\S+)" % (k + 1, s), cart, re.M)
        assert m and all(abs(float(m.group(i + 1)) - v) < 1e-4 for i, v in enumerate((x, y, z))), (s, k)
    return parse_hcore(text, norb_of(atoms))


def run_mopac7(keywords, zm, flag, cwd):
    """MOPAC 7.01 on a Z-matrix (optimisation flags `flag`): its printed text
    and the Cartesian coordinates built in its frame, checked against its own."""
    lines = [keywords, "fixture", ""]
    for s, r, a, d, na, nb, nc in zm:
        lines.append("%-2s %10.6f %d %11.6f %d %11.6f %d %d %d %d" % (s, r, flag, a, flag, d, flag, na, nb, nc))
    lines.append("")
    env = dict(os.environ)
    env.update(FOR005="job.dat", FOR006="job.out", FOR009="job.res", FOR010="job.den", FOR011="job.log",
               FOR012="job.arc")
    with open(os.path.join(cwd, "job.dat"), "w") as f:
        f.write("\n".join(lines) + "\n")
    res = subprocess.run(["/usr/lib/mopac7/mopac7"], cwd=cwd, env=env, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, timeout=300)
    text = res.stdout.decode(errors="replace")
    xyz = zmat_to_xyz(zm)
    cart = text[text.index("CARTESIAN COORDINATES"):]
    for k, (s, *_r) in enumerate(zm):
        m = re.search(r"^\s+%d\s+%s\s+(\S+)\s+(\S+)\s+(\S+)" % (k + 1, s), cart, re.M)
        assert m and all(abs(float(m.group(i + 1)) - xyz[k][i]) < 1e-4 for i in range(3)), (s, k)
    return text, xyz


def mopac7(zm, cwd):
    text, xyz = run_mopac7("MINDO3 1SCF HCORE DEBUG", zm, 0, cwd)
    atoms = [(s,) + tuple(p) for (s, *_r), p in zip(zm, xyz)]
    return atoms, parse_hcore(text, norb_of(atoms))


def case_lines(name, method, atoms, h):
    out = ["case %s %s" % (name, method), "natoms %d" % len(atoms)]
    out += ["%-2s %.12f %.12f %.12f" % a for a in atoms]
    vals = [v for row in h for v in row]
    out.append("hcore %d" % len(vals))
    for i in range(0, len(vals), 6):
        out.append(" ".join("%.6f" % v for v in vals[i:i + 6]))
    out.append("end")
    return out


def version(pkg):
    return subprocess.run(["dpkg-query", "-W", "-f=${Version}", pkg], stdout=subprocess.PIPE).stdout.decode()


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT
    lines = ["# Core Hamiltonians (eV) printed by MOPAC's HCORE option (tools/make_semi_mopac_fixtures.py).",
             "# PM3, AM1, MNDO: Debian mopac %s (MOPAC 22.0.6), \"<METHOD> 1SCF HCORE\", Cartesian input."
             % version("mopac"),
             "# MINDO/3: Debian mopac7-bin %s (MOPAC 7.01), \"MINDO3 1SCF HCORE DEBUG\", Z-matrix input,"
             % version("mopac7-bin"),
             "# coordinates built in its frame. Packed lower triangle by rows, 6 decimals as printed."]
    with tempfile.TemporaryDirectory() as tmp:
        for name, geom in MOLECULES.items():
            atoms = turned(geom)
            for method in NDDO_METHODS:
                lines += case_lines(name, method.lower(), atoms, mopac22(method, atoms, tmp))
        for name, zm in ZMATRICES.items():
            atoms, h = mopac7(zm, tmp)
            lines += case_lines(name, "mindo", atoms, h)
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    sys.exit(main())
