#!/usr/bin/python3
"""NWChem 7.0.2 GIAO shieldings for nmr/tests/data/
water_nwchem_shielding.txt: HF/6-31G* (Cartesian d) water, O (0, 0,
0.117790), H (0, +-0.755453, -0.471161) angstrom (bohr = angstrom /
0.52917721092), geometry noautoz nocenter noautosym, scf thresh 1e-10,
property shielding, one process.

Per case: "case <name>", "energy" (the SCF energy, Eh), "natoms" and the
atom lines (symbol, nuclear charge, x, y, z in bohr), then per atom
"dia <atom>" with the nine elements (ppm) of NWChem's printed Diamagnetic
tensor row by row; "end" closes the case. The diamagnetic tensors do not
depend on the CPHF tolerance.

Usage: tools/make_nmr_fixtures.py [output file]
"""
import os
import re
import subprocess
import sys
import tempfile

BOHR = 1.0 / 0.52917721092
WATER = [("O", 8, 0.0, 0.0, 0.117790), ("H", 1, 0.0, 0.755453, -0.471161),
         ("H", 1, 0.0, -0.755453, -0.471161)]


def deck(atoms):
    lines = ["start job", "memory 500 mb", "geometry units bohr nocenter noautosym noautoz"]
    lines += ["  %s %.10f %.10f %.10f" % (s, x, y, z) for s, _, x, y, z in atoms] + ["end"]
    lines += ["basis cartesian", "  * library 6-31g*", "end", "scf", "  thresh 1e-10", "end",
              "property", "  shielding", "end", "task scf property"]
    return "\n".join(lines) + "\n"


def tensor(lines, at):
    return [float(x) for k in range(3) for x in lines[at + 1 + k].split()]


def run(atoms):
    with tempfile.TemporaryDirectory() as tmp:
        open(os.path.join(tmp, "job.nw"), "w").write(deck(atoms))
        out = subprocess.run(["nwchem", "job.nw"], cwd=tmp, capture_output=True, text=True,
                             env=dict(os.environ, OMP_NUM_THREADS="1")).stdout
    e = re.findall(r"Total SCF energy =\s+(\S+)", out)
    lines = out.splitlines()
    dia = {}
    for i, l in enumerate(lines):
        m = re.match(r"\s+Atom:\s+(\d+)\s+\w+", l)
        if m:
            a = int(m.group(1))
            if lines[i + 1].strip() != "Diamagnetic":
                sys.exit("unexpected shielding block for atom %d" % a)
            dia[a] = tensor(lines, i + 1)
    if not e or len(dia) != len(atoms):
        sys.exit("nwchem gave no shieldings:\n%s" % out[-3000:])
    return float(e[0]), dia


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "nmr/tests/data/water_nwchem_shielding.txt"
    atoms = [(s, q, x * BOHR, y * BOHR, z * BOHR) for s, q, x, y, z in WATER]
    energy, dia = run(atoms)
    out = ["# NWChem 7.0.2 GIAO shieldings, written by tools/make_nmr_fixtures.py:",
           "# HF/6-31G* (Cartesian d) water, scf thresh 1e-10, property shielding.",
           "case water_hf_631gs", "energy %.12f" % energy, "natoms %d" % len(atoms)]
    out += ["%s %d %.10f %.10f %.10f" % a for a in atoms]
    for a in sorted(dia):
        out.append("dia %d %s" % (a, " ".join("%.4f" % v for v in dia[a])))
    out.append("end")
    open(path, "w").write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
