#!/usr/bin/python3
"""Viewer-file fixtures with orbitals from psi4, and reference values of the
orbital grid evaluated here with numpy.

psi4 1.3.2 (Debian's package) runs RHF in 6-31G (s and p shells only) at
fixed geometries and writes molden files; each becomes a viewer file:
  viewer/surf/tests/data/water_631g.xlr     water (tools/psi4job.py frame)
  bench/data/caffeine_631g.xlr              caffeine (bench/caffeine_bohr.txt)
and for water
  viewer/surf/tests/data/water_631g_ref.txt
      "grid n origin.. spacing.." of the viewer's 50-point grid (each atom's
      position less and plus the distance at which its most diffuse
      function falls to 0.01, as the viewer pads it), then 200
      lines "i j k homo density" at points of that grid, then
      "sum100 <density summed over the 100-point grid times the voxel volume>".

The numpy evaluation reads the molden data itself: primitives normalised
as (2a/pi)^(3/4) (4a)^(l/2), each contraction normalised with the
same-centre overlaps, orbitals as coefficient sums, the closed-shell
density as twice the sum of the occupied orbitals squared. check() tests the
normalisation before anything is written: with overlaps from the Gaussian
product rule the orbitals are orthonormal; the density summed over the
100-point grid must hold between 9.5 and 10 electrons.

Run from anywhere: /usr/bin/python3 tools/make_orvane_surf_fixtures.py
"""
import os
import random
import re
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import psi4job  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
BOHR_PER_ANGSTROM = 1.88972666351


def caffeine_atoms():
    atoms = []
    with open(os.path.join(ROOT, "bench", "caffeine_bohr.txt")) as f:
        for line in f:
            w = line.split()
            if len(w) == 4:
                atoms.append((w[0], float(w[1]), float(w[2]), float(w[3])))
    return atoms


def run_molden(atoms):
    body = "E, wfn = energy('scf', return_wfn=True)\nmolden(wfn, 'mol.molden')\n"
    settings = [("basis", "6-31G"), ("scf_type", "pk"), ("e_convergence", "1e-10"),
                ("d_convergence", "1e-10")]
    text, = psi4job.run_psi4(psi4job.psi4_input(atoms, settings, body),
                             work=os.environ.get("PSI4_TMP"), files=("mol.molden",))
    return text


def parse_molden(text):
    """atoms [(symbol, x, y, z bohr)], shells per atom [[(l, [(a, c)])]],
    orbitals [(energy, occupation, coefficients)]."""
    atoms, shells, mos = [], [], []
    section = None
    lines = text.splitlines()
    i = 0
    while i < len(lines):
        line = lines[i]
        m = re.match(r"\s*\[(\w+)\]", line)
        if m:
            section = m.group(1)
            i += 1
            continue
        w = line.split()
        if section == "Atoms" and len(w) == 6:
            atoms.append((w[0], float(w[3]), float(w[4]), float(w[5])))
            shells.append([])
        elif section == "GTO" and len(w) == 2 and w[1] == "0":
            cur = shells[int(w[0]) - 1]
        elif section == "GTO" and len(w) == 3 and w[0] in ("s", "p"):
            n = int(w[1])
            prims = []
            for k in range(n):
                a, c = lines[i + 1 + k].split()
                prims.append((float(a.replace("D", "E")), float(c.replace("D", "E"))))
            cur.append(({"s": 0, "p": 1}[w[0]], prims))
            i += n
        elif section == "GTO" and len(w) == 3:
            raise SystemExit("only s and p shells: %s" % line)
        elif section == "MO" and w and w[0] == "Ene=":
            ene = float(w[1])
        elif section == "MO" and w and w[0] == "Occup=":
            mos.append((ene, float(w[1]), []))
        elif section == "MO" and len(w) == 2 and w[0].isdigit() and mos:
            mos[-1][2].append(float(w[1]))
        i += 1
    return atoms, shells, mos


