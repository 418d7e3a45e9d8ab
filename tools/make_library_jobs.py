#!/usr/bin/python3
"""Job cases of the installed basis library, with psi4 1.3.2 energies.

Usage: make_library_jobs.py [CASE ...]     (default: every case)

Each case is an RHF job that names a basis of basis/library (def2-SVP with
the def2 pseudopotentials of I and Sn, LANL2DZ with its potential of Cl,
cc-pVTZ, aug-cc-pVDZ, and water in the Pople sets under the names chemists
write, 6-31G(d) ... 6-311++G**) and finds it in the default basis directory: the
case removes XAL_ROOT, so XALv33 takes "basis" beside itself in the build
tree (or under the installed root). The reference is psi4 1.3.2 with its
own basis of that name from psi4-data (scf_type pk, e_convergence 1e-11,
d_convergence 1e-9), not the library's rounded numbers: the energies agree
when the library holds the basis psi4 has. Writes tests/jobs/<case>/ with
the deck (examples/<deck> for the example case) and expect.txt.
"""
import math
import os
import sys
import textwrap

from psi4job import psi4_input, run_psi4

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, ".."))
JOBS = os.path.join(ROOT, "tests", "jobs")
# The bohr in angstrom of XALv33's constants (CODATA 1986): psi4 gets the
# deck's geometry in bohr as XALv33 converts it (psi4's own bohr differs by
# 7e-8, which moves these energies by up to 5e-9 Eh).
BOHR = 0.529177249


def ch3i():
    """CH3I, C3v: C-I 2.139, C-H 1.085 angstrom, H-C-I 107.5 degrees."""
    t = math.radians(180.0 - 107.5)
    atoms = [("C", 0.0, 0.0, 0.0), ("I", 0.0, 0.0, 2.139)]
    for k in range(3):
        phi = math.radians(120.0 * k)
        atoms.append(("H", 1.085 * math.sin(t) * math.cos(phi), 1.085 * math.sin(t) * math.sin(phi),
                      -1.085 * math.cos(t)))
    return atoms


def snh4():
    """SnH4, Td: Sn-H 1.711 angstrom."""
    a = 1.711 / math.sqrt(3.0)
    return [("Sn", 0.0, 0.0, 0.0)] + [("H", x * a, y * a, z * a)
                                      for x, y, z in ((1, 1, 1), (-1, -1, 1), (-1, 1, -1), (1, -1, -1))]


# name: (title, deck basis word, psi4 basis, angstrom atoms, potentials, example deck)
CASES = {
    "example_hi_ecp": ("HI: RHF/def2-SVP with the def2 pseudopotential of iodine", "def2-SVP",
                       "def2-svp", [("I", 0.0, 0.0, 0.0), ("H", 0.0, 0.0, 1.609)], True,
                       "hi_ecp.inp"),
    "library_ch3i_svp": ("CH3I: RHF/def2-SVP, pseudopotential of I", "def2-SVP", "def2-svp", ch3i(),
                         True, None),
    "library_snh4_svp": ("SnH4: RHF/def2-SVP, pseudopotential of Sn", "def2-SVP", "def2-svp", snh4(),
                         True, None),
    "library_hcl_lanl2dz": ("HCl: RHF/LANL2DZ, pseudopotential of Cl", "LANL2DZ", "lanl2dz",
                            [("Cl", 0.0, 0.0, 0.0), ("H", 0.0, 0.0, 1.2746)], True, None),
    "library_water_ccpvtz": ("water: RHF/cc-pVTZ", "cc-pVTZ", "cc-pvtz",
                             [("O", 0.0, 0.0, 0.1173), ("H", 0.0, 0.7572, -0.4692),
                              ("H", 0.0, -0.7572, -0.4692)], False, None),
    "library_hf_augccpvdz": ("HF: RHF/aug-cc-pVDZ", "aug-cc-pVDZ", "aug-cc-pvdz",
                             [("F", 0.0, 0.0, 0.0), ("H", 0.0, 0.0, 0.9168)], False, None),
}

