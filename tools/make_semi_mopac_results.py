#!/usr/bin/python3
"""Peer results of semi-empirical SCF runs, from MOPAC.

Usage: make_semi_mopac_results.py [OUT]
       (default OUT: properties/semi/tests/data/mopac_results.txt)

Runs Debian's `mopac` (MOPAC 22.0.6) with "<METHOD> 1SCF GRADIENTS
PRECISE" (and "CHARGE=" or "UHF" where the case asks) on fixed Cartesian
geometries with every optimisation flag set, so that the gradient of every
coordinate is printed in the input frame; and Debian's mopac7-bin (MOPAC
7.01) with "MINDO3 1SCF GRAD DCART DEBUG PRECISE" on Z-matrices with
connectivity, whose Cartesian coordinates are built here in its frame and
checked against the ones it prints (charges with 4 decimals there). Kept per case: the heat of
formation (kcal/mol), the net atomic charges, the dipole rows "POINT-CHG.",
"HYBRID" and "SUM" (Debye, x y z), the Cartesian gradient (kcal/mol per
Angstrom) and the orbital energies (eV; alpha and beta for UHF). Each run
happens in a temporary folder; nothing of MOPAC is kept.

Fixture cases: "case <name> <method> <charge> <uhf 0|1>", "natoms n" and n
lines "symbol x y z" (Angstrom), "heat h", "charges n" and n values,
"dipole" and 9 values, "grad 3n" and the values, "eps k" and k values
(alpha), "epsb k" and k values (UHF only), "end".
"""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from make_semi_mopac_fixtures import run_mopac7, turned, version  # noqa: E402

DEFAULT_OUT = os.path.join(HERE, "..", "properties", "semi", "tests", "data", "mopac_results.txt")

# Geometries (Angstrom) near but off the optimum, turned so that every
# Cartesian component takes part.
MOLECULES = {
    "h2": [("H", 0.0, 0.0, 0.0), ("H", 0.0, 0.0, 0.74)],
    "methane": [("C", 0.0, 0.0, 0.0), ("H", 0.63, 0.63, 0.63), ("H", -0.63, -0.63, 0.63),
                ("H", -0.63, 0.63, -0.63), ("H", 0.63, -0.63, -0.60)],
    "water": [("O", 0.0, 0.0, 0.117790), ("H", 0.0, 0.755453, -0.471161), ("H", 0.0, -0.765453, -0.461161)],
    "ammonia": [("N", 0.0, 0.0, 0.0), ("H", 0.94, 0.0, 0.38), ("H", -0.47, 0.814, 0.38),
                ("H", -0.47, -0.814, 0.40)],
    "ammonium": [("N", 0.0, 0.0, 0.0), ("H", 0.6, 0.6, 0.6), ("H", -0.6, -0.6, 0.6), ("H", -0.6, 0.6, -0.6),
                 ("H", 0.6, -0.6, -0.6)],
    "formaldehyde": [("C", 0.0, 0.0, -0.529), ("O", 0.0, 0.0, 0.677), ("H", 0.0, 0.935, -1.112),
                     ("H", 0.0, -0.935, -1.112)],
    "hcl": [("H", 0.0, 0.0, -1.2746), ("Cl", 0.0, 0.0, 0.0)],
    "ch3f": [("C", 0.0, 0.0, 0.0), ("F", 0.0, 0.0, 1.383), ("H", 1.0311, 0.0, -0.3528),
             ("H", -0.51555, 0.89296, -0.3528), ("H", -0.51555, -0.89296, -0.3528)],
    "h2s": [("S", 0.0, 0.0, 0.1030), ("H", 0.0, 0.9616, -0.8239), ("H", 0.0, -0.9616, -0.8239)],
    "sih4": [("Si", 0.0, 0.0, 0.0), ("H", 0.8545, 0.8545, 0.8545), ("H", -0.8545, -0.8545, 0.8545),
             ("H", -0.8545, 0.8545, -0.8545), ("H", 0.8545, -0.8545, -0.8545)],
    "ph3": [("P", 0.0, 0.0, 0.0), ("H", 1.33, 0.0, 0.55), ("H", -0.665, 1.152, 0.55), ("H", -0.665, -1.152, 0.55)],
    "methyl": [("C", 0.0, 0.0, 0.0), ("H", 1.08, 0.0, 0.0), ("H", -0.54, 0.935, 0.0), ("H", -0.54, -0.935, 0.05)],
}
CHARGE = {"ammonium": 1}
UHF = {"methyl"}
METHODS = ["PM3", "AM1", "MNDO"]
SKIP = {("ph3", "AM1")}  # the P row of our AM1 set is not AM1's own


