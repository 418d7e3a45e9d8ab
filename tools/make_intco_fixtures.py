#!/usr/bin/python3
"""psi4 optking's redundant primitive internal coordinates of small molecules.

Usage: make_intco_fixtures.py [OUT]     (default optimizer/intcoords/tests/data/intco_psi4.txt)

Builds ethane (staggered), methanol and propane from the z-matrices below,
runs psi4 (on PATH) in a temporary directory with "intcos_generate_exit"
(optking writes its primitive set and stops), and writes for each molecule

  case <molecule>
  natoms <n>  then n lines "<symbol> <x> <y> <z>" (bohr)
  R <i> <j>             one line per stretch
  B <i> <j> <k>         one line per bend, apex j
  D <i> <j> <k> <l>     one line per torsion
  end

Atoms are numbered from 1 as in the geometry.
"""
import math
import os
import sys

import numpy as np

from psi4job import atom_lines, psi4_input, run_psi4

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
BOHR = 1.8897259885789  # bohr per angstrom

# Z-matrices: symbol, then (atom, length A), (atom, angle deg), (atom, dihedral deg).
ZMATS = {
    "ethane": [("C",), ("C", 1, 1.54), ("H", 1, 1.09, 2, 110.9),
               ("H", 1, 1.09, 2, 110.9, 3, 120.0), ("H", 1, 1.09, 2, 110.9, 3, -120.0),
               ("H", 2, 1.09, 1, 110.9, 3, 180.0), ("H", 2, 1.09, 1, 110.9, 3, 60.0),
               ("H", 2, 1.09, 1, 110.9, 3, -60.0)],
    "methanol": [("C",), ("O", 1, 1.43), ("H", 2, 0.96, 1, 108.5),
                 ("H", 1, 1.09, 2, 110.0, 3, 180.0), ("H", 1, 1.09, 2, 110.0, 3, 60.0),
                 ("H", 1, 1.09, 2, 110.0, 3, -60.0)],
    "propane": [("C",), ("C", 1, 1.53), ("C", 2, 1.53, 1, 112.0),
                ("H", 1, 1.09, 2, 110.5, 3, 180.0), ("H", 1, 1.09, 2, 110.5, 3, 60.0),
                ("H", 1, 1.09, 2, 110.5, 3, -60.0), ("H", 3, 1.09, 2, 110.5, 1, 180.0),
                ("H", 3, 1.09, 2, 110.5, 1, 60.0), ("H", 3, 1.09, 2, 110.5, 1, -60.0),
                ("H", 2, 1.09, 1, 109.5, 3, 121.5), ("H", 2, 1.09, 1, 109.5, 3, -121.5)],
}


def cartesian(zmat):
    """Cartesian coordinates (bohr) of a z-matrix, atom 1 at the origin,
    atom 2 on z, atom 3 in the xz plane."""
    xyz = []
    for k, row in enumerate(zmat):
        if k == 0:
            xyz.append(np.zeros(3))
            continue
        r = row[2] * BOHR
        if k == 1:
            xyz.append(xyz[row[1] - 1] + np.array([0.0, 0.0, r]))
            continue
        b, c = xyz[row[1] - 1], xyz[row[3] - 1]
        d = xyz[row[5] - 1] if k > 2 else c + np.array([1.0, 0.0, 0.0])
        theta, phi = math.radians(row[4]), math.radians(row[6] if k > 2 else 0.0)
        bc = (c - b) / np.linalg.norm(c - b)
        n = np.cross(c - d, bc)
        n /= np.linalg.norm(n)
        m = np.cross(n, bc)
        local = np.array([math.cos(theta), math.sin(theta) * math.cos(phi),
                          math.sin(theta) * math.sin(phi)])
        xyz.append(b + r * (local[0] * bc + local[1] * m + local[2] * n))
    return [(row[0],) + tuple(float(v) for v in p) for row, p in zip(zmat, xyz)]


def primitives(atoms):
    settings = [("basis", "sto-3g"), ("scf_type", "pk"), ("intcos_generate_exit", "true")]
    intco, = run_psi4(psi4_input(atoms, settings, "optimize('scf')\n"), files=("*.intco",))
    rows = []
    for line in intco.splitlines():
        w = line.split()
        if w and w[0] in ("R", "B", "D"):
            rows.append(" ".join(w))
    return rows


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        ROOT, "optimizer", "tests", "data", "intco_psi4.txt")
    lines = ["# psi4 1.3.2 optking primitives (intcos_generate_exit), written by",
             "# tools/make_intco_fixtures.py"]
    for name, zmat in ZMATS.items():
        atoms = cartesian(zmat)
        lines += ["case %s" % name] + atom_lines(atoms) + primitives(atoms) + ["end"]
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
