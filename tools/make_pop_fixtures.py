#!/usr/bin/python3
"""psi4 reference values for the population analysis.

Usage: make_pop_fixtures.py [OUT]   (default properties/population/tests/data/pop_psi4.txt)

Runs psi4 (on PATH) on small molecules with the bohr geometries below (no
centre-of-mass shift, no reorientation, no symmetry, exact integrals,
tight convergence), then oeprop with MULLIKEN_CHARGES, LOWDIN_CHARGES,
MAYER_INDICES and WIBERG_LOWDIN_INDICES. Charges are those of
atomic_point_charges() after each oeprop call, bond indices the array
variables of the wave function. For each case OUT gets

  case <molecule> <basis> <rhf|uhf>     (core guess for RHF, SAD for UHF: the core guess
                                       leaves H2O+ in an excited state)
  natoms <n>  then n lines "<symbol> <x> <y> <z>" (bohr)
  charge <c>  mult <m>
  etot <total energy>
  mulliken <n charges>
  lowdin <n charges>            (s,p bases only)
  mayer <n*n, by rows>          (closed shells only)
  wiberg <n*n, by rows>         (closed shells, s,p bases only)
  end

Cartesian d functions (6-31G*) keep only the Mulliken and Mayer values:
Löwdin values depend on how Cartesian d functions are normalised.
"""
import json
import os
import subprocess
import tempfile

from psi4job import atom_lines, psi4_input, run_psi4, write_fixture

# Bohr geometries in symmetric frames.
#  h2co     R(CO) 2.2733, R(CH) 2.0806, HCH 116.5 deg, C2 axis z, plane yz
#  hcl      R 2.4087 along z
#  ethylene R(CC) 2.5303, R(CH) 2.0522, HCC 121.2 deg, plane yz
#  ch3      planar, R(CH) 2.0390, plane xy
#  h2o+     R(OH) 1.9, HOH 110 deg
MOLS = {
    "water": (0, 1, [("O", 0.0, 0.0, -0.2214257965),
                     ("H", 0.0, 1.4303925532, 0.8857031859),
                     ("H", 0.0, -1.4303925532, 0.8857031859)]),
    "ammonia": (0, 1, [("N", 0.0, 0.0, 0.2162658241),
                       ("H", 1.7713263446, 0.0, -0.5046202563),
                       ("H", -0.8856631723, 1.5340136128, -0.5046202563),
                       ("H", -0.8856631723, -1.5340136128, -0.5046202563)]),
    "h2co": (0, 1, [("C", 0.0, 0.0, 0.0),
                    ("O", 0.0, 0.0, 2.2733),
                    ("H", 0.0, 1.7692428393, -1.0948406896),
                    ("H", 0.0, -1.7692428393, -1.0948406896)]),
    "hcl": (0, 1, [("Cl", 0.0, 0.0, 0.0), ("H", 0.0, 0.0, 2.4087)]),
    "ethylene": (0, 1, [("C", 0.0, 0.0, 1.26515),
                        ("C", 0.0, 0.0, -1.26515),
                        ("H", 0.0, 1.7553785347, 2.3282450286),
                        ("H", 0.0, -1.7553785347, 2.3282450286),
                        ("H", 0.0, 1.7553785347, -2.3282450286),
                        ("H", 0.0, -1.7553785347, -2.3282450286)]),
    "ch3": (0, 2, [("C", 0.0, 0.0, 0.0),
                   ("H", 2.0390, 0.0, 0.0),
                   ("H", -1.0195, 1.7658257983, 0.0),
                   ("H", -1.0195, -1.7658257983, 0.0)]),
    "h2o+": (1, 2, [("O", 0.0, 0.0, 0.0),
                    ("H", 0.0, 1.5563888841, 1.0897952291),
                    ("H", 0.0, -1.5563888841, 1.0897952291)]),
}

CASES = [(m, "6-31g") for m in MOLS] + [(m, "6-31g*") for m in ("water", "ammonia", "h2co",
                                                                 "hcl", "ethylene")]

BODY = """\
e, wfn = energy('scf', return_wfn=True)
import json
out = {"etot": e}
oeprop(wfn, 'MULLIKEN_CHARGES')
out["mulliken"] = list(wfn.atomic_point_charges().to_array())
oeprop(wfn, 'LOWDIN_CHARGES')
out["lowdin"] = list(wfn.atomic_point_charges().to_array())
oeprop(wfn, 'MAYER_INDICES', 'WIBERG_LOWDIN_INDICES')
out["mayer"] = wfn.array_variable('MAYER_INDICES').to_array().tolist()
out["wiberg"] = wfn.array_variable('WIBERG_LOWDIN_INDICES').to_array().tolist()
with open("result.json", "w") as f:
    json.dump(out, f)
"""


def numbers(values):
    return " ".join("%.12f" % (round(v, 12) + 0.0) for v in values)


def run(mol, basis):
    charge, mult, atoms = MOLS[mol]
    ref = "rhf" if mult == 1 else "uhf"
    settings = [("basis", basis), ("puream", "false"), ("scf_type", "pk"),
                ("reference", ref), ("e_convergence", "1e-12"), ("d_convergence", "1e-11"),
                ("ints_tolerance", "0.0"), ("guess", "core" if ref == "rhf" else "sad")]
    result, = run_psi4(psi4_input(atoms, settings, BODY, mult=mult, charge=charge),
                       work=os.environ.get("PSI4_TMP"), files=("result.json",))
    r = json.loads(result)
    sp = "*" not in basis
    lines = ["case %s %s %s" % (mol, basis, ref)] + atom_lines(atoms)
    lines += ["charge %d" % charge, "mult %d" % mult, "etot %.12f" % r["etot"],
              "mulliken " + numbers(r["mulliken"])]
    if sp:
        lines.append("lowdin " + numbers(r["lowdin"]))
    if ref == "rhf":
        lines.append("mayer " + numbers(sum(r["mayer"], [])))
        if sp:
            lines.append("wiberg " + numbers(sum(r["wiberg"], [])))
    return lines + ["end"]


def main():
    with tempfile.TemporaryDirectory() as tmp:  # psi4 leaves timer.dat behind
        version = subprocess.run(["psi4", "--version"], capture_output=True, text=True,
                                 cwd=tmp).stdout.strip()
    header = ["# generated by tools/make_pop_fixtures.py with psi4 " + version,
              "# scf_type pk, e/d_convergence 1e-12/1e-11, c1, no_com, no_reorient, units bohr,"
              " Cartesian d; charges in e"]
    write_fixture("properties/population/tests/data/pop_psi4.txt", header, CASES, run)


if __name__ == "__main__":
    main()
