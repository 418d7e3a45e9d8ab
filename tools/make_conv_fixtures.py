#!/usr/bin/python3
"""psi4 energies of the SCF convergence table at tight thresholds.

Usage: make_conv_fixtures.py [OUT]     (default scf/tests/data/conv_psi4.txt)

Writes also the job case tests/jobs/scf_caffeine_thre10 (deck and
expect.txt with psi4's energy of caffeine, the largest molecule).

Runs psi4 (on PATH, one thread) on the cases below: Hartree-Fock (RHF, or
UHF for a radical) with exact integrals (scf_type pk, ints_tolerance 0),
no centre-of-mass shift, no reorientation, no symmetry, e_convergence
1e-11 and d_convergence 1e-10; the 6-31G family with Cartesian d. Xe and
HI take the numbers of the def2-SVP library file of the pseudopotential
job tests (tests/jobs/ecp_bases/def2-svp.bas, written by
tools/make_ecp_jobs.py from the same psi4-data file: its basis block and
potentials). For each case OUT gets

  case <name> <basis> <rhf|uhf>
  natoms <n>  then n lines "<symbol> <x> <y> <z>" (bohr)
  mult <multiplicity>
  etot <total energy>
  end

Geometries: water and OH those of the other SCF fixtures (tools/psi4job.py);
formamide and acetonitrile psi4 1.3.2's RHF/3-21G minima (optimize('scf'),
g_convergence gau_verytight; acetonitrile averaged to exact C3v, C3 axis
z; formamide planar, plane xy); caffeine the planar frame of the caffeine
benchmark (bench/caffeine_bohr.txt); Xe and HI those of the pseudopotential
job cases.
"""
import os
import sys

from psi4job import MOLECULES, atom_lines, psi4_input, run_psi4, write_fixture, psi4_version
import make_ecp_jobs

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")

FORMAMIDE = [
    ("C", 0.0793689023, 0.6821793670, 0.0),
    ("O", 2.3694445638, 0.7387248279, 0.0),
    ("N", -1.3468217341, -1.4406181761, 0.0),
    ("H", -1.0608226874, 2.3829434059, 0.0),
    ("H", -0.4999333108, -3.1257985674, 0.0),
    ("H", -3.2262016785, -1.3766008314, 0.0),
]
ACETONITRILE = [
    ("C", 0.0, 0.0, 0.0126629552),
    ("C", 0.0, 0.0, 2.7661942050),
    ("N", 0.0, 0.0, 4.9183574263),
    ("H", 1.9207935792, 0.0, -0.6919204145),
    ("H", -0.9603967896, 1.6634560350, -0.6919204145),
    ("H", -0.9603967896, -1.6634560350, -0.6919204145),
]


def caffeine():
    atoms = []
    for line in open(os.path.join(ROOT, "bench", "caffeine_bohr.txt")):
        w = line.split()
        if len(w) == 4:
            atoms.append((w[0], float(w[1]), float(w[2]), float(w[3])))
    return atoms


def ecp_atoms(case):
    return make_ecp_jobs.CASES[case][2]


# name: (basis, atoms, multiplicity, library case or None)
CASES = [
    ("water_321g", "3-21g", MOLECULES["water"][1], 1, None),
    ("water_631gs", "6-31g*", MOLECULES["water"][1], 1, None),
    ("formamide_321g", "3-21g", FORMAMIDE, 1, None),
    ("formamide_631gs", "6-31g*", FORMAMIDE, 1, None),
    ("acetonitrile_321g", "3-21g", ACETONITRILE, 1, None),
    ("acetonitrile_631gs", "6-31g*", ACETONITRILE, 1, None),
    ("oh_631gs", "6-31g*", MOLECULES["oh"][1], 2, None),
    ("xe_svp", "def2-svp", ecp_atoms("ecp_xe_svp"), 1, "ecp_xe_svp"),
    ("hi_svp", "def2-svp", ecp_atoms("ecp_hi_svp"), 1, "ecp_hi_svp"),
]

SETTINGS = [("e_convergence", "1e-11"), ("d_convergence", "1e-10"), ("ints_tolerance", "0.0"),
            ("guess", "sad")]
RUN = """\
e = energy('scf')
with open("e.txt", "w") as f:
    f.write("%.12f\\n" % e)
"""


# The job case of the table's largest molecule (230 functions), labelled
# long: tests/jobs/<name>/ with the deck and expect.txt.
JOB = ("scf_caffeine_thre10", "6-31g*", caffeine())


def energy(basis, atoms, mult, library_case):
    ref = "uhf" if mult > 1 else "rhf"
    if library_case:
        elements = make_ecp_jobs.case_elements(make_ecp_jobs.library(basis), atoms)
        body = make_ecp_jobs.psi4_scf_body(elements, False, ref, SETTINGS, RUN)
        text = psi4_input(atoms, [], body, mult=mult)
    else:
        settings = [("basis", basis), ("puream", "false"), ("scf_type", "pk"),
                    ("reference", ref)] + SETTINGS
        text = psi4_input(atoms, settings, RUN, mult=mult)
    etxt, = run_psi4(text, work=os.environ.get("PSI4_TMP"), files=("e.txt",))
    return etxt.strip()


def run(name, basis, atoms, mult, library_case):
    e = energy(basis, atoms, mult, library_case)
    print(name, e, file=sys.stderr)
    ref = "uhf" if mult > 1 else "rhf"
    return (["case %s %s %s" % (name, basis, ref)] + atom_lines(atoms)
            + ["mult %d" % mult, "etot %s" % e, "end"])


def write_job():
    name, basis, atoms = JOB
    e = float(energy(basis, atoms, 1, None))
    folder = os.path.join(ROOT, "tests", "jobs", name)
    os.makedirs(folder, exist_ok=True)
    geom = "\n".join("%s %.8f %.8f %.8f" % a for a in atoms)
    with open(os.path.join(folder, name + ".inp"), "w") as f:
        f.write("titl caffeine RHF/6-31G* at thre=10 with the default integral card\n"
                "geom=xal bohr noor\n%s\nbasis=%s\nscf thre=10\nstop\n" % (geom, basis))
    with open(os.path.join(folder, "expect.txt"), "w") as f:
        f.write("# %s: the SCF reaches thre=10 with the default inte card within 25 passes,\n"
                "# at psi4 1.3.2's exact-integral energy (tools/make_conv_fixtures.py).\n" % name)
        f.write("labels scf long\ntimeout 600\nexit 0\n")
        f.write('line stdout " JOB FINISHED"\n')
        f.write('line out " Final integral threshold sharpened to  0.1000D-11 for the SCF threshold'
                '  0.1000D-09"\n')
        f.write('lacks out "NO CONVERGENCE"\n')
        f.write('lacks-regex out "^ 26 +-\\d+\\.\\d{9} "\n')
        f.write('number label="total energy" file=out find="Total Energy =" field=1 value=%.10f '
                'tol=1.0e-08 from="psi4 1.3.2 RHF 6-31G* (Cartesian d), exact integrals"\n' % e)
    print(name, e, file=sys.stderr)


def main():
    version = psi4_version()
    header = ["# generated by tools/make_conv_fixtures.py with psi4 " + version,
              "# scf_type pk, ints_tolerance 0, e_convergence 1e-11, d_convergence 1e-10, c1,"
              " no_com, no_reorient, units bohr; Cartesian d for 6-31G*; def2-SVP: the numbers"
              " of tests/jobs/ecp_bases/def2-svp.bas"]
    write_fixture("scf/tests/data/conv_psi4.txt", header, CASES, run)
    write_job()


if __name__ == "__main__":
    main()
