#!/usr/bin/python3
"""Prints the reference values of the example job cases that come from no
stored fixture: the SCF of propane_qmmm's model system and the Loewdin
charges at the program's Cartesian d norms (psi4, one thread each), and
the closed forms of water_uff and water_sybyl. The cases' expect.txt
quote what it prints."""
import math
import re
import struct

from psi4job import psi4_input, run_psi4

BOHR = 0.52917721067  # angstrom, as the program converts


def f32(x):
    """x rounded to single precision, as the link table holds it."""
    return struct.unpack("f", struct.pack("f", x))[0]


def qmmm_model():
    """The methyl of examples/propane_qmmm.inp with its link hydrogen on the
    C-C bond at sqrt(L_H L_C) / L_C of the link table (1.42, 2.93)."""
    lh, lc = f32(1.42), f32(2.93)
    factor = math.sqrt(lh * lc) / lc
    qm = [("C", -1.2660, 0.2570, 0.0), ("H", -2.1600, -0.3700, 0.0),
          ("H", -1.2800, 0.9000, 0.8800), ("H", -1.2800, 0.9000, -0.8800)]
    mm = (0.0, -0.5900, 0.0)
    c = qm[0][1:]
    link = ("H",) + tuple(c[k] + factor * (mm[k] - c[k]) for k in range(3))
    atoms = [(s, x / BOHR, y / BOHR, z / BOHR) for s, x, y, z in qm + [link]]
    settings = [("basis", "sto-3g"), ("puream", "false"), ("scf_type", "pk"),
                ("e_convergence", "1e-11"), ("d_convergence", "1e-10")]
    out, = run_psi4(psi4_input(atoms, settings,
                               "e = energy('scf')\nprint_out('FIX etot %.10f\\n' % e)\n"))
    return factor, float(re.search(r"^FIX etot (\S+)$", out, re.M).group(1))


def lowdin_scaled():
    """Loewdin charges of RHF/6-31G* water with psi4's six d functions scaled
    by sqrt(3) (x2 self-overlap 3, xy 1), and psi4's own."""
    atoms = [("O", 0.0, 0.0, -0.2214257965), ("H", 0.0, 1.4303925532, 0.8857031859),
             ("H", 0.0, -1.4303925532, 0.8857031859)]
    settings = [("basis", "6-31g*"), ("puream", "false"), ("scf_type", "pk"),
                ("e_convergence", "1e-11"), ("d_convergence", "1e-10")]
    body = """import numpy as np
e, wfn = energy('scf', return_wfn=True)
oeprop(wfn, 'LOWDIN_CHARGES')
own = wfn.atomic_point_charges().to_array()
S = np.asarray(wfn.S()); D = 2.0 * np.asarray(wfn.Da())
bas = wfn.basisset()
n = np.ones(bas.nbf())
for s in range(bas.nshell()):
    if bas.shell(s).am == 2:
        f = bas.shell(s).function_index
        n[f:f + 6] = 3.0 ** 0.5
w, v = np.linalg.eigh(S * np.outer(n, n))
half = v @ np.diag(np.sqrt(w)) @ v.T
P = half @ (D / np.outer(n, n)) @ half
q = [mol.Z(a) for a in range(mol.natom())]
for mu in range(bas.nbf()):
    q[bas.function_to_center(mu)] -= P[mu, mu]
print_out('FIX own %s\\n' % ' '.join('%.8f' % x for x in own))
print_out('FIX scaled %s\\n' % ' '.join('%.8f' % x for x in q))
""".replace("mol.", "wfn.molecule().")
    out, = run_psi4(psi4_input(atoms, settings, body))
    own = re.search(r"^FIX own (.+)$", out, re.M).group(1)
    scaled = re.search(r"^FIX scaled (.+)$", out, re.M).group(1)
    return own, scaled


def uff_water():
    """examples/water_uff.inp in closed form from Open Babel's UFF.prm rows
    of O_3 and H_: the start's stretch and bend (kcal/mol) and the minimum's
    H y in the standard frame (angstrom)."""
    r_o, r_h, chi_o, chi_h, z_o, z_h, x_h = 0.658, 0.354, 8.741, 4.528, 2.3, 0.712, 2.886
    t0 = math.radians(104.51)
    r_en = r_o * r_h * (math.sqrt(chi_o) - math.sqrt(chi_h)) ** 2 / (chi_o * r_o + chi_h * r_h)
    r0 = r_o + r_h - r_en
    y, z = 0.8040, 0.6750
    r, t = math.hypot(y, z), 2.0 * math.atan2(y, z)
    stretch = 2.0 * 0.5 * 664.12 * z_o * z_h / r0 ** 3 * (r - r0) ** 2
    r_hh = math.sqrt(x_h * x_h)
    k = 664.12 * z_h * z_h / r_hh ** 5 * (3.0 * r0 * r0 * (1.0 - math.cos(t0) ** 2) - r_hh ** 2 * math.cos(t0))
    c2 = 1.0 / (4.0 * math.sin(t0) ** 2)
    c1, c0 = -4.0 * c2 * math.cos(t0), c2 * (2.0 * math.cos(t0) ** 2 + 1.0)
    bend = k * (c0 + c1 * math.cos(t) + c2 * math.cos(2.0 * t))
    return r0, stretch, bend, r0 * math.sin(t0 / 2.0)


def main():
    factor, e_model = qmmm_model()
    print("propane_qmmm: link factor %.6f, model system RHF/STO-3G %.10f" % (factor, e_model))
    own, scaled = lowdin_scaled()
    print("pop_lowdin_cartesian_d: psi4 Loewdin %s; d scaled by sqrt(3): %s" % (own, scaled))
    r0, stretch, bend, hy = uff_water()
    print("water_uff: r0 %.5f A, stretch %.6f, bend %.7f kcal/mol, minimum H y %.6f A"
          % (r0, stretch, bend, hy))
    print("water_sybyl: minimum H y %.6f A" % (0.950 * math.sin(math.radians(109.5 / 2.0))))


if __name__ == "__main__":
    main()