def viewer_file(atoms, shells, mos):
    """The viewer file: atoms in angstrom, one basis group per element."""
    nocc = sum(1 for _, occ, _ in mos if occ > 1.0)
    nbf = len(mos[0][2])
    out = ["$coord"]
    for sym, x, y, z in atoms:
        out.append("%16.10f %16.10f %16.10f %s" % (x / BOHR_PER_ANGSTROM, y / BOHR_PER_ANGSTROM,
                                                  z / BOHR_PER_ANGSTROM, sym))
    groups = []
    for n, (sym, _, _, _) in enumerate(atoms):
        if sym not in [g[0] for g in groups]:
            groups.append((sym, [], shells[n]))
        [g for g in groups if g[0] == sym][0][1].append(n + 1)
    out.append("$atoms")
    for g, (sym, members, _) in enumerate(groups):
        if g:
            out.append("basis=basis")
        out.append("%s  %s \\" % (sym.lower(), ",".join(str(a) for a in members)))
    out.append("$basis")
    for g, (sym, _, sh) in enumerate(groups):
        out.append("basis %d" % (g + 1))
        out.append("*")
        for l, prims in sh:
            out.append("   %d  %s" % (len(prims), "sp"[l]))
            for a, c in prims:
                out.append("      %.10g  %.10g" % (a, c))
        out.append("*")
    out.append("$scfmo")
    for n, (ene, _, coef) in enumerate(mos):
        out.append("%d eigenvalue= %.10f count= %d" % (n + 1, ene, nbf))
        for k in range(0, nbf, 4):
            out.append(" ".join("%.10e" % c for c in coef[k:k + 4]))
    out.append("$nalpha %d" % nocc)
    out.append("$end")
    return "\n".join(out) + "\n", nocc


def read_back_atoms(atoms):
    """Atom positions as the viewer reads them from the file (bohr)."""
    out = []
    for sym, x, y, z in atoms:
        out.append([float("%16.10f" % (v / BOHR_PER_ANGSTROM)) * BOHR_PER_ANGSTROM
                    for v in (x, y, z)])
    return np.array(out)


def normalised(l, prims):
    """Exponents and coefficients of a contraction: primitives normalised as
    (2a/pi)^(3/4) (4a)^(l/2), the contraction by its same-centre overlaps."""
    a = np.array([p[0] for p in prims])
    c = np.array([p[1] for p in prims])
    norm = (2 * a / np.pi) ** 0.75 * (4 * a) ** (l / 2.0)
    s = np.sqrt(np.outer(a, a)) * 2 / np.add.outer(a, a)
    return a, c * norm / np.sqrt((c[:, None] * c[None, :] * s ** (l + 1.5)).sum())


def reach(l, a, cn):
    """The largest r (steps of 0.05 bohr up to 60) with r^l |radial| >= 0.01."""
    for k in range(1200, 0, -1):
        r = k * 0.05
        if r ** l * abs((cn * np.exp(-a * r * r)).sum()) >= 0.01:
            return r
    return 0.0


def viewer_grid(pos, shells, n):
    """The viewer's orbital grid: per axis the atoms' positions less and plus
    the reach of each atom's most diffuse function."""
    pad = np.zeros(len(pos))
    for at, sh in enumerate(shells):
        for l, prims in sh:
            pad[at] = max(pad[at], reach(l, *normalised(l, prims)))
    lo = (pos - pad[:, None]).min(axis=0)
    hi = (pos + pad[:, None]).max(axis=0)
    return lo, (hi - lo) / (n - 1)


def basis_values(pos, shells, pts):
    """Every basis function at points pts (N x 3), in file order."""
    cols = []
    for at, sh in enumerate(shells):
        d = pts - pos[at]
        r2 = (d * d).sum(axis=1)
        for l, prims in sh:
            a, cn = normalised(l, prims)
            radial = np.exp(-np.outer(r2, a)) @ cn
            if l == 0:
                cols.append(radial)
            else:
                cols += [d[:, 0] * radial, d[:, 1] * radial, d[:, 2] * radial]
    return np.array(cols).T


