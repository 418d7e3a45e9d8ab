#!/usr/bin/python3
"""psi4 optking reference optimisations: minima, transition states,
constrained minima and a minimum with fixed atoms.

Usage: make_opt_fixtures.py [OUT]     (default optimizer/jobs/tests/data/opt_psi4.txt)

Runs psi4 (on PATH) in temporary directories: RHF optimisations with
optking, g_convergence gau_verytight, scf_type pk, e/d_convergence 1e-10,
Cartesian d functions, symmetry c1, no centre-of-mass shift and no
reorientation, from the start geometries below (angstrom); transition
states from the analytic Hessian of the start. For each case
OUT gets

  case <name> <basis> <kind>     kind min, ts, frozen_distance,
                                 frozen_dihedral or frozen_cartesian
  natoms <n>  then n lines "<symbol> <x> <y> <z>"  (the start, bohr)
  frozen <words...> ;            psi4's frozen coordinate, 1-based atoms
  energy <final energy>
  steps <optking steps>
  final  then n lines "<symbol> <x> <y> <z>"       (the result, bohr)
  hessian  then 3n lines of 3n values              (ts: the analytic
                                                    Hessian at the start,
                                                    Eh/bohr^2, row by row)
  end
"""
import math
import os
import re
import sys

from psi4job import psi4_input, run_psi4

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
BOHR = 1.8897259912491984  # bohr per angstrom, the program's factor


def hooh(tau):
    """H-O-O-H: O-H 0.95, O-O 1.40, H-O-O 100 deg, dihedral tau (angstrom)."""
    r, R, a, t = 0.95, 1.40, math.radians(100.0), math.radians(tau)
    h1 = (r * math.sin(a), 0.0, r * math.cos(a))
    h2 = (r * math.sin(a) * math.cos(t), r * math.sin(a) * math.sin(t), R - r * math.cos(a))
    return [("H",) + h1, ("O", 0.0, 0.0, 0.0), ("O", 0.0, 0.0, R), ("H",) + h2]


WATER = [("O", 0.0, 0.0, 0.12), ("H", 0.0, 0.76, -0.48), ("H", 0.0, -0.76, -0.48)]
MINIMA = {
    "water": WATER,
    "ammonia": [("N", 0.0, 0.0, 0.10), ("H", 0.95, 0.0, -0.30), ("H", -0.475, 0.8227241335, -0.30),
                ("H", -0.475, -0.8227241335, -0.30)],
    "formaldehyde": [("C", 0.0, 0.0, 0.0), ("O", 0.0, 0.0, 1.22), ("H", 0.0, 0.94, -0.56),
                     ("H", 0.0, -0.94, -0.56)],
    "methane": [("C", 0.0, 0.0, 0.0), ("H", 0.63, 0.63, 0.63), ("H", -0.63, -0.63, 0.63),
                ("H", -0.63, 0.63, -0.63), ("H", 0.63, -0.63, -0.63)],
    "hcn": [("H", 0.0, 0.0, -1.07), ("C", 0.0, 0.0, 0.0), ("N", 0.0, 0.0, 1.15)],
    "hnc": [("H", 0.0, 0.0, -1.00), ("N", 0.0, 0.0, 0.0), ("C", 0.0, 0.0, 1.17)],
}
# Transition states with optking's coordinates: Cartesian steps for the
# planar NH3, whose out-of-plane motion its redundant internals lose.
TS = {
    "ammonia_inversion": ([("N", 0.0, 0.0, 0.02), ("H", 0.99, 0.0, -0.01),
                           ("H", -0.495, 0.8573651, -0.01), ("H", -0.495, -0.8573651, -0.01)],
                          "cartesian"),
    "hcn_hnc": ([("C", 0.0, 0.0, 0.0), ("N", 0.0, 0.0, 1.18), ("H", 1.10, 0.0, 0.55)], "redundant"),
}
CONSTRAINED = [("water_stre", [("O", 0.0, 0.0, 0.12), ("H", 0.0, 0.8, -0.48), ("H", 0.0, -0.76, -0.48)],
                "frozen_distance", "1 2")]
