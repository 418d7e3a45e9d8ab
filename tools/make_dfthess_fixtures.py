#!/usr/bin/python3
"""NWChem 7.0.2 analytic DFT Hessians for derivatives/hessian/tests/data/
dfthess_nwchem.txt: B3LYP/6-31G* (Cartesian d) water (RKS) and OH (UKS) at
the molecules of tools/psi4job.py, grid xfine, tight SCF, CPHF threshold
1e-9, one process. NWChem's B3LYP takes the RPA form of VWN, as ours.

Per case: "case <name>", the atoms (bohr), "mult", "etot", then "hess"
with the 3N rows of the full Hessian (Eh/bohr^2) and, when NWChem wrote
them, "dipd" with the 3N rows of the dipole derivatives (a.u., row 3(A-1)+j
the derivative by coordinate j of atom A, columns x, y, z), then "freq", their
count and the harmonic frequencies (cm-1, ascending) of that Hessian: mass-weighted
with the most abundant isotopes, translations and rotations projected out;
"end" closes the case.

Usage: tools/make_dfthess_fixtures.py [output file]
"""
import os
import re
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from psi4job import MOLECULES, atom_lines  # noqa: E402

CASES = [("water", "water"), ("oh", "oh")]


def nwchem_deck(atoms, mult):
    lines = ["start job", "memory 1000 mb",
             "geometry units bohr nocenter noautosym noautoz"]
    lines += ["  %s %.10f %.10f %.10f" % a for a in atoms] + ["end"]
    lines += ["basis cartesian", "  * library 6-31g*", "end"]
    lines += ["dft", "  xc b3lyp", "  grid xfine", "  convergence energy 1e-10 density 1e-8", "  iterations 300",
              "  tolerances tight", "  mult %d" % mult]
    if mult > 1:
        lines.append("  odft")
    lines += ["end", "set cphf:thresh 1e-9", "task dft hessian"]
    return "\n".join(lines) + "\n"


def read_numbers(path):
    return [float(x.replace("D", "E")) for x in open(path).read().split()]


def run(name, atoms, mult):
    with tempfile.TemporaryDirectory() as tmp:
        open(os.path.join(tmp, "job.nw"), "w").write(nwchem_deck(atoms, mult))
        out = subprocess.run(["nwchem", "job.nw"], cwd=tmp, capture_output=True, text=True,
                             env=dict(os.environ, OMP_NUM_THREADS="1")).stdout
        m = re.findall(r"Total DFT energy =\s+(\S+)", out)
        if not m or not os.path.exists(os.path.join(tmp, "job.hess")):
            sys.exit("nwchem gave no Hessian for %s:\n%s" % (name, out[-3000:]))
        n3 = 3 * len(atoms)
        low = read_numbers(os.path.join(tmp, "job.hess"))  # lower triangle by rows
        if len(low) != n3 * (n3 + 1) // 2:
            sys.exit("unexpected job.hess size for %s" % name)
        hess = [[0.0] * n3 for _ in range(n3)]
        k = 0
        for i in range(n3):
            for j in range(i + 1):
                hess[i][j] = hess[j][i] = low[k]
                k += 1
        dipd = None
        dpath = os.path.join(tmp, "job.fd_ddipole")
        if os.path.exists(dpath):
            d = read_numbers(dpath)
            if len(d) == 3 * n3:
                dipd = [d[3 * r:3 * r + 3] for r in range(n3)]
        return float(m[0]), hess, dipd


MASS = {"H": 1.007825, "C": 12.0, "N": 14.003074, "O": 15.994915}
AMU_ME = 1822.888486
HARTREE_CM = 219474.6313705


def frequencies(atoms, hess):
    """Harmonic frequencies (cm-1) of the Hessian (Eh/bohr^2) with the six
    (linear: five) rigid motions projected out."""
    m = np.array([MASS[a[0]] for a in atoms])
    x = np.array([a[1:] for a in atoms], dtype=float)
    x -= (m[:, None] * x).sum(0) / m.sum()
    sq = np.repeat(np.sqrt(m), 3)
    rigid = []
    for k in range(3):
        t = np.zeros((len(atoms), 3))
        t[:, k] = 1.0
        rigid.append(t.ravel() * sq)
        e = np.zeros(3)
        e[k] = 1.0
        rigid.append(np.cross(e, x).ravel() * sq)
    q, r = np.linalg.qr(np.array(rigid).T)
    q = q[:, np.abs(np.diag(r)) > 1e-6]
    p = np.eye(len(sq)) - q @ q.T
    hm = p @ (np.array(hess) / np.outer(sq, sq)) @ p / AMU_ME
    w = np.linalg.eigvalsh(hm)[q.shape[1]:]
    return np.sign(w) * np.sqrt(np.abs(w)) * HARTREE_CM


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "derivatives/hessian/tests/data/dfthess_nwchem.txt"
    text = ["# NWChem 7.0.2 analytic Hessians, B3LYP/6-31G* (Cartesian d), grid xfine,",
            "# cphf:thresh 1e-9 (tools/make_dfthess_fixtures.py)"]
    for name, mol in CASES:
        mult, atoms = MOLECULES[mol]
        e, hess, dipd = run(name, atoms, mult)
        text += ["case " + name] + atom_lines(atoms) + ["mult %d" % mult, "etot %.12f" % e, "hess"]
        text += [" ".join("%.10e" % x for x in row) for row in hess]
        if dipd:
            text += ["dipd"] + [" ".join("%.10e" % x for x in row) for row in dipd]
        nu = frequencies(atoms, hess)
        text += ["freq %d " % len(nu) + " ".join("%.4f" % f for f in nu), "end"]
    open(path, "w").write("\n".join(text) + "\n")


if __name__ == "__main__":
    main()