def grid_points(lo, h, n, idx):
    return lo + np.asarray(idx, dtype=float) * h


def functions(pos, shells):
    """The basis functions as (centre, l, component, [(a, c normalised)])."""
    out = []
    for at, sh in enumerate(shells):
        for l, prims in sh:
            a, cn = normalised(l, prims)
            for comp in ([None] if l == 0 else [0, 1, 2]):
                out.append((pos[at], comp, list(zip(a, cn))))
    return out


def overlap(pos, shells):
    """Overlaps of the s and p functions from the Gaussian product rule."""
    fs = functions(pos, shells)
    n = len(fs)
    s = np.zeros((n, n))
    for i, (A, ci, pa) in enumerate(fs):
        for j, (B, cj, pb) in enumerate(fs):
            v = 0.0
            for a, ca in pa:
                for b, cb in pb:
                    p = a + b
                    P = (a * A + b * B) / p
                    base = np.exp(-a * b / p * ((A - B) ** 2).sum()) * (np.pi / p) ** 1.5
                    fa = 1.0 if ci is None else P[ci] - A[ci]
                    fb = 1.0 if cj is None else P[cj] - B[cj]
                    extra = 1.0 / (2 * p) if ci is not None and ci == cj else 0.0
                    v += ca * cb * base * (fa * fb + extra)
            s[i, j] = v
    return s


def check(pos, shells, mos, nocc):
    """The orbitals are orthonormal over the basis as normalised here."""
    c = np.array([m[2] for m in mos])
    over = c @ overlap(pos, shells) @ c.T
    assert np.allclose(over, np.eye(len(mos)), atol=1e-6), abs(over - np.eye(len(mos))).max()


def reference(pos, shells, mos, nocc):
    c = np.array([m[2] for m in mos])
    occ = c[:nocc]
    homo = c[nocc - 1]
    lines = []
    lo, h = viewer_grid(pos, shells, 50)
    lines.append("grid 50 %s %s" % (" ".join("%.12f" % v for v in lo),
                                   " ".join("%.12f" % v for v in h)))
    rng = random.Random(82)
    idx = [(rng.randrange(50), rng.randrange(50), rng.randrange(50)) for _ in range(200)]
    phi = basis_values(pos, shells, grid_points(lo, h, 50, idx))
    psi_h = phi @ homo
    dens = 2 * ((phi @ occ.T) ** 2).sum(axis=1)
    for (i, j, k), a, d in zip(idx, psi_h, dens):
        lines.append("%d %d %d %.12e %.12e" % (i, j, k, a, d))
    lo, h = viewer_grid(pos, shells, 100)
    total = 0.0
    for k in range(100):
        ii = np.indices((100, 100)).reshape(2, -1).T
        idx = np.column_stack([ii[:, 1], ii[:, 0], np.full(len(ii), k)])
        phi = basis_values(pos, shells, grid_points(lo, h, 100, idx))
        total += 2 * ((phi @ occ.T) ** 2).sum()
    total *= np.prod(h)
    assert 9.5 < total < 10.0, total
    lines.append("sum100 %.12e" % total)
    return "\n".join(lines) + "\n"


def main():
    water = psi4job.MOLECULES["water"][1]
    atoms, shells, mos = parse_molden(run_molden(water))
    text, nocc = viewer_file(atoms, shells, mos)
    pos = read_back_atoms(atoms)
    check(pos, shells, mos, nocc)
    data = os.path.join(ROOT, "viewer", "surf", "tests", "data")
    with open(os.path.join(data, "water_631g.xlr"), "w") as f:
        f.write(text)
    with open(os.path.join(data, "water_631g_ref.txt"), "w") as f:
        f.write(reference(pos, shells, mos, nocc))
    atoms, shells, mos = parse_molden(run_molden(caffeine_atoms()))
    text, _ = viewer_file(atoms, shells, mos)
    with open(os.path.join(ROOT, "bench", "data", "caffeine_631g.xlr"), "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
