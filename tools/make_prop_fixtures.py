#!/usr/bin/python3
"""NWChem 7.0.2 properties at the nuclei for properties/population/tests/
data/prop_nwchem.txt: Hartree-Fock (UHF for the doublets) with NWChem's
library 6-31G and 6-31G* (Cartesian d), the bohr geometries below as given
(geometry units bohr nocenter noautosym noautoz), scf thresh 1e-8,
property electrondensity efieldgrad, one process, in a temporary folder.

Per case: "case <name> <basis> <charge> <multiplicity>", "energy" (the
SCF energy, Eh), "natoms" and the atom lines (symbol, x, y, z in bohr),
then per atom "rho <atom> <value>" (Total electron density), for open
shells "spin <atom> <value>" (Total spin density), "efg <atom>" with
NWChem's XX YY ZZ XY XZ YZ of the field gradient in the molecular frame
and "eig <atom>" with its principal components in ascending order;
"end" closes the case.

Usage: tools/make_prop_fixtures.py [output file]
"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from psi4job import MOLECULES  # noqa: E402

# HCl R 1.2746 A along z; ethylene R(CC) 1.339 A, R(CH) 1.086 A, HCH
# 117.6 deg in the yz plane, the CC bond along z; methyl planar, R(CH)
# 1.08 A, in the xy plane.
HCL = [("Cl", 0.0, 0.0, 0.0), ("H", 0.0, 0.0, 2.4086514651)]
ETHYLENE = [("C", 0.0, 0.0, 1.2651), ("C", 0.0, 0.0, -1.2651),
            ("H", 0.0, 1.7451, 2.3335), ("H", 0.0, -1.7451, 2.3335),
            ("H", 0.0, 1.7451, -2.3335), ("H", 0.0, -1.7451, -2.3335)]
METHYL = [("C", 0.0, 0.0, 0.0), ("H", 2.0409, 0.0, 0.0),
          ("H", -1.02045, 1.7674713, 0.0), ("H", -1.02045, -1.7674713, 0.0)]

CASES = [
    ("water", "6-31g*", 0, 1, MOLECULES["water"][1]),
    ("ammonia", "6-31g*", 0, 1, MOLECULES["ammonia"][1]),
    ("hcl", "6-31g", 0, 1, HCL),
    ("ethylene", "6-31g*", 0, 1, ETHYLENE),
    ("water_cation", "6-31g*", 1, 2, MOLECULES["water"][1]),
    ("methyl", "6-31g", 0, 2, METHYL),
]


def deck(basis, charge, mult, atoms):
    lines = ["start job", "memory 500 mb", "geometry units bohr nocenter noautosym noautoz"]
    lines += ["  %s %.10f %.10f %.10f" % a for a in atoms] + ["end", "charge %d" % charge]
    lines += ["basis cartesian", "  * library %s" % basis, "end", "scf", "  thresh 1e-8",
              "  maxiter 200"]
    if mult != 1:
        lines += ["  uhf", "  %s" % {2: "doublet", 3: "triplet"}[mult]]
    lines += ["end", "property", "  electrondensity", "  efieldgrad", "end",
              "task scf property"]
    return "\n".join(lines) + "\n"


def numbers(line):
    return [float(x) for x in line.split()]


def run(basis, charge, mult, atoms):
    with tempfile.TemporaryDirectory() as tmp:
        open(os.path.join(tmp, "job.nw"), "w").write(deck(basis, charge, mult, atoms))
        out = subprocess.run(["nwchem", "job.nw"], cwd=tmp, capture_output=True, text=True,
                             env=dict(os.environ, OMP_NUM_THREADS="1")).stdout
    e = re.findall(r"Total SCF energy =\s+(\S+)", out)
    lines = out.splitlines()
    n = len(atoms)
    efg, eig, rho, spin = {}, {}, {}, {}
    atom = 0
    for i, l in enumerate(lines):
        m = re.match(r"\s+(\d+) \w+\s+\S+\s+\S+\s+\S+$", l)
        if m and lines[i - 1].startswith(" -----") and lines[i - 2].strip().startswith("Atom"):
            atom = int(m.group(1))
        if l.startswith(" Electric field gradient in molecular frame"):
            efg[atom] = numbers(lines[i + 3])
        if l.startswith(" Principal components (a.u.)"):
            eig[atom] = sorted(numbers(lines[i + 3])[:3])
        for title, table in ((" Total electron density", rho), (" Total spin density", spin)):
            if l.startswith(title):
                for k in range(n):
                    table[k + 1] = float(lines[i + 3 + k].split()[-1])
    if not e or len(efg) != n or len(eig) != n or len(rho) != n or (mult > 1 and len(spin) != n):
        sys.exit("nwchem gave no properties:\n%s" % out[-3000:])
    return float(e[-1]), rho, spin, efg, eig


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "properties/population/tests/data/prop_nwchem.txt"
    out = ["# NWChem 7.0.2 properties at the nuclei, written by tools/make_prop_fixtures.py:",
           "# HF (UHF doublets), library basis with Cartesian d, scf thresh 1e-8,",
           "# property electrondensity efieldgrad; bohr geometries as given."]
    for name, basis, charge, mult, atoms in CASES:
        energy, rho, spin, efg, eig = run(basis, charge, mult, atoms)
        out += ["case %s %s %d %d" % (name, basis, charge, mult), "energy %.10f" % energy,
                "natoms %d" % len(atoms)]
        out += ["%s %.10f %.10f %.10f" % a for a in atoms]
        for a in range(1, len(atoms) + 1):
            out.append("rho %d %.6f" % (a, rho[a]))
            if mult > 1:
                out.append("spin %d %.6f" % (a, spin[a]))
            out.append("efg %d %s" % (a, " ".join("%.6f" % v for v in efg[a])))
            out.append("eig %d %s" % (a, " ".join("%.6f" % v for v in eig[a])))
        out.append("end")
    open(path, "w").write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
