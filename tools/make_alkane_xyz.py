#!/usr/bin/python3
"""All-trans alkane CnH2n+2 as an xyz file (angstrom), atoms C1..Cn first,
then the hydrogens carbon by carbon.

Usage: make_alkane_xyz.py <ncarbon> <out.xyz>

The carbons zigzag in the xy plane with C-C 1.54 A and tetrahedral angles;
every C-H is 1.09 A along a tetrahedral direction (staggered throughout).
Also imported by make_ffld_fixtures.py (butane of the Open Babel fixtures).
"""
import math
import sys

RCC = 1.54
RCH = 1.09
HALF = math.radians(109.47122063449069 / 2.0)


def _unit(v):
    r = math.sqrt(sum(x * x for x in v))
    return [x / r for x in v]


def _add(a, b, s=1.0):
    return [x + s * y for x, y in zip(a, b)]


def alkane(nc):
    """Atoms (symbol, x, y, z) of the all-trans alkane with nc carbons."""
    dx = RCC * math.sin(HALF)
    dy = RCC * math.cos(HALF) / 2.0
    carbons = [[k * dx, dy if k % 2 else -dy, 0.0] for k in range(nc)]
    z = [0.0, 0.0, 1.0]
    hyd = []
    ct = math.cos(math.radians(109.47122063449069) / 2.0)
    st = math.sin(math.radians(109.47122063449069) / 2.0)
    for k, c in enumerate(carbons):
        nbr = [carbons[m] for m in (k - 1, k + 1) if 0 <= m < nc]
        if len(nbr) == 2:
            b = _unit(_add(_unit(_add(c, nbr[0], -1.0)), _unit(_add(c, nbr[1], -1.0))))
            for s in (1.0, -1.0):
                hyd.append(_add(c, _add([ct * x for x in b], [s * st * x for x in z]), RCH))
            continue
        # Terminal (or lone) carbon: three (four) tetrahedral hydrogens.
        a = _unit(_add(nbr[0], c, -1.0)) if nbr else [1.0, 0.0, 0.0]
        p = _unit([-a[1], a[0], 0.0])
        # The in-plane hydrogen anti to the next carbon but one.
        far = [carbons[m] for m in (k - 2, k + 2) if 0 <= m < nc]
        if far and sum(x * y for x, y in zip(p, _add(far[0], nbr[0], -1.0))) > 0:
            p = [-x for x in p]
        s8 = math.sqrt(8.0 / 9.0)
        dirs = [_add([-x / 3.0 for x in a], p, s8)]
        for sz in (1.0, -1.0):
            d = _add([-x / 3.0 for x in a], p, -s8 / 2.0)
            dirs.append(_add(d, z, sz * s8 * math.sqrt(3.0) / 2.0))
        if not nbr:
            dirs.append(a)
        for d in dirs:
            hyd.append(_add(c, _unit(d), RCH))
    return [("C", *c) for c in carbons] + [("H", *h) for h in hyd]


def write_xyz(path, atoms, title):
    with open(path, "w") as f:
        f.write("%d\n%s\n" % (len(atoms), title))
        for s, x, y, zz in atoms:
            f.write("%-2s %14.8f %14.8f %14.8f\n" % (s, x, y, zz))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    n = int(sys.argv[1])
    write_xyz(sys.argv[2], alkane(n), "C%dH%d all-trans" % (n, 2 * n + 2))
