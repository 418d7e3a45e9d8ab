#!/usr/bin/python3
"""Viewer files of large and displaced molecules, with a small molecule of
the same kind beside each, for the tests of the viewer's opening view:

  alkane.xlr          all-trans C333H668 (1,001 atoms, 420 A along x,
                      make_alkane_xyz.py)
  butane.xlr          all-trans C4H10, the same construction
  water_box.xlr       3,334 waters (10,002 atoms) on a 5.4 bohr lattice,
                      0 to 43 A (water_cluster.py)
  water_one.xlr       the first water of that box
  caffeine_moved.xlr  viewer/core/tests/data/caffeine.xyz moved by
                      (25, 30, 15) A
  caffeine.xlr        the same, where the xyz file has it

Each holds a $coord section in angstrom and nothing else, so the viewer
finds bonds and types itself.

Usage: /usr/bin/python3 tools/make_orvane_view_fixtures.py <out-dir>
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_alkane_xyz import alkane  # noqa: E402
from water_cluster import cluster  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
ANGSTROM_PER_BOHR = 1.0 / 1.88972666351


def write(path, atoms):
    with open(path, "w") as f:
        f.write("$coord\n")
        for s, x, y, z in atoms:
            f.write("%14.8f %14.8f %14.8f %s\n" % (x, y, z, s))
        f.write("$end\n")


def caffeine():
    with open(os.path.join(ROOT, "viewer", "core", "tests", "data", "caffeine.xyz")) as f:
        lines = f.read().splitlines()
    atoms = []
    for line in lines[2:2 + int(lines[0])]:
        s, x, y, z = line.split()
        atoms.append((s, float(x), float(y), float(z)))
    return atoms


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    write(os.path.join(out, "alkane.xlr"), alkane(333))
    write(os.path.join(out, "butane.xlr"), alkane(4))
    water = [(s, x * ANGSTROM_PER_BOHR, y * ANGSTROM_PER_BOHR, z * ANGSTROM_PER_BOHR)
             for s, x, y, z in cluster(3334)]
    write(os.path.join(out, "water_box.xlr"), water)
    write(os.path.join(out, "water_one.xlr"), water[:3])
    c = caffeine()
    write(os.path.join(out, "caffeine.xlr"), c)
    write(os.path.join(out, "caffeine_moved.xlr"),
          [(s, x + 25.0, y + 30.0, z + 15.0) for s, x, y, z in c])


if __name__ == "__main__":
    main()
