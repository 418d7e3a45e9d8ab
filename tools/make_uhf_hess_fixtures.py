#!/usr/bin/python3
"""NWChem 7.0.2 UHF Hessians and dipole derivatives for the open-shell
Hessian tests (derivatives/hessian/tests/data/uhf_hess_nwchem.txt).

Each case runs `task scf hessian` (UHF, 6-31G* with Cartesian d, thresh
1e-10, tol2e 1e-14, cphf:thresh 1e-9) at a non-stationary geometry in bohr
(no symmetry, no centring, no reorientation) and stores the total energy,
the full Hessian (Eh/bohr^2, rows of 3N values) from <name>.hess (NWChem's
lower triangle row by row) and the dipole derivatives from
<name>.fd_ddipole (3N rows of the x, y, z dipole derivative by one
coordinate, au).

    /usr/bin/python3 tools/make_uhf_hess_fixtures.py [--out FILE]
"""
import argparse
import os
import re
import subprocess
import tempfile

CASES = {
    # OH doublet, R about 1.90 bohr, slightly off the z axis.
    "oh": (2, [("O", 0.0, 0.0, 0.0), ("H", 0.05, 0.1, 1.90)]),
    # Triplet CH2, bent, no symmetry left.
    "ch2": (3, [("C", 0.0, 0.0, 0.05),
                ("H", 0.1, 1.90, -0.80),
                ("H", 0.0, -1.85, -0.75)]),
}
MULT = {1: "singlet", 2: "doublet", 3: "triplet"}


def deck(name, mult, atoms):
    geom = "\n".join(" %s %.10f %.10f %.10f" % a for a in atoms)
    return ("start %s\nmemory total 500 mb\n"
            "geometry units bohr noautosym noautoz nocenter\n%s\nend\n"
            "basis cartesian\n * library 6-31g*\nend\n"
            "scf\n uhf\n %s\n thresh 1e-10\n tol2e 1e-14\nend\n"
            "set cphf:thresh 1e-9\ntask scf hessian\n" % (name, geom, MULT[mult]))


def numbers(text):
    return [float(v.replace("D", "E")) for v in text.split()]


def run(name, mult, atoms):
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, name + ".nw"), "w") as f:
            f.write(deck(name, mult, atoms))
        env = dict(os.environ, OMP_NUM_THREADS="1")
        out = subprocess.run(["nwchem", name + ".nw"], cwd=tmp, env=env, check=True,
                             capture_output=True, text=True).stdout
        energy = float(re.findall(r"Total SCF energy =\s+(\S+)", out)[-1])
        with open(os.path.join(tmp, name + ".hess")) as f:
            low = numbers(f.read())
        with open(os.path.join(tmp, name + ".fd_ddipole")) as f:
            ddip = numbers(f.read())
    n3 = 3 * len(atoms)
    assert len(low) == n3 * (n3 + 1) // 2 and len(ddip) == 3 * n3
    h = [[0.0] * n3 for _ in range(n3)]
    k = 0
    for i in range(n3):
        for j in range(i + 1):
            h[i][j] = h[j][i] = low[k]
            k += 1
    return energy, h, [ddip[3 * i:3 * i + 3] for i in range(n3)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", default="derivatives/hessian/tests/data/uhf_hess_nwchem.txt")
    args = ap.parse_args()
    lines = ["# NWChem 7.0.2 UHF/6-31G* (Cartesian d) Hessians, tools/make_uhf_hess_fixtures.py",
             "# case <name> <multiplicity>; natoms N and N atom lines (bohr); energy;",
             "# hessian: 3N rows (Eh/bohr^2); ddipole: 3N rows d(mu_x, mu_y, mu_z)/dq (au)"]
    for name, (mult, atoms) in CASES.items():
        energy, h, dd = run(name, mult, atoms)
        lines.append("case %s %d" % (name, mult))
        lines.append("natoms %d" % len(atoms))
        lines += ["%s %.10f %.10f %.10f" % a for a in atoms]
        lines.append("energy %.12f" % energy)
        lines.append("hessian")
        lines += [" ".join("%.10e" % v for v in row) for row in h]
        lines.append("ddipole")
        lines += [" ".join("%.10e" % v for v in row) for row in dd]
    with open(args.out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
