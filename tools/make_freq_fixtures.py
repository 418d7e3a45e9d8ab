#!/usr/bin/python3
"""psi4 references of the frequency, numerical Hessian and numerical
polarizability modules.

Usage: make_freq_fixtures.py [DIR]     (default vibrations/tests/data)

Runs psi4 (on PATH), one thread, RHF with Cartesian d, exact integrals
(scf_type pk) and tight convergence. Masses are the program's default
masses (psi4 "Symbol@mass"), so psi4's harmonic analysis and
thermochemistry use the same masses as the program.

freq_psi4.txt: water, ammonia, formaldehyde, carbon dioxide and ethylene
in STO-3G and 6-31G*. Each molecule is first optimised by psi4; its bond
lengths and angles are then placed in the frame the program's geometry
input keeps (the plain average of the positions at the origin; water,
formaldehyde and ethylene in the yz plane with the C2 or C=C axis on z;
ammonia with its C3 axis on z and the first H on +x; CO2 on z), and at
that geometry psi4 gives

  case <molecule> <basis>
  natoms <n>, then n lines "<symbol> <x> <y> <z>" (bohr)
  energy <SCF energy>
  gradient  n lines (energy gradient, Eh/bohr; ~0 at the optimum)
  hessian   3n lines of 3n values (analytic, Eh/bohr^2)
  dipder    3n lines "dmux dmuy dmuz" (the frequency() wavefunction's
            "CURRENT DIPOLE GRADIENT", au)
  freq <m values>  harmonic_analysis frequencies of the vibrations, cm-1
  ir <m values>    their IR intensities, km/mol
  thermo <zpe> <h> <s> <strans> <srot> <svib>  qcdb.vib.thermo at
            298.15 K, 101325 Pa, singlet, E0 = 0, psi4's rotational
            constants (of the molecule moved to its centre of mass) and
            symmetry number (kcal/mol, cal/(mol K))
  sigma <psi4 rotational symmetry number>
  end

numh_psi4.txt: water, ammonia and formaldehyde 6-31G* at the geometry of
freq_psi4.txt: the Hessian (H + H^T)/2 of central differences of 6N psi4
gradients at +-0.02 bohr ("hessfd", 3n lines) and its harmonic_analysis
frequencies ("freq"); the transition states of
HCN <-> HNC and of the ammonia inversion (psi4 geometries, "ts" cases)
with psi4's analytic frequencies ("freq", the imaginary one negative).

field_psi4.txt: water 6-31G* at the freq_psi4.txt geometry: the SCF
dipoles (au) in the fields +-0.005 au along x, y, z (psi4 perturb_h with
perturb_dipole; psi4's sign: +F there is the field -F of the program, so
the polarizability is -(mu(+F) - mu(-F)) / 2F of these dipoles), and the
analytic polarizability (properties(), "DIPOLE POLARIZABILITY").

sigma_psi4.txt: psi4's rotational_symmetry_number() for point sets of
the groups c1, cs, ci, c2, c2v, c3v, c2h, d2h, d3h, d3d, d2d, s4, s6, td,
oh, d6h and the linear groups.
"""
import math
import os
import re
import sys

import numpy as np

from psi4job import atom_lines, run_psi4

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")

MASS = {"H": 1.00794, "C": 12.01115, "N": 14.00674, "O": 15.9994}

SETTINGS = [("puream", "false"), ("scf_type", "pk"), ("e_convergence", "1e-11"),
            ("d_convergence", "1e-11"), ("ints_tolerance", "0.0"), ("maxiter", "200")]

# Starting geometries (bohr) for the optimisations; psi4 may reorient them.
START = {
    "water": [("O", 0.0, 0.0, -0.12), ("H", 0.0, 1.43, 0.95), ("H", 0.0, -1.43, 0.95)],
    "ammonia": [("N", 0.0, 0.0, 0.2), ("H", 1.77, 0.0, -0.5), ("H", -0.885, 1.533, -0.5),
                ("H", -0.885, -1.533, -0.5)],
    "formaldehyde": [("C", 0.0, 0.0, -1.0), ("O", 0.0, 0.0, 1.28), ("H", 0.0, 1.77, -2.1),
                     ("H", 0.0, -1.77, -2.1)],
    "co2": [("C", 0.0, 0.0, 0.0), ("O", 0.0, 0.0, 2.2), ("O", 0.0, 0.0, -2.2)],
    "ethylene": [("C", 0.0, 0.0, 1.25), ("C", 0.0, 0.0, -1.25), ("H", 0.0, 1.75, 2.3),
                 ("H", 0.0, -1.75, 2.3), ("H", 0.0, 1.75, -2.3), ("H", 0.0, -1.75, -2.3)],
}


