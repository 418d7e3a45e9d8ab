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


def psi4_gradient(atoms):
    body = """\
g = gradient('mp2')
with open("g.txt", "w") as f:
    f.write("E %.12f\\n" % variable("MP2 TOTAL ENERGY"))
    for i in range(g.rows()):
        f.write("G %.12f %.12f %.12f\\n" % (g.get(i, 0), g.get(i, 1), g.get(i, 2)))
"""
    (txt,) = run_psi4(psi4_input(atoms, PSI4, body), files=("g.txt",))
    e = float(re.search(r"^E (\S+)", txt, re.M).group(1))
    g = [[float(v) for v in l.split()[1:]] for l in txt.splitlines() if l.startswith("G ")]
    return e, g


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


def deck(title, atoms, cards, sym=True):
    geom = "\n".join("%-2s %15.10f %15.10f %15.10f" % a for a in atoms)
    return "titl %s\ngeom=xal bohr noor%s\n%s\nbasis=6-31g*\n%s\n" % (title, "" if sym else " symm=0", geom, cards)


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


def write(name, deck_text, about, checks):
    folder = os.path.join(JOBS, name)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name + ".inp"), "w") as f:
        f.write(deck_text)
    lines = ["# " + l for l in textwrap.wrap(about, 76)]
    lines += ["labels mp2 quick", "timeout 120", "exit 0", 'line stdout " JOB FINISHED"'] + checks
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


CASES = {"mp2_water_grad": case_water_grad, "mp2_water_grad_fc": case_water_grad_fc,
         "mp2_methanol_grad": case_methanol_grad, "mp2_water_opt": case_water_opt}


def main():
    for name in sys.argv[1:] or list(CASES):
        CASES[name]()


if __name__ == "__main__":
    main()
