#!/usr/bin/python3
"""Writes the fixtures of the builder's geometry information text and of
the torsion search into builder/tests/data/:

- acrolein.geo and butane.geo: molecules built here from internal
  coordinates (atoms in bohr with their Sybyl and UFF type numbers, bonds
  0-based with their codes);
- info_<case>.txt: the information text of picked atoms or bonds of
  acrolein, formatted with Python's printf operator from the layouts of the
  text, with the measurements from the usual formulas (acos of the unit
  dot product, the IUPAC atan2 dihedral, the angle between the plane
  normal and the direction to the fourth atom).

Run from anywhere: python3 tools/make_geomedit_fixtures.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from vec3 import bend, cross, dihedral, dot, norm, sub  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "builder", "tests", "data")
A_PER_BOHR = 0.52917706
BOHR_PER_A = 1.0 / A_PER_BOHR


def unit(a):
    n = norm(a)
    return [x / n for x in a]


def dist(p, q):
    return norm(sub(p, q))


def outp(p0, p1, p2, p3):
    n = unit(cross(sub(p2, p1), sub(p3, p1)))
    c = max(-1.0, min(1.0, dot(n, unit(sub(p3, p0)))))
    return math.degrees(math.acos(c) if c >= 0 else -math.acos(c))


def place(a, b, c, r, theta, phi):
    """The point d with |cd| = r, angle b-c-d = theta, dihedral a-b-c-d = phi."""
    bc = unit(sub(c, b))
    n = unit(cross(sub(b, a), bc))
    m = cross(n, bc)
    t, p = math.radians(theta), math.radians(phi)
    d2 = [-r * math.cos(t), r * math.sin(t) * math.cos(p), r * math.sin(t) * math.sin(p)]
    return [c[k] + d2[0] * bc[k] + d2[1] * m[k] + d2[2] * n[k] for k in range(3)]


def build(zmat):
    """Atoms from (symbol, sybyl, uff, i, r, j, theta, k, phi) rows, Angstrom."""
    pts = []
    for row in zmat:
        _s, _syb, _uff, i, r, j, theta, k, phi = row
        if not pts:
            p = [0.0, 0.0, 0.0]
        elif len(pts) == 1:
            p = [r, 0.0, 0.0]
        elif len(pts) == 2:
            p = place([0.0, 1.0, 0.0], pts[j], pts[i], r, theta, 0.0)
        else:
            p = place(pts[k], pts[j], pts[i], r, theta, phi)
            assert abs(dihedral(pts[k], pts[j], pts[i], p) - phi) < 1e-9 or abs(phi) == 180
        pts.append(p)
    return [[x * BOHR_PER_A for x in p] for p in pts]


# Acrolein, twisted about the C2-C3 bond and with O out of the plane.
ACROLEIN = [
    ("C", 2, 10, 0, 0, 0, 0, 0, 0),
    ("C", 2, 10, 0, 1.34, 0, 0, 0, 0),
    ("C", 2, 10, 1, 1.47, 0, 121.0, 0, 0),
    ("O", 9, 19, 2, 1.22, 1, 124.0, 0, 160.0),
    ("H", 13, 1, 0, 1.08, 1, 121.5, 2, 3.0),
    ("H", 13, 1, 0, 1.08, 1, 121.5, 2, -178.0),
    ("H", 13, 1, 1, 1.09, 0, 122.0, 2, 177.0),
    ("H", 13, 1, 2, 1.11, 1, 115.0, 0, -25.0),
]
ACROLEIN_BONDS = [(0, 1, 1), (1, 2, 0), (2, 3, 1), (0, 4, 0), (0, 5, 0), (1, 6, 0), (2, 7, 0)]

# Butane, the C-C-C-C torsion gauche (65 degrees), staggered methyls.
BUTANE = [
    ("C", 1, 8, 0, 0, 0, 0, 0, 0),
    ("C", 1, 8, 0, 1.53, 0, 0, 0, 0),
    ("C", 1, 8, 1, 1.53, 0, 112.0, 0, 0),
    ("C", 1, 8, 2, 1.53, 1, 112.0, 0, 65.0),
    ("H", 13, 1, 0, 1.09, 1, 110.5, 2, 180.0),
    ("H", 13, 1, 0, 1.09, 1, 110.5, 2, 60.0),
    ("H", 13, 1, 0, 1.09, 1, 110.5, 2, -60.0),
    ("H", 13, 1, 1, 1.09, 2, 109.0, 3, -55.0),
    ("H", 13, 1, 1, 1.09, 2, 109.0, 3, -175.0),
    ("H", 13, 1, 2, 1.09, 1, 109.0, 0, -55.0),
    ("H", 13, 1, 2, 1.09, 1, 109.0, 0, -175.0),
    ("H", 13, 1, 3, 1.09, 2, 110.5, 1, 180.0),
    ("H", 13, 1, 3, 1.09, 2, 110.5, 1, 60.0),
    ("H", 13, 1, 3, 1.09, 2, 110.5, 1, -60.0),
]
BUTANE_BONDS = [(0, 1, 0), (1, 2, 0), (2, 3, 0), (0, 4, 0), (0, 5, 0), (0, 6, 0), (1, 7, 0),
                (1, 8, 0), (2, 9, 0), (2, 10, 0), (3, 11, 0), (3, 12, 0), (3, 13, 0)]


def geo_text(zmat, xyz, bonds):
    t = "%d\n" % len(zmat)
    for row, p in zip(zmat, xyz):
        t += "%s %d %d %.12f %.12f %.12f\n" % (row[0], row[1], row[2], p[0], p[1], p[2])
    t += "%d\n" % len(bonds)
    for a, b, c in bonds:
        t += "%d %d %d\n" % (a, b, c)
    return t


SYBYL = {2: "C.2", 9: "O.2", 13: "H"}
UFF = {10: "C_2", 19: "O_2", 1: "H_"}
WORDS = ["single", "double", "triple", "amide", "aromatic", "2.5", "hydrogen", "unknown"]
FORMULA = "C3H4O"


def atom_text(xyz, atoms, uff):
    t = "ATOM#  TYPE  %s        X       Y       Z      [%s]  %d atoms\n" % (
        "UFF" if uff else "SYBYL", FORMULA, len(xyz))
    a = atoms
    for k in range(4):
        if a[k] < 0:
            break
        row = ACROLEIN[a[k]]
        name = (UFF[row[2]] if uff else SYBYL[row[1]])[:5]
        p = [x * A_PER_BOHR for x in xyz[a[k]]]
        t += "%3d     %-2s    %-5s   %6.3f  %6.3f  %6.3f    " % (a[k] + 1, row[0], name, *p)
        P = [xyz[i] if i >= 0 else None for i in a]
        nxt = k < 3 and a[k + 1] >= 0
        if k == 0 and nxt:
            t += "Distance [%3d,%3d]        =%8.4f\n" % (a[0] + 1, a[1] + 1,
                                                        dist(P[0], P[1]) * A_PER_BOHR)
        elif k == 1 and nxt:
            t += "Angle    [%3d,%3d,%3d]    =%8.4f\n" % (a[0] + 1, a[1] + 1, a[2] + 1,
                                                        bend(P[0], P[1], P[2]))
        elif k == 2 and nxt:
            t += "Torsion  [%3d,%3d,%3d,%3d]=%8.4f\n" % (a[0] + 1, a[1] + 1, a[2] + 1, a[3] + 1,
                                                        dihedral(*P))
        elif k == 3:
            t += "OP-Bend  [%3d,%3d,%3d,%3d]=%8.4f\n" % (a[0] + 1, a[1] + 1, a[2] + 1, a[3] + 1,
                                                        outp(*P))
        else:
            t += "\n"
    return t


def shared(b1, b2):
    common = set(b1[:2]) & set(b2[:2])
    return common.pop() if common else None


def bond_text(xyz, bonds, picked):
    t = "BOND#      ATOMS      TYPE      LENGTH     [%s]  %d atoms\n" % (FORMULA, len(xyz))
    B = [bonds[b] if b >= 0 else None for b in picked]
    # the picked atoms: a chain of three bonds, or an angle of two
    chain = None
    if B[1] and shared(B[0], B[1]) is not None:
        s1 = shared(B[0], B[1])
        outer0 = B[0][0] if B[0][1] == s1 else B[0][1]
        outer1 = B[1][0] if B[1][1] == s1 else B[1][1]
        if B[2] and shared(B[1], B[2]) is not None:
            s2 = shared(B[1], B[2])
            outer2 = B[2][0] if B[2][1] == s2 else B[2][1]
            chain = (2, [outer0, s1, s2, outer2])
        else:
            chain = (1, [outer0, s1, None, outer1])
    label = lambda i: "%s%d" % (ACROLEIN[i][0], i + 1)
    for k in range(3):
        if picked[k] < 0:
            break
        a1, a2, code = B[k]
        word = WORDS[code] if 0 <= code < 8 else "unknown"
        t += "%4d    [%4s,%4s]  %-8s  %f    " % (picked[k], label(a1), label(a2), word,
                                                 dist(xyz[a1], xyz[a2]) * A_PER_BOHR)
        P = [xyz[i] if i is not None else None for i in chain[1]] if chain else None
        if k == 0 and chain:
            t += "Angle   [%3d,%3d]     =%8.4f\n" % (picked[0], picked[1], bend(P[0], P[1], P[3]))
        elif k == 1 and chain and chain[0] == 2:
            t += "Torsion [%3d,%3d,%3d] =%8.4f\n" % (*picked, dihedral(*P))
        elif k == 2 and chain and chain[0] == 2:
            t += "OP-Bend [%3d,%3d,%3d] =%8.4f\n" % (*picked, outp(*P))
        else:
            t += "\n"
    return t


# name: ("atoms", picked atoms, uff) or ("bonds", picked bonds, {bond: code})
CASES = {
    "atoms4_sybyl": ("atoms", [3, 2, 1, 0], False),
    "atoms4_uff": ("atoms", [7, 2, 1, 6], True),
    "atoms1_uff": ("atoms", [5, -1, -1, -1], True),
    "atoms3_sybyl": ("atoms", [0, 1, 2, -1], False),
    "atoms_gap": ("atoms", [4, 3, -1, 2], False),
    "bonds_chain": ("bonds", [0, 1, 2], {}),
    "bonds_angle": ("bonds", [1, 2, -1], {}),
    "bonds_apart": ("bonds", [0, 2, -1], {}),
    "bonds_codes": ("bonds", [0, 1, 2], {0: 9, 1: 4, 2: 6}),
}


def write(name, text):
    path = os.path.join(OUT, name)
    with open(path, "w") as f:
        f.write(text)


def main():
    acrolein = build(ACROLEIN)
    write("acrolein.geo", geo_text(ACROLEIN, acrolein, ACROLEIN_BONDS))
    write("butane.geo", geo_text(BUTANE, build(BUTANE), BUTANE_BONDS))
    for name, (kind, picked, extra) in CASES.items():
        if kind == "atoms":
            text = atom_text(acrolein, picked, extra)
        else:
            bonds = [(a, b, extra.get(i, c)) for i, (a, b, c) in enumerate(ACROLEIN_BONDS)]
            text = bond_text(acrolein, bonds, picked)
        write("info_%s.txt" % name, text)


if __name__ == "__main__":
    main()