def mol_block(atoms, frame=True, c1=True):
    geom = "\n".join("%s@%.5f %.12f %.12f %.12f" % (s, MASS[s], x, y, z) for s, x, y, z in atoms)
    return ("molecule {\n0 1\n%s\nunits bohr\n%s%s}\n"
            % (geom, "no_com\nno_reorient\n" if frame else "", "symmetry c1\n" if c1 else ""))


def set_block(basis, extra=()):
    return "set {\n%s}\n" % "".join("  %s %s\n" % kv for kv in [("basis", basis)] + SETTINGS
                                   + list(extra))


def fix_lines(out):
    return [l[4:] for l in out.splitlines() if l.startswith("FIX ")]


def optimise(name, basis):
    body = """optimize('scf')
mol = psi4.core.get_active_molecule()
g = np.asarray(mol.geometry())
for i in range(mol.natom()):
    print_out("FIX %s %.14f %.14f %.14f\\n" % (mol.symbol(i), g[i,0], g[i,1], g[i,2]))
"""
    text = ("memory 500 mb\n" + mol_block(START[name], frame=False, c1=False)
            + set_block(basis, [("g_convergence", "gau_verytight")]) + body)
    out, = run_psi4(text, work=os.environ.get("PSI4_TMP"))
    return np.array([[float(v) for v in l.split()[1:]] for l in fix_lines(out)])


def dist(g, i, j):
    return float(np.linalg.norm(g[i] - g[j]))


def angle(g, i, j, k):
    a, b = g[i] - g[j], g[k] - g[j]
    return math.acos(float(np.dot(a, b) / np.linalg.norm(a) / np.linalg.norm(b)))


def centred(atoms):
    """The atoms moved so that their plain average is the origin, as the
    program's geometry input places a molecule."""
    x = np.array([a[1:] for a in atoms], float)
    x = x - x.mean(0)
    return [(s, *map(float, r)) for (s, *_), r in zip(atoms, x)]


def frame(name, g):
    """The optimised molecule (psi4 atom order as START) in the program's frame."""
    if name == "water":
        r, t = dist(g, 0, 1), angle(g, 1, 0, 2) / 2
        atoms = [("O", 0, 0, 0), ("H", 0, r * math.sin(t), r * math.cos(t)),
                 ("H", 0, -r * math.sin(t), r * math.cos(t))]
    elif name == "ammonia":
        r, a = dist(g, 0, 1), angle(g, 1, 0, 2)
        rho = 2 * r * math.sin(a / 2) / math.sqrt(3.0)
        h = math.sqrt(r * r - rho * rho)
        atoms = [("N", 0, 0, 0), ("H", rho, 0, -h),
                 ("H", -rho / 2, rho * math.sqrt(3.0) / 2, -h),
                 ("H", -rho / 2, -rho * math.sqrt(3.0) / 2, -h)]
    elif name == "formaldehyde":
        rco, rch, b = dist(g, 0, 1), dist(g, 0, 2), angle(g, 2, 0, 3) / 2
        atoms = [("C", 0, 0, 0), ("O", 0, 0, rco), ("H", 0, rch * math.sin(b), -rch * math.cos(b)),
                 ("H", 0, -rch * math.sin(b), -rch * math.cos(b))]
    elif name == "co2":
        r = dist(g, 0, 1)
        atoms = [("C", 0, 0, 0), ("O", 0, 0, r), ("O", 0, 0, -r)]
    elif name == "ethylene":
        rcc, rch, b = dist(g, 0, 1), dist(g, 0, 2), math.pi - angle(g, 2, 0, 1)
        atoms = [("C", 0, 0, rcc / 2), ("C", 0, 0, -rcc / 2),
                 ("H", 0, rch * math.sin(b), rcc / 2 + rch * math.cos(b)),
                 ("H", 0, -rch * math.sin(b), rcc / 2 + rch * math.cos(b)),
                 ("H", 0, rch * math.sin(b), -rcc / 2 - rch * math.cos(b)),
                 ("H", 0, -rch * math.sin(b), -rcc / 2 - rch * math.cos(b))]
    return centred(atoms)


