#!/usr/bin/python3
"""Writes builder/tests/data/water_uff.ffdata and water_sybyl.ffdata, the
optimiser inputs the builder writes for a distorted water molecule, and
water_ffjob.inp and water_ffjob_constr.inp, its decks for the main
program's force-field optimisation without and with constraints, and
water_sym.inp, its symmetrizer input; all
formatted here with Python's printf operator from the layouts
(settings as single-precision floats printed with six decimals, `$nsteps`
one more than the builder's cycle limit, coordinates in angstrom).

Settings: cycle limit 200, print level 0, the Sybyl input with the
force-field Hessian (`$jobtype` 1), the other settings the builder's
defaults.

Run from anywhere: python3 tools/make_ffdata_fixtures.py
"""
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "builder", "tests", "data")
A_PER_BOHR = 0.52917706

def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]

# symbol, Sybyl type (O.3 8, H 13), UFF type (O_3 16, H_ 1), x, y, z (bohr)
ATOMS = [
    ("O ", 8, 16, 0.0, 0.0, 0.25),
    ("H ", 13, 1, 0.0, 1.55, -0.9),
    ("H ", 13, 1, 0.1, -1.35, -1.0),
]
BONDS = [(0, 1, 0), (0, 2, 0)]  # 0-based atoms, code
STEPS, PRINT, HESSIAN = 200, 0, 1
VDWC, GTOL, ETOL = f32(10.0), f32(3.0e-4), f32(1.0e-6)

def ffdata(uff):
    t = "$natoms %d\n" % len(ATOMS)
    t += "$fftype %s\n" % ("UFF" if uff else "SYBYL5.2")
    t += "$jobtype %d\n" % (0 if uff else HESSIAN)
    t += "$vdwc %f\n$print %d\n$gtol %f\n$etol %f\n" % (VDWC, PRINT, GTOL, ETOL)
    t += "$nsteps %d\n$coordinates\n" % (STEPS + 1)
    for s, syb, uf, x, y, z in ATOMS:
        line = "%16.10f%16.10f%16.10f    %-2s %d" % (
            x * A_PER_BOHR, y * A_PER_BOHR, z * A_PER_BOHR, s, uf if uff else syb)
        t += line + ("\n" if uff else "  \n")
    t += "$end\n$connectivity\n"
    for a, b, c in BONDS:
        t += "%d %d %d\n" % (a + 1, b + 1, c + 1)
    return t + "$end\n"

for name, uff in (("water_uff.ffdata", True), ("water_sybyl.ffdata", False)):
    with open(os.path.join(OUT, name), "w") as f:
        f.write(ffdata(uff))

# The full optimisation's deck of the same water (UFF), without and with
# constraints: atom 1 frozen, both O-H bonds held at 1.0 angstrom.
def ffjob(constraints):
    t = "%MEM=100\nGEOM=XAL\n"
    for s, syb, uf, x, y, z in ATOMS:
        t += "%s           %10.6f   %10.6f   %10.6f\n" % (
            s, x * A_PER_BOHR, y * A_PER_BOHR, z * A_PER_BOHR)
    t += "OPTImize PRINT=4\n"
    if constraints:
        t += "$fix\n%4d  %s\n$endfix\n" % (1, "XYZ")
        t += "$constraint\n"
        for a, b in ((1, 2), (1, 3)):
            t += "%-4s %-4d %-4d %10.6f\n" % ("stre", a, b, 1.0)
        t += "$endconstraint\n"
    return t + "FFLD=UFF\nJUMP\n"

for name, constraints in (("water_ffjob.inp", False), ("water_ffjob_constr.inp", True)):
    with open(os.path.join(OUT, name), "w") as f:
        f.write(ffjob(constraints))

# The symmetrizer's input of the same water: threshold 0.1, print level 0.
def sym_input():
    t = "$natoms %d\n$thrsym %f\n$print %d\n$coordinates\n" % (len(ATOMS), f32(0.1), PRINT)
    for s, syb, uf, x, y, z in ATOMS:
        t += "%16.10f%16.10f%16.10f     %-2s\n" % (x * A_PER_BOHR, y * A_PER_BOHR, z * A_PER_BOHR, s)
    t += "$end\n$connectivity\n"
    for a, b, c in BONDS:
        t += "%d %d %d\n" % (a + 1, b + 1, c + 1)
    return t + "$end\n"

with open(os.path.join(OUT, "water_sym.inp"), "w") as f:
    f.write(sym_input())