WATER = [("O", 0.0, 0.0, 0.1173), ("H", 0.0, 0.7572, -0.4692), ("H", 0.0, -0.7572, -0.4692)]
# The Pople names: case, the name on the basis card, the library file the
# name rule gives. psi4 takes the same name ("*" as "s", "+" as "p",
# brackets and commas as "_" in its file names).
POPLE = [
    ("library_water_631g_d", "6-31G(d)", "6-31g-d"),
    ("library_water_631g_dp", "6-31G(d,p)", "6-31g-dp"),
    ("library_water_631pgs", "6-31+G*", "6-31+g-d"),
    ("library_water_6311gs", "6-311G*", "6-311g-d"),
    ("library_water_6311g_d", "6-311G(d)", "6-311g-d"),
    ("library_water_6311gss", "6-311G**", "6-311g-dp"),
    ("library_water_6311g_dp", "6-311G(d,p)", "6-311g-dp"),
    ("library_water_6311pgs", "6-311+G*", "6-311+g-d"),
    ("library_water_6311ppgss", "6-311++G**", "6-311++g-dp"),
]
LIBNAME = {}
for _case, _word, _lib in POPLE:
    _p4 = _word.lower().replace("*", "s").replace("+", "p")
    for _c in "(),":
        _p4 = _p4.replace(_c, "_")
    CASES[_case] = ("water: RHF/" + _word, _word, _p4, WATER, False, None)
    LIBNAME[_case] = _lib


def rounded(atoms):
    """The atoms with coordinates as the deck prints them (6 decimals)."""
    return [(s, float("%.6f" % x), float("%.6f" % y), float("%.6f" % z)) for s, x, y, z in atoms]


def psi4_energy(atoms, basis):
    body = """\
set basis %s
set scf_type pk
set e_convergence 1e-11
set d_convergence 1e-9
set guess sad
e = energy('scf')
with open("e.txt", "w") as f:
    f.write("%%.12f\\n" %% e)
""" % basis
    bohr = [(a, x / BOHR, y / BOHR, z / BOHR) for a, x, y, z in atoms]
    (etxt,) = run_psi4(psi4_input(bohr, [], body), files=("e.txt",))
    return float(etxt)


def write_case(name):
    title, word, p4basis, atoms, ecp, example = CASES[name]
    atoms = rounded(atoms)
    e = psi4_energy(atoms, p4basis)
    lib = LIBNAME.get(name, word.lower())
    # The example deck as a user writes it; the others converge further
    # (the default threshold leaves up to 3e-9 Eh).
    deck = "titl %s\ngeom=xal\n%s\nbasis=%s\nscf%s\n" % (
        title, "\n".join("%-2s %11.6f %11.6f %11.6f" % a for a in atoms), word,
        "" if example else " thre=8")
    folder = os.path.join(JOBS, name)
    os.makedirs(folder, exist_ok=True)
    if example:
        with open(os.path.join(ROOT, "examples", example), "w") as f:
            f.write(deck)
    else:
        with open(os.path.join(folder, name + ".inp"), "w") as f:
            f.write(deck)
    about = ("%s. The basis comes from the library file %s.bas of the default basis directory "
             "(XAL_ROOT removed: basis/ beside XALv33 in the build tree); the energy against psi4 "
             "1.3.2 with its own %s (tools/make_library_jobs.py)." % (title, lib, word))
    lines = ["# " + l for l in textwrap.wrap(about, 76)]
    lines += ["labels basis quick", "timeout 120", "env -XAL_ROOT"]
    if example:
        lines.append("deck $SRC/examples/%s" % example)
    lines += ["exit 0", 'line stdout " JOB FINISHED"', 'line out " Basis set %s from library"' % lib]
    if ecp:
        lines.append('line out " Pseudopotentials will be used:"')
    lines.append('number label="RHF/%s energy (Eh)" file=log find=" SCF Energy:" field=1 value=%.10f '
                 'tol=1e-8 from="psi4 1.3.2, basis %s of psi4-data"' % (word, e, p4basis))
    with open(os.path.join(folder, "expect.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    print(name, e)


def main():
    for name in sys.argv[1:] or list(CASES):
        write_case(name)


if __name__ == "__main__":
    main()