CONSTRAINED += [("hooh_%d" % t, hooh(t), "frozen_dihedral", "1 2 3 4") for t in (60, 90, 120, 180)]
FIXED = [("water_fixed", WATER, "frozen_cartesian", "1 xyz 2 xyz")]


def bohr(atoms):
    return [(s, x * BOHR, y * BOHR, z * BOHR) for s, x, y, z in atoms]


def settings(basis, extra=()):
    return [("basis", basis), ("puream", "false"), ("scf_type", "pk"), ("e_convergence", "1e-10"),
            ("d_convergence", "1e-10"), ("g_convergence", "gau_verytight"),
            ("geom_maxiter", "100")] + list(extra)


BODY = """e = optimize('scf')
mol = psi4.core.get_active_molecule()
g = mol.geometry().np
print_out("FIX energy %.12f\\n" % e)
for i in range(mol.natom()):
    print_out("FIX atom %s %.12f %.12f %.12f\\n" % (mol.symbol(i), g[i][0], g[i][1], g[i][2]))
"""
HESS = """h = hessian('scf')
a = h.np
for i in range(a.shape[0]):
    print_out("FIX row " + " ".join("%.12e" % v for v in a[i]) + "\\n")
"""


def optimise(atoms, basis, extra=(), frozen=None, kind=None):
    # A frozen coordinate goes through set_options (a quoted list).
    pre = "psi4.set_options({'%s': '%s'})\n" % (kind, frozen) if frozen else ""
    out, = run_psi4(psi4_input(bohr(atoms), settings(basis, extra), pre + BODY),
                    work=os.environ.get("PSI4_TMP"))
    e = re.search(r"^FIX energy (\S+)$", out, re.M).group(1)
    final = re.findall(r"^FIX atom (\S+) (\S+) (\S+) (\S+)$", out, re.M)
    steps = re.search(r"Optimization is complete!\s*\(in\s+(\d+)\s+steps\)", out).group(1)
    return e, steps, final


def hessian(atoms, basis):
    out, = run_psi4(psi4_input(bohr(atoms), settings(basis), HESS), work=os.environ.get("PSI4_TMP"))
    return re.findall(r"^FIX row (.*)$", out, re.M)


def case(name, basis, kind, atoms, extra=(), frozen=None, hess=False):
    e, steps, final = optimise(atoms, basis, extra, frozen, kind)
    lines = ["case %s %s %s" % (name, basis, kind), "natoms %d" % len(atoms)]
    lines += ["%s %.10f %.10f %.10f" % a for a in bohr(atoms)]
    if frozen:
        lines.append("frozen %s ;" % frozen)
    lines += ["energy %s" % e, "steps %s" % steps, "final"]
    lines += [" ".join(f) for f in final]
    if hess:
        lines.append("hessian")
        lines += hessian(atoms, basis)
    lines.append("end")
    sys.stderr.write("%s %s %s %s (%s steps)\n" % (name, basis, kind, e, steps))
    return lines


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "optimizer/jobs/tests/data/opt_psi4.txt")
    lines = ["# generated by tools/make_opt_fixtures.py with psi4 1.3.2",
             "# RHF, optking, g_convergence gau_verytight, scf_type pk, e/d_convergence 1e-10,"
             " Cartesian d, c1, no_com, no_reorient; coordinates in bohr"]
    for name, atoms in MINIMA.items():
        for basis in ("sto-3g", "6-31g*"):
            lines += case(name, basis, "min", atoms)
    for name, (atoms, coords) in TS.items():
        lines += case(name, "6-31g*", "ts", atoms,
                      [("opt_type", "ts"), ("full_hess_every", "0"), ("opt_coordinates", coords)],
                      hess=True)
    for name, atoms, kind, spec in CONSTRAINED + FIXED:
        lines += case(name, "6-31g*", kind, atoms, frozen=spec)
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