def floats_after(text, start, stop_blank=True):
    vals = []
    for line in text[start:].splitlines()[1:]:
        if not line.strip():
            if vals and stop_blank:
                break
            continue
        vals += [float(v) for v in line.split()]
    return vals


def charges_and_dipole(text, symbols):
    """The net charges of the atoms and the POINT-CHG., HYBRID and SUM rows."""
    pop = text[text.index("NET ATOMIC CHARGES AND DIPOLE CONTRIBUTIONS"):]
    charges = []
    for k, sym in enumerate(symbols):
        m = re.search(r"^\s+%d\s+%s\s+(\S+)" % (k + 1, sym), pop, re.M)
        charges.append(float(m.group(1)))
    dip = []
    for row in ("POINT-CHG.", "HYBRID", "SUM"):
        m = re.search(r"^ %s\s+(\S+)\s+(\S+)\s+(\S+)" % re.escape(row), pop, re.M)
        dip += [float(m.group(i)) for i in (1, 2, 3)]
    return charges, dip


def run_case(name, method, atoms, cwd):
    words = "%s 1SCF GRADIENTS PRECISE" % method
    if name in CHARGE:
        words += " CHARGE=%d" % CHARGE[name]
    if name in UHF:
        words += " UHF"
    lines = [words, "fixture", ""]
    lines += ["%-2s %12.6f 1 %12.6f 1 %12.6f 1" % a for a in atoms]
    with open(os.path.join(cwd, "job.mop"), "w") as f:
        f.write("\n".join(lines) + "\n")
    subprocess.run(["mopac", "job.mop"], cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT,
                   timeout=300, check=True)
    with open(os.path.join(cwd, "job.out"), errors="replace") as f:
        text = f.read()
    heat = float(re.search(r"FINAL HEAT OF FORMATION =\s+(\S+)", text).group(1))
    grad = [float(m.group(1)) for m in
            re.finditer(r"CARTESIAN [XYZ]\s+\S+\s+(\S+)\s+KCAL/ANGSTROM", text)]
    assert len(grad) == 3 * len(atoms), name
    cart = text[text.rindex("CARTESIAN COORDINATES"):]
    for k, (s, x, y, z) in enumerate(atoms):
        m = re.search(r"^\s+%d\s+%s\s+(\S+)\s+(\S+)\s+(\S+)" % (k + 1, s), cart, re.M)
        assert m and all(abs(float(m.group(i + 1)) - v) < 1e-5 for i, v in enumerate((x, y, z))), (s, k)
    if name in UHF:
        eps = floats_after(text, text.index("ALPHA EIGENVALUES"))
        epsb = floats_after(text, text.index("BETA EIGENVALUES"))
    else:
        eps = floats_after(text, text.index("EIGENVALUES"))
        epsb = None
    charges, dip = charges_and_dipole(text, [a[0] for a in atoms])
    return heat, charges, dip, grad, eps, epsb