FREQ_BODY = """e, wfn = frequency('scf', return_wfn=True)
mol = wfn.molecule()
n = mol.natom()
H = np.asarray(wfn.hessian())
G = np.asarray(wfn.gradient())
dd = np.asarray(wfn.variables()["CURRENT DIPOLE GRADIENT"])
m = np.asarray([mol.mass(i) for i in range(n)])
vib, txt = qcdb.vib.harmonic_analysis(H, np.asarray(mol.geometry()), m, wfn.basisset(),
                                      mol.irrep_labels(), dipder=dd.T)
vib = qcdb.vib.filter_nonvib(vib)
om = qcdb.vib.filter_omega_to_real(vib['omega'].data)
mol2 = psi4.core.Molecule.from_string(SIGMA_MOL)
mol2.update_geometry()
mol2.get_full_point_group()
rsn = mol2.rotational_symmetry_number()
th, ttxt = qcdb.vib.thermo(vib, T=298.15, P=101325.0, multiplicity=1, molecular_mass=np.sum(m),
                           E0=0.0, sigma=rsn, rot_const=np.asarray(mol2.rotational_constants()),
                           rotor_type=mol2.rotor_type())
kc = qcel.constants.hartree2kcalmol
print_out("FIX energy %.12f\\n" % e)
print_out("FIX gradient\\n")
for i in range(n):
    print_out("FIX %.12e %.12e %.12e\\n" % tuple(G[i]))
print_out("FIX hessian\\n")
for i in range(3 * n):
    print_out("FIX " + " ".join("%.12e" % v for v in H[i]) + "\\n")
print_out("FIX dipder\\n")
for i in range(3 * n):
    print_out("FIX %.12e %.12e %.12e\\n" % tuple(dd[i]))
print_out("FIX freq " + " ".join("%.6f" % v for v in om) + "\\n")
print_out("FIX ir " + " ".join("%.8f" % v for v in vib['IR_intensity'].data) + "\\n")
print_out("FIX thermo %.8f %.8f %.8f %.8f %.8f %.8f\\n" % (
    th['ZPE_vib'].data * kc, th['H_corr'].data * kc, th['S_tot'].data * kc,
    th['S_trans'].data * kc, th['S_rot'].data * kc, th['S_vib'].data * kc))
print_out("FIX sigma %d\\n" % rsn)
"""


def sigma_mol(atoms):
    """The molecule with the same masses, centred on its centre of mass and
    oriented by psi4 (symmetry number, rotational constants)."""
    return ("0 1\n" + "\n".join("%s@%.5f %.12f %.12f %.12f" % (a[0], MASS[a[0]], *a[1:]) for a in atoms)
            + "\nunits bohr\n")


def freq_case(name, basis, atoms):
    body = "SIGMA_MOL = '''%s'''\n" % sigma_mol(atoms) + FREQ_BODY
    text = "memory 500 mb\n" + mol_block(atoms) + set_block(basis) + body
    out, = run_psi4(text, work=os.environ.get("PSI4_TMP"))
    return ["case %s %s" % (name, basis)] + atom_lines(atoms) + fix_lines(out) + ["end"]


FD_BODY = """h = 0.02
mol = psi4.core.get_active_molecule()
x0 = np.asarray(mol.geometry())
n = mol.natom()
gs = []
for j in range(3 * n):
    pair = []
    for s in (1.0, -1.0):
        x = x0.copy()
        x[j // 3, j % 3] += s * h
        mol.set_geometry(psi4.core.Matrix.from_array(x))
        mol.update_geometry()
        pair.append(np.asarray(gradient('scf')).ravel())
    gs.append((pair[0] - pair[1]) / (2 * h))
Hfd = np.array(gs)
Hfd = 0.5 * (Hfd + Hfd.T)
print_out("FIX hessfd\\n")
for i in range(3 * n):
    print_out("FIX " + " ".join("%.12e" % v for v in Hfd[i]) + "\\n")
mol.set_geometry(psi4.core.Matrix.from_array(x0))
mol.update_geometry()
m = np.asarray([mol.mass(i) for i in range(n)])
wfn = psi4.core.Wavefunction.build(mol, psi4.core.get_global_option('BASIS'))
vib, txt = qcdb.vib.harmonic_analysis(Hfd, x0, m, wfn.basisset(), mol.irrep_labels())
vib = qcdb.vib.filter_nonvib(vib)
om = qcdb.vib.filter_omega_to_real(vib['omega'].data)
print_out("FIX freq " + " ".join("%.6f" % v for v in om) + "\\n")
"""


def fd_case(name, basis, atoms):
    text = "memory 500 mb\n" + mol_block(atoms) + set_block(basis) + FD_BODY
    out, = run_psi4(text, work=os.environ.get("PSI4_TMP"))
    return ["case %s %s" % (name, basis)] + atom_lines(atoms) + fix_lines(out) + ["end"]


