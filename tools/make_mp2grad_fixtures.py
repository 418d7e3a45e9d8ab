#!/usr/bin/python3
"""psi4 and nwchem references of the MP2 gradient job tests.

Usage: make_mp2grad_fixtures.py [CASE ...]     (default: every case)

Each peer runs in a temporary folder; the case folders tests/jobs/<case>/
get the deck and an expect.txt. The .grad file holds the forces, so every
peer gradient is negated.

- psi4 1.3.2: gradient('mp2') and optimize('mp2') with OCC, mp2_type conv,
  scf_type pk, e_convergence 1e-11, d_convergence 1e-10, puream false,
  freeze_core false (psi4 refuses frozen-core conventional MP2 gradients),
  optking g_convergence gau_verytight; no_com, no_reorient, c1.
- nwchem 7.0.2: task mp2 gradient with basis cartesian, geometry nocenter
  noautoz noautosym, scf thresh 1e-10, mp2 tight, freeze atomic for frozen
  core, set cphf:thresh 1.0d-10 (its default CPHF tolerance is 1e-6); the
  relaxed dipole from its "SCF+MP2" column. It prints 6 decimals.
- The spherical-basis cases (cc-pVDZ, def2-SVP, 6-311G**, def2-SVP with
  iodine's pseudopotential) on molecules without symmetry in a general
  orientation: psi4 1.3.2 with puream true, e_convergence 1e-12,
  d_convergence 1e-11; gradient('mp2') all electrons; five-point
  differences (h = 0.005 bohr) of energy('mp2') where psi4 has no analytic
  gradient: a frozen core (num_frozen_docc, the program's count: the
  orbitals below -3 Eh) and the pseudopotential (psi4 1.3.2's analytic
  gradient leaves out the pseudopotential's derivative: 3e-3 off its own
  differences on CH3I). Checked on water cc-pVDZ: the differences equal
  psi4's analytic gradient within 2e-10.
"""
import os
import re
import sys
import textwrap

from psi4job import MOLECULES, psi4_input, run_nwchem, run_psi4

HERE = os.path.dirname(os.path.abspath(__file__))
JOBS = os.path.join(HERE, "..", "tests", "jobs")
BOHR = 1.8897259912491984  # bohr per angstrom, the program's factor
WATER = [(s, x * BOHR, y * BOHR, z * BOHR) for s, x, y, z in
         [("O", 0.0, 0.0, 0.1173), ("H", 0.0, 0.7572, -0.4692), ("H", 0.0, -0.7572, -0.4692)]]
PSI4 = [("basis", "6-31g*"), ("scf_type", "pk"), ("mp2_type", "conv"), ("e_convergence", "1e-11"),
        ("d_convergence", "1e-10"), ("freeze_core", "false"), ("puream", "false")]


def psi4_gradient(atoms, settings=PSI4):
    body = """\
g = gradient('mp2')
with open("g.txt", "w") as f:
    f.write("E %.12f\\n" % variable("MP2 TOTAL ENERGY"))
    for i in range(g.rows()):
        f.write("G %.12f %.12f %.12f\\n" % (g.get(i, 0), g.get(i, 1), g.get(i, 2)))
"""
    (txt,) = run_psi4(psi4_input(atoms, settings, body), files=("g.txt",))
    e = float(re.search(r"^E (\S+)", txt, re.M).group(1))
    g = [[float(v) for v in l.split()[1:]] for l in txt.splitlines() if l.startswith("G ")]
    return e, g


def psi4_energy(atoms, settings):
    body = 'e = energy("mp2")\nwith open("e.txt", "w") as f:\n    f.write("%.14f\\n" % e)\n'
    (txt,) = run_psi4(psi4_input(atoms, settings, body), files=("e.txt",))
    return float(txt)


FD_STEP = 0.005  # bohr


def psi4_fd_gradient(atoms, settings):
    """The energy at the geometry and five-point differences of it along
    every coordinate."""
    g = []
    for a in range(len(atoms)):
        row = []
        for d in range(3):
            e = []
            for k in (-2, -1, 1, 2):
                moved = [list(x) for x in atoms]
                moved[a][1 + d] += k * FD_STEP
                e.append(psi4_energy([tuple(x) for x in moved], settings))
            row.append((e[0] - 8 * e[1] + 8 * e[2] - e[3]) / (12 * FD_STEP))
        g.append(row)
    return psi4_energy(atoms, settings), g