# MINDO/3 Z-matrices: (symbol, bond, angle, dihedral, na, nb, nc), off the optimum.
ZMATRICES = {
    "methane": [("C", 0, 0, 0, 0, 0, 0), ("H", 1.10, 0, 0, 1, 0, 0), ("H", 1.09, 109.0, 0, 1, 2, 0),
                ("H", 1.09, 109.4712, 120.0, 1, 2, 3), ("H", 1.11, 110.0, -119.0, 1, 2, 3)],
    "water": [("O", 0, 0, 0, 0, 0, 0), ("H", 0.96, 0, 0, 1, 0, 0), ("H", 0.97, 104.5, 0, 1, 2, 0)],
    "bf3": [("B", 0, 0, 0, 0, 0, 0), ("F", 1.31, 0, 0, 1, 0, 0), ("F", 1.30, 120.0, 0, 1, 2, 0),
            ("F", 1.32, 119.0, 178.0, 1, 2, 3)],
    "sih4": [("Si", 0, 0, 0, 0, 0, 0), ("H", 1.48, 0, 0, 1, 0, 0), ("H", 1.47, 109.4712, 0, 1, 2, 0),
             ("H", 1.47, 109.4712, 120.0, 1, 2, 3), ("H", 1.49, 109.0, -120.0, 1, 2, 3)],
}


def run_mindo(zm, cwd):
    text, xyz = run_mopac7("MINDO3 1SCF GRAD DCART DEBUG PRECISE", zm, 1, cwd)
    atoms = [(sym,) + tuple(round(v, 6) for v in p) for (sym, *_r), p in zip(zm, xyz)]
    heat = float(re.search(r"FINAL HEAT OF FORMATION =\s+(\S+)", text).group(1))
    der = text[text.index("CARTESIAN COORDINATE DERIVATIVES"):]
    grad = []
    for k in range(len(zm)):
        m = re.search(r"^\s+%d\s+\d+\s+(\S+)\s+(\S+)\s+(\S+)" % (k + 1), der, re.M)
        grad += [float(m.group(i)) for i in (1, 2, 3)]
    eps = floats_after(text, text.index("EIGENVALUES"))
    charges, dip = charges_and_dipole(text, [z[0] for z in zm])
    return atoms, heat, charges, dip, grad, eps


def block(key, vals, fmt):
    out = ["%s %d" % (key, len(vals))]
    for i in range(0, len(vals), 6):
        out.append(" ".join(fmt % v for v in vals[i:i + 6]))
    return out


def case_lines(head, atoms, heat, charges, charge_fmt, dip, grad, eps, epsb):
    lines = ["case " + head, "natoms %d" % len(atoms)]
    lines += ["%-2s %.6f %.6f %.6f" % a for a in atoms]
    lines.append("heat %.5f" % heat)
    lines += block("charges", charges, charge_fmt)
    lines += block("dipole", dip, "%.3f")
    lines += block("grad", grad, "%.6f")
    lines += block("eps", eps, "%.5f")
    if epsb is not None:
        lines += block("epsb", epsb, "%.5f")
    return lines + ["end"]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT
    lines = ["# Semi-empirical SCF results from MOPAC (tools/make_semi_mopac_results.py): Debian mopac %s"
             % version("mopac"),
             "# (MOPAC 22.0.6), \"<METHOD> 1SCF GRADIENTS PRECISE\", Cartesian input with the flags set.",
             "# Heat kcal/mol, charges e, dipole Debye (point charge, hybrid, sum), gradient kcal/mol/A,",
             "# orbital energies eV; values as printed. MINDO/3: Debian mopac7-bin %s (MOPAC 7.01),"
             % version("mopac7-bin"),
             "# \"MINDO3 1SCF GRAD DCART DEBUG PRECISE\", Z-matrix input, coordinates built in its frame."]
    with tempfile.TemporaryDirectory() as tmp:
        for name, geom in MOLECULES.items():
            atoms = turned(geom)
            for method in METHODS:
                if (name, method) in SKIP:
                    continue
                heat, charges, dip, grad, eps, epsb = run_case(name, method, atoms, tmp)
                lines += case_lines("%s %s %d %d" % (name, method.lower(), CHARGE.get(name, 0), name in UHF),
                                    atoms, heat, charges, "%.6f", dip, grad, eps, epsb)
        for name, zm in ZMATRICES.items():
            atoms, heat, charges, dip, grad, eps = run_mindo(zm, tmp)
            lines += case_lines("%s mindo 0 0" % name, atoms, heat, charges, "%.4f", dip, grad, eps, None)
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    sys.exit(main())