TS_START = {
    # HCN <-> HNC: H bridging the C-N bond.
    "hcn_ts": [("C", 0.0, 0.0, -1.10), ("N", 0.0, 0.0, 1.10), ("H", 0.0, 2.1, 0.0)],
    # Planar ammonia (D3h).
    "nh3_ts": [("N", 0.0, 0.0, 0.0), ("H", 1.87, 0.0, 0.0), ("H", -0.935, 1.6195, 0.0),
               ("H", -0.935, -1.6195, 0.0)],
}

TS_BODY = """optimize('scf')
e, wfn = frequency('scf', return_wfn=True)
mol = wfn.molecule()
n = mol.natom()
g = np.asarray(mol.geometry())
m = np.asarray([mol.mass(i) for i in range(n)])
vib, txt = qcdb.vib.harmonic_analysis(np.asarray(wfn.hessian()), g, m, wfn.basisset(),
                                      mol.irrep_labels())
vib = qcdb.vib.filter_nonvib(vib)
om = qcdb.vib.filter_omega_to_real(vib['omega'].data)
print_out("FIX natoms %d\\n" % n)
for i in range(n):
    print_out("FIX %s %.12f %.12f %.12f\\n" % (mol.symbol(i), g[i, 0], g[i, 1], g[i, 2]))
print_out("FIX freq " + " ".join("%.6f" % v for v in om) + "\\n")
"""


def ts_case(name, basis):
    extra = [("g_convergence", "gau_verytight")]
    if name == "hcn_ts":
        extra += [("opt_type", "ts"), ("full_hess_every", "0")]
    text = ("memory 500 mb\n" + mol_block(TS_START[name], frame=False, c1=False)
            + set_block(basis, extra) + TS_BODY)
    out, = run_psi4(text, work=os.environ.get("PSI4_TMP"))
    return ["case %s %s" % (name, basis)] + fix_lines(out) + ["end"]


FIELD_BODY = """F = 0.005
for axis, vec in (("x", [1, 0, 0]), ("y", [0, 1, 0]), ("z", [0, 0, 1])):
    for s in (1.0, -1.0):
        psi4.set_options({"perturb_h": True, "perturb_with": "dipole",
                          "perturb_dipole": [s * F * v for v in vec]})
        e = energy('scf')
        print_out("FIX dipole %s %+.0f %.12e %.12e %.12e\\n" % ((axis, s) + tuple(
            psi4.variable('SCF DIPOLE %s' % c) / qcel.constants.dipmom_au2debye for c in "XYZ")))
psi4.set_options({"perturb_h": False})
properties('scf', properties=['dipole_polarizabilities'])
a = {}
for p in ("XX", "XY", "XZ", "YY", "YZ", "ZZ"):
    a[p] = psi4.variable("DIPOLE POLARIZABILITY " + p)
print_out("FIX alpha %.12e %.12e %.12e %.12e %.12e %.12e\\n" % tuple(
    a[p] for p in ("XX", "XY", "YY", "XZ", "YZ", "ZZ")))
"""


def field_case(name, basis, atoms):
    text = ("memory 500 mb\n" + mol_block(atoms) + set_block(basis, [("solver_convergence", "1e-10")])
            + FIELD_BODY)
    out, = run_psi4(text, work=os.environ.get("PSI4_TMP"))
    return ["case %s %s" % (name, basis)] + atom_lines(atoms) + fix_lines(out) + ["end"]


def closure(gens):
    ops = [np.eye(3)]
    grown = True
    while grown:
        grown = False
        for a in list(ops):
            for g in gens:
                p = g @ a
                if not any(np.allclose(p, q, atol=1e-10) for q in ops):
                    ops.append(p)
                    grown = True
    return ops


def rot(axis, n):
    t = 2 * math.pi / n
    c, s = math.cos(t), math.sin(t)
    if axis == "z":
        return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]])
    if axis == "x":
        return np.array([[1, 0, 0], [0, c, -s], [0, s, c]])
    return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])


def mirror(normal):
    v = np.array(normal, float)
    v /= np.linalg.norm(v)
    return np.eye(3) - 2 * np.outer(v, v)