def psi4_optimum(atoms):
    body = """\
e = optimize('mp2')
m = get_active_molecule()
with open("o.txt", "w") as f:
    f.write("E %.12f\\n" % e)
    for i in range(m.natom()):
        f.write("X %.12f %.12f %.12f\\n" % (m.x(i), m.y(i), m.z(i)))
"""
    settings = PSI4 + [("g_convergence", "gau_verytight")]
    (txt,) = run_psi4(psi4_input(atoms, settings, body), files=("o.txt",))
    e = float(re.search(r"^E (\S+)", txt, re.M).group(1))
    x = [[float(v) for v in l.split()[1:]] for l in txt.splitlines() if l.startswith("X ")]
    return e, x


def nwchem_gradient(atoms, fc):
    geom = "\n".join(" %s %.10f %.10f %.10f" % a for a in atoms)
    deck = ("start g\ngeometry units bohr nocenter noautoz noautosym\n%s\nend\n"
            "basis cartesian\n * library 6-31g*\nend\nscf\n thresh 1e-10\nend\n"
            "mp2\n tight\n%send\nset cphf:thresh 1.0d-10\ntask mp2 gradient\n"
            % (geom, " freeze atomic\n" if fc else ""))
    out = run_nwchem(deck)
    block = out.split("mp2 ENERGY GRADIENTS")[1]
    g = [[float(v) for v in m.groups()] for m in
         re.finditer(r"^\s+\d+ \w+\s+\S+\s+\S+\s+\S+\s+(\S+)\s+(\S+)\s+(\S+)\s*$", block, re.M)][:len(atoms)]
    dip = out.split("SCF+MP2")[1]
    z = float(re.search(r"^ Z\s+\S+\s+\S+\s+(\S+)", dip, re.M).group(1))
    return g, z


def deck(title, atoms, cards, sym=True, basis="6-31g*", head=""):
    geom = "\n".join("%-2s %15.10f %15.10f %15.10f" % a for a in atoms)
    return "%stitl %s\ngeom=xal bohr noor%s\n%s\nbasis=%s\n%s\n" % (head, title, "" if sym else " symm=0", geom, basis,
                                                                cards)


def force_lines(grad, src, tol, atoms):
    lines = []
    names = {}
    for a, (g, atom) in enumerate(zip(grad, atoms)):
        names[atom[0]] = names.get(atom[0], 0) + 1
        for d, axis in enumerate("xyz"):
            if abs(g[d]) < 1e-7:
                continue
            regex = ["^ +(\\S+) +\\S+ +\\S+$", "^ +\\S+ +(\\S+) +\\S+$", "^ +\\S+ +\\S+ +(\\S+)$"][d]
            lines.append('number label="force %s on %s%d (Eh/bohr)" file=$JOB.grad regex="%s" occurrence=%d '
                         'value=%.10f tol=%g from="%s"' % (axis, atom[0], names[atom[0]], regex, a + 1, -g[d], tol, src))
    return lines


