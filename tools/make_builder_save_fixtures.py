#!/usr/bin/python3
"""Writes builder/tests/data/peroxide.{xlb,zmat,coord,inp}: the texts the
builder saves for a hydrogen peroxide chain H-O-O-H, formatted here with
Python's printf operator from the layouts of the four writers, with the
angles from the usual formulas (acos of the unit-vector dot product, the
IUPAC atan2 dihedral). One hydrogen has no Sybyl type ("OO") and the UFF
type "unknown", which the builder writes as two blanks.

Run from anywhere: python3 tools/make_builder_save_fixtures.py
"""
import os

import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from vec3 import bend, cross, dihedral, dot, norm, sub  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "builder", "tests", "data")
A_PER_BOHR = 0.52917706

# symbol, element index (H 0, O 7), Sybyl name, UFF name, x, y, z (bohr)
ATOMS = [
    ("H ", 0, "H", "H_", 1.7, 1.6, 0.9),
    ("O ", 7, "O.3", "O_3", 0.0, 1.37, 0.0),
    ("O ", 7, "O.3", "O_3", 0.0, -1.37, 0.05),
    ("H ", 0, "OO", "  ", -1.65, -1.6, 0.95),
]
BONDS = [(0, 1, 0), (1, 2, 1), (2, 3, 0)]  # 0-based atoms, code
def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]

MASS = {0: f32(1.008), 7: f32(15.999)}  # the element table's floats

xyz = [a[4:7] for a in ATOMS]

xlb = "$ident: XLB (Orvane builder file)\n$coord 0.52917706\n"
for s, e, syb, uff, x, y, z in ATOMS:
    xlb += "%15.10f %15.10f %15.10f      %-2s %-6s %-6s\n" % (x, y, z, s, syb, uff)
xlb += "$connectivity\n"
for a, b, c in BONDS:
    xlb += "%d %d %d\n" % (a + 1, b + 1, c + 1)
xlb += "$end\n"

zmat = ""
for i, (s, *_rest) in enumerate(ATOMS):
    if i == 0:
        zmat += "%-2s\n" % s
        continue
    d = norm(sub(xyz[i], xyz[i - 1])) * A_PER_BOHR
    if i == 1:
        zmat += "%-2s %3d %9.4f\n" % (s, 1, d)
        continue
    ang = bend(xyz[i], xyz[i - 1], xyz[i - 2])
    if i == 2:
        zmat += "%-2s %3d %9.4f %3d %9.4f\n" % (s, 2, d, 1, ang)
        continue
    tor = dihedral(xyz[i], xyz[i - 1], xyz[i - 2], xyz[i - 3])
    zmat += "%-2s %3d %9.4f %3d %9.4f %3d %9.4f\n" % (s, i, d, i - 1, ang, i - 2, tor)

coord = "$coord %f\n" % A_PER_BOHR
for s, e, syb, uff, x, y, z in ATOMS:
    coord += "%-3s%27.14f%20.14f%20.14f%20.14f%20.14f\n" % (s, x, y, z, e + 1, float(MASS[e]))
coord += "$end"

inp = "GEOM=XAL\n"
for s, e, syb, uff, x, y, z in ATOMS:
    inp += "%-2s  %10.6f   %10.6f   %10.6f\n" % (s, x * A_PER_BOHR, y * A_PER_BOHR, z * A_PER_BOHR)

for ext, text in (("xlb", xlb), ("zmat", zmat), ("coord", coord), ("inp", inp)):
    with open(os.path.join(OUT, "peroxide." + ext), "w") as f:
        f.write(text)
