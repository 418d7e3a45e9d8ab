#!/usr/bin/python3
"""Writes properties/cosmo/tests/data/cosmo_nwchem.txt: COSMO solvation
energies of NWChem 7.0.2 (Debian nwchem, /usr/bin/nwchem) for the SCF
COSMO tests.

HF/6-31G* with Cartesian d, bohr geometries of tools/psi4job.py (Na+ at
the origin), SCF thresh 1e-9, and a cosmo block with the Klamt-Schuurmann
scaling (eps - 1)/(eps + 0.5) (do_cosmo_ks), dielec 78.39, rsolv 0.0,
minbem 4, maxbem 5 and the radii (angstrom) of the program's COSMO table
(H 1.30, C 2.00, O 1.72, Na 2.6559). NWChem prints the gas and the
solution phase energies of one run.

Layout, one line per case:
  <name> <charge> <gas energy> <solution energy> <solvation energy>   (hartree)

Run:  /usr/bin/python3 tools/make_cosmo_nwchem_fixtures.py > properties/cosmo/tests/data/cosmo_nwchem.txt
Each job runs in its own temporary folder (about 10 s in all).
"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from psi4job import MOLECULES  # noqa: E402

RADII = {"H": 1.30, "C": 2.00, "O": 1.72, "Na": 2.6559}
CASES = [
    ("water", 0, MOLECULES["water"][1]),
    ("methanol", 0, MOLECULES["methanol"][1]),
    ("sodium_ion", 1, [("Na", 0.0, 0.0, 0.0)]),
]


def deck(charge, atoms):
    geo = "\n".join(" %s %.10f %.10f %.10f" % a for a in atoms)
    radii = " ".join("%.4f" % RADII[a[0]] for a in atoms)
    return f"""start job
charge {charge}
geometry units bohr noautosym nocenter noautoz
{geo}
end
basis cartesian
 * library 6-31G*
end
scf
 thresh 1e-9
end
cosmo
 do_cosmo_ks
 dielec 78.39
 rsolv 0.0
 minbem 4
 maxbem 5
 radius {radii}
end
task scf energy
"""


def run(name, charge, atoms):
    with tempfile.TemporaryDirectory(prefix="cosmo_nw_") as tmp:
        path = os.path.join(tmp, "job.nw")
        with open(path, "w") as f:
            f.write(deck(charge, atoms))
        out = subprocess.run(["/usr/bin/nwchem", "job.nw"], cwd=tmp, capture_output=True,
                             text=True, check=True).stdout
    def value(label):
        m = re.search(label + r"\s*=\s*(-?\d+\.\d+)", out)
        if not m:
            sys.exit(f"{name}: no '{label}' in the NWChem output")
        return float(m.group(1))
    gas, sol = value("gas phase energy"), value("sol phase energy")
    return f"{name} {charge} {gas:.10f} {sol:.10f} {sol - gas:.10f}"


def main():
    print("# COSMO HF/6-31G* (Cartesian d) of NWChem 7.0.2: do_cosmo_ks, dielec 78.39,")
    print("# rsolv 0.0, minbem 4, maxbem 5; tools/make_cosmo_nwchem_fixtures.py")
    print("# name charge E(gas) E(solution) E(solution)-E(gas)  (hartree)")
    for c in CASES:
        print(run(*c))


if __name__ == "__main__":
    main()