def write(name, deck_text, about, checks, setup=()):
    folder = os.path.join(JOBS, name)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name + ".inp"), "w") as f:
        f.write(deck_text)
    lines = ["# " + l for l in textwrap.wrap(about, 76)]
    lines += ["labels mp2 quick", "timeout 120"] + list(setup) + ["exit 0", 'line stdout " JOB FINISHED"'] + checks
    with open(os.path.join(folder, "expect.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    print(name)


def dipole_line(z, src):
    return ('number label="relaxed MP2 dipole z (au)" file=out find="dipole/au" field=3 occurrence=last '
            'value=%.6f tol=2e-5 from="%s"' % (z, src))


def case_water_grad():
    e, g = psi4_gradient(WATER)
    _, z = nwchem_gradient(WATER, False)
    ps = "-(psi4 1.3.2 gradient('mp2'), conv)"
    checks = ['number label="total MP2 energy" file=out find="Total MP2 energy         =" field=1 value=%.10f '
              'tol=1e-8 from="psi4 1.3.2 OCC conventional MP2"' % e]
    checks += force_lines(g, ps, 1e-6, WATER)
    checks += ['line out " MP2 DIPOLE MOMENTS"', dipole_line(z, "nwchem 7.0.2 SCF+MP2 dipole")]
    write("mp2_water_grad", deck("water MP2/6-31G* gradient, all electrons", WATER,
                                 "scf thre=10 loca=boys\nmp2 nofr\nforc\nstop"),
          "water MP2/6-31G* (Cartesian d), all electrons, C2v: the forces against psi4 1.3.2's conventional "
          "MP2 gradient negated, the relaxed dipole against nwchem 7.0.2 (tools/make_mp2grad_fixtures.py, "
          "the settings in its header).", checks)


def case_water_grad_fc():
    g, z = nwchem_gradient(WATER, True)
    checks = force_lines(g, "-(nwchem 7.0.2 mp2 gradient, freeze atomic)", 2e-6, WATER)
    checks += [dipole_line(z, "nwchem 7.0.2 SCF+MP2 dipole, freeze atomic")]
    write("mp2_water_grad_fc", deck("water MP2/6-31G* gradient, frozen core", WATER,
                                    "scf thre=10 loca=boys\nmp2\nforc\nstop"),
          "water MP2/6-31G* (Cartesian d), frozen core (one orbital), C2v: the forces and the relaxed dipole "
          "against nwchem 7.0.2, printed to 6 decimals (tools/make_mp2grad_fixtures.py, the settings in its "
          "header). psi4 1.3.2 refuses frozen-core conventional MP2 gradients.", checks)


def case_methanol_grad():
    atoms = MOLECULES["methanol"][1]
    e, g = psi4_gradient(atoms)
    checks = ['number label="total MP2 energy" file=out find="Total MP2 energy         =" field=1 value=%.10f '
              'tol=1e-8 from="psi4 1.3.2 OCC conventional MP2"' % e]
    checks += force_lines(g, "-(psi4 1.3.2 gradient('mp2'), conv)", 1e-6, atoms)
    write("mp2_methanol_grad", deck("methanol MP2/6-31G* gradient, all electrons, no symmetry", atoms,
                                    "scf thre=10 loca=boys\nmp2 nofr\nforc\nstop", sym=False),
          "methanol MP2/6-31G* (Cartesian d), all electrons, no symmetry: the forces against psi4 1.3.2's "
          "conventional MP2 gradient negated (tools/make_mp2grad_fixtures.py, the settings in its header).",
          checks)


def case_water_opt():
    start = [("O", 0.0, 0.0, 0.12 * BOHR), ("H", 0.0, 0.76 * BOHR, -0.48 * BOHR),
             ("H", 0.0, -0.76 * BOHR, -0.48 * BOHR)]
    e, x = psi4_optimum(start)
    half_hh = abs(x[1][1] - x[2][1]) / 2 / BOHR
    height = (x[0][2] - (x[1][2] + x[2][2]) / 2) / BOHR
    checks = ['contains log "CONVERGED GEOMETRY"',
              'number label="MP2 energy at the minimum (Eh)" file=log find="MP2 Energy is:" field=1 '
              'occurrence=last value=%.10f tol=1e-7 from="psi4 1.3.2 optimize(\'mp2\'), conv, gau_verytight"' % e,
              'number label="H y in the standard frame, half the H-H distance (angstrom)" file=log '
              'regex="^h +\\S+ +(0\\.\\S+) +\\S+" occurrence=last value=%.6f tol=1e-4 '
              'from="psi4 1.3.2 optimize(\'mp2\') minimum"' % half_hh,
              '# the height of O over the H-H line at the minimum: %.6f angstrom (psi4)' % height]
    write("mp2_water_opt", "titl water: MP2/6-31G* geometry optimisation\ngeom=xal bohr noor\n%s\nbasis=6-31g*\n"
          "opti gtol=0.00001\nscf thre=10 loca=boys\nmp2 nofr\nforc\njump\n"
          % "\n".join("%-2s %15.10f %15.10f %15.10f" % a for a in start),
          "water MP2/6-31G*, all electrons: an optimisation with the analytic MP2 gradient in its loop "
          "ends at psi4 1.3.2's optimize('mp2') minimum (tools/make_mp2grad_fixtures.py, the settings in "
          "its header).", checks)


# Bohr, no symmetry, general orientations: H2O2 (R(OO) 2.75, R(OH) 1.83
# and 1.85, OOH 100 and 98 deg, dihedral 115 deg) and CH3I (R(CI) 4.04,
# R(CH) 2.06, 2.07, 2.05, ICH 107.5, 108.2, 106.9 deg), each turned by the
# Euler angles (0.7, 1.1, -0.4) and moved off the origin.
H2O2 = [("O", 0.3100000000, -0.2200000000, 0.1700000000), ("O", 1.8786367609, -0.2989141814, -2.0873549265),
        ("H", -0.6971446869, 1.2637857010, -0.1946087948), ("H", 3.5120553323, 0.0134324796, -1.2768715314)]
CH3I = [("C", 0.1200000000, 0.2700000000, -0.3500000000), ("I", 2.4244700051, 0.1540678935, -3.6662596012),
        ("H", -1.1336745665, 1.8953761551, -0.5233563833), ("H", -1.0092236755, -1.4637001540, -0.2864573635),
        ("H", 1.3794226033, 0.5618491455, 1.2409678761)]
SPH = [("scf_type", "pk"), ("mp2_type", "conv"), ("e_convergence", "1e-12"), ("d_convergence", "1e-11"),
       ("puream", "true")]


def case_spherical(name, title, atoms, basis, frozen, analytic):
    """All electrons (frozen 0) or the given number of frozen orbitals; the
    MP2 threshold 1e-12 (at the default 1e-10 the value code's truncation
    moves these forces by up to 1.5e-6)."""
    settings = [("basis", basis)] + SPH + ([("num_frozen_docc", str(frozen))] if frozen else
                                           [("freeze_core", "false")])
    if analytic:
        e, g = psi4_gradient(atoms, settings)
        src, how = "-(psi4 1.3.2 gradient('mp2'), conv)", "gradient('mp2')"
    else:
        e, g = psi4_fd_gradient(atoms, settings)
        src = "-(five-point differences of psi4 1.3.2 energy('mp2'), conv)"
        how = "five-point differences (h = %g bohr) of energy('mp2')" % FD_STEP
    checks = ['number label="total MP2 energy" file=out find="Total MP2 energy         =" field=1 value=%.10f '
               'tol=1e-8 from="psi4 1.3.2 conventional MP2"' % e]
    checks += force_lines(g, src, 1e-6, atoms)
    cards = "scf thre=10 loca=boys\nmp2 %sthre=12\nforc\nstop" % ("" if frozen else "nofr ")
    about = ("%s MP2/%s gradient, %s, no symmetry, general orientation: the forces against %s (psi4 1.3.2, "
             "tools/make_mp2grad_fixtures.py)." % (title, basis, "frozen core (%d orbitals)" % frozen if frozen else
                                                   "all electrons", how) +
             " psi4 input: the molecule as in the deck (bohr, no_com, no_reorient, symmetry c1), set " +
             ", ".join("%s %s" % kv for kv in settings) + ".")
    write(name, deck("%s MP2/%s gradient" % (title, basis), atoms, cards, sym=False, basis=basis, head="mem=10\n"),
          about, checks, setup=["env XAL_BASDIR=$SRC/basis/library/"])


SPHERICAL = {
    "mp2_h2o2_ccpvdz_grad": ("H2O2", H2O2, "cc-pvdz", 0, True),
    "mp2_h2o2_ccpvdz_grad_fc": ("H2O2", H2O2, "cc-pvdz", 2, False),
    "mp2_h2o2_def2svp_grad": ("H2O2", H2O2, "def2-svp", 0, True),
    "mp2_h2o2_def2svp_grad_fc": ("H2O2", H2O2, "def2-svp", 2, False),
    "mp2_h2o2_6311gss_grad": ("H2O2", H2O2, "6-311g**", 0, True),
    "mp2_h2o2_6311gss_grad_fc": ("H2O2", H2O2, "6-311g**", 2, False),
    "mp2_ch3i_def2svp_grad": ("CH3I", CH3I, "def2-svp", 0, False),
    "mp2_ch3i_def2svp_grad_fc": ("CH3I", CH3I, "def2-svp", 5, False),
}

CASES = {"mp2_water_grad": case_water_grad, "mp2_water_grad_fc": case_water_grad_fc,
         "mp2_methanol_grad": case_methanol_grad, "mp2_water_opt": case_water_opt}
CASES.update({n: (lambda n=n, a=a: case_spherical(n, *a)) for n, a in SPHERICAL.items()})


def main():
    for name in sys.argv[1:] or list(CASES):
        CASES[name]()


if __name__ == "__main__":
    main()