INV = -np.eye(3)
SZ = mirror([0, 0, 1])
GROUPS = {
    "c1": [], "cs": [SZ], "ci": [INV], "c2": [rot("z", 2)], "c2v": [rot("z", 2), mirror([1, 0, 0])],
    "c3v": [rot("z", 3), mirror([0, 1, 0])], "c2h": [rot("z", 2), SZ],
    "d2h": [rot("z", 2), rot("x", 2), INV], "d3h": [rot("z", 3), rot("x", 2), SZ],
    "d3d": [rot("z", 3), rot("x", 2), INV], "d2d": [SZ @ rot("z", 4), rot("x", 2)],
    "s4": [SZ @ rot("z", 4)], "s6": [SZ @ rot("z", 6)],
    "td": [rot("z", 2), rot("x", 2), np.array([[0, 0, 1], [1, 0, 0], [0, 1, 0.0]]),
           mirror([1, -1, 0])],
    "oh": [rot("z", 4), np.array([[0, 0, 1], [1, 0, 0], [0, 1, 0.0]]), INV],
    "d6h": [rot("z", 6), rot("x", 2), SZ],
}


# Points whose images make the sets (bohr). psi4 finds the vertical planes
# of c3v, d3h and d6h only when atoms lie on them, and the C3 axis of s6
# only with these two orbits.
ORBITS = {
    "generic": [("H", [2.275, 0.925, 0.575]), ("F", [0.725, 2.825, 1.775]),
                ("Cl", [-1.575, 1.025, 3.425])],
    "s6": [("H", [1.2, 0.5, 0.9]), ("F", [0.4, 1.9, -0.3])],
    "c3v": [("H", [1.7, 0.0, 0.6])],
    "d3h": [("H", [1.7, 0.0, 0.6])],
    "d6h": [("H", [1.7, 0.0, 0.6])],
}


def sigma_cases():
    """A central atom and the images of a few points (one element per
    orbit), so that the set has exactly the group's symmetry."""
    cases = []
    charge = {"C": 6, "H": 1, "F": 9, "Cl": 17, "N": 7, "O": 8}
    for name, gens in GROUPS.items():
        ops = closure(gens)
        atoms = [("C", 0.0, 0.0, 0.0)]
        for sym, p in ORBITS.get(name, ORBITS["generic"]):
            pts = []
            for g in ops:
                q = g @ np.array(p)
                if not any(np.allclose(q, r, atol=1e-8) for r in pts):
                    pts.append(q)
            atoms += [(sym, *map(float, q)) for q in pts]
        cases.append((name, atoms))
    cases.append(("c*v", [("C", 0, 0, 0), ("N", 0, 0, 2.18), ("H", 0, 0, -2.0)]))
    cases.append(("d*h", [("C", 0, 0, 0), ("O", 0, 0, 2.2), ("O", 0, 0, -2.2)]))
    body = ""
    for name, atoms in cases:
        mult = 1 + sum(charge[a[0]] for a in atoms) % 2
        geom = "\n".join("%s %.10f %.10f %.10f" % a for a in atoms)
        body += ("m = psi4.core.Molecule.from_string('''0 %d\n%s\nunits bohr\n''')\n"
                 "m.update_geometry()\npg = m.get_full_point_group()\n"
                 "print_out('FIX sigma %s %%d %%s\\n' %% (m.rotational_symmetry_number(), pg))\n"
                 % (mult, geom, name))
    out, = run_psi4("memory 500 mb\n" + body, work=os.environ.get("PSI4_TMP"))
    return fix_lines(out)


def write(path, lines, what):
    with open(path, "w") as f:
        f.write("\n".join(["# generated by tools/make_freq_fixtures.py with psi4 1.3.2", what]
                          + lines) + "\n")


def main():
    outdir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "vibrations/tests/data")
    os.makedirs(outdir, exist_ok=True)
    freq, numh, field = [], [], []
    geoms = {}
    for name in ("water", "ammonia", "formaldehyde", "co2", "ethylene"):
        for basis in ("sto-3g", "6-31g*"):
            atoms = frame(name, optimise(name, basis))
            geoms[(name, basis)] = atoms
            freq += freq_case(name, basis, atoms)
    for name in ("water", "ammonia", "formaldehyde"):
        numh += fd_case(name, "6-31g*", geoms[(name, "6-31g*")])
    for name in ("hcn_ts", "nh3_ts"):
        numh += ts_case(name, "6-31g*")
    field += field_case("water", "6-31g*", geoms[("water", "6-31g*")])
    common = ("# RHF, Cartesian d, scf_type pk, e/d_convergence 1e-11, ints_tolerance 0, the"
              " program's default masses; bohr, Eh")
    write(os.path.join(outdir, "freq_psi4.txt"), freq, common)
    write(os.path.join(outdir, "numh_psi4.txt"), numh, common)
    write(os.path.join(outdir, "field_psi4.txt"), field, common)
    write(os.path.join(outdir, "sigma_psi4.txt"), sigma_cases(),
          "# psi4 Molecule.rotational_symmetry_number() of point sets of each group")


if __name__ == "__main__":
    main()
