#!/usr/bin/python3
"""psi4 reference values for closed-shell RHF of small molecules.

Usage: make_rhf_fixtures.py [OUT]     (default scf/tests/data/rhf_psi4.txt)

Runs psi4 (on PATH) in a temporary directory on water, ammonia and methane
in STO-3G, 6-31G* and 6-31G** (Cartesian d for the 6-31G family), with the
bohr geometries below, no centre-of-mass shift, no reorientation, no
symmetry, exact integrals and tight convergence. For each case OUT gets

  case <molecule> <basis>
  natoms <n>  then n lines "<symbol> <x> <y> <z>" (bohr)
  nbf <n>  nocc <n>
  enuc <nuclear repulsion>
  etot <total energy>
  dipole <x> <y> <z>            (electronic + nuclear, au, input frame)
  eps <n>  then the orbital energies, 5 a line, lowest first
  end

Before running it compares psi4's basis files with the program's stored
texts (basis/bastexts_data.inc): exponents and contraction coefficients of
H, C, N and O. The largest relative differences go into the file heading;
a difference beyond the stored texts' rounding stops the script.
"""
import json
import os
import re
import sys

from psi4job import atom_lines, psi4_input, run_psi4, psi4_version

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")

# Bohr geometries: experimental-like bond lengths, symmetric frames.
#  water    R(OH) 1.8088 bohr, HOH 104.52 deg, C2 axis z, plane yz
#  ammonia  R(NH) 1.9124 bohr, HNH 106.67 deg, C3 axis z, one H in xz
#  methane  R(CH) 2.0541 bohr, tetrahedral, H at (+-a, +-a, +-a)
MOLECULES = {
    "water": [
        ("O", 0.0, 0.0, -0.2214257965),
        ("H", 0.0, 1.4303925532, 0.8857031859),
        ("H", 0.0, -1.4303925532, 0.8857031859),
    ],
    "ammonia": [
        ("N", 0.0, 0.0, 0.2162658241),
        ("H", 1.7713263446, 0.0, -0.5046202563),
        ("H", -0.8856631723, 1.5340136128, -0.5046202563),
        ("H", -0.8856631723, -1.5340136128, -0.5046202563),
    ],
    "methane": [
        ("C", 0.0, 0.0, 0.0),
        ("H", 1.1859351879, 1.1859351879, 1.1859351879),
        ("H", -1.1859351879, -1.1859351879, 1.1859351879),
        ("H", -1.1859351879, 1.1859351879, -1.1859351879),
        ("H", 1.1859351879, -1.1859351879, -1.1859351879),
    ],
}

# psi4 basis name, psi4 basis file.
BASES = [("sto-3g", "sto-3g"), ("6-31g*", "6-31gs"), ("6-31g**", "6-31gss")]

BODY = """\
e, wfn = energy('scf', return_wfn=True)
oeprop(wfn, 'DIPOLE')
import json
mol = wfn.molecule()
out = {
  "etot": e,
  "enuc": mol.nuclear_repulsion_energy(),
  "nbf": wfn.nso(),
  "nocc": wfn.doccpi().sum(),
  "eps": list(wfn.epsilon_a().to_array()),
  "dipole_debye": [variable("SCF DIPOLE X"), variable("SCF DIPOLE Y"),
                   variable("SCF DIPOLE Z")],
}
# dipole in au from the AO dipole integrals and the total density
mints = core.MintsHelper(wfn.basisset())
Dt = wfn.Da().to_array() + wfn.Db().to_array()
nuc = [sum(mol.Z(i) * mol.xyz(i)[k] for i in range(mol.natom())) for k in range(3)]
out["dipole"] = [nuc[k] + (Dt * M.to_array()).sum()
                 for k, M in enumerate(mints.ao_dipole())]
with open("result.json", "w") as f:
    json.dump(out, f)
"""

# psi4 1.3 reports the dipole in debye; its own conversion factor.
DEBYE_PER_AU = 2.541746451895025916414946904


def stored_texts():
    """{array name: [40-character lines]} from basis/bastexts_data.inc."""
    path = os.path.join(ROOT, "basis", "bastexts_data.inc")
    texts, name = {}, None
    for line in open(path):
        m = re.match(r"constexpr std::string_view (\w+)\[", line)
        if m:
            name = m.group(1)
            texts[name] = []
            continue
        m = re.match(r'\s*"(.*)",\s*$', line)
        if m and name:
            texts[name].append(m.group(1))
    return texts


def stored_shells(lines, element):
    """[(type, [(exp, c1, c2)])] of one element in a stored text."""
    shells, inside = [], False
    for ln in lines:
        ln = ln.ljust(40)
        if ln.startswith("for"):
            inside = ln[10:].strip() == element
            continue
        if not inside:
            continue
        f = [ln[10:20].strip(), ln[20:30].strip(), ln[30:40].strip()]
        prim = (float(f[0]), float(f[1]) if f[1] else 1.0,
                float(f[2]) if f[2] else None)
        if ln[:10].strip():
            shells.append((ln[:10].strip(), [prim]))
        else:
            shells[-1][1].append(prim)
    return shells


def psi4_shells(gbsname, element):
    """[(type, [(exp, c1, c2)])] of one element in psi4's basis file."""
    path = "/usr/share/psi4/basis/%s.gbs" % gbsname
    lines = open(path).read().splitlines()
    shells, i = [], 0
    while i < len(lines):
        if re.match(r"^%s\s+0\s*$" % element, lines[i], re.I):
            i += 1
            while not lines[i].startswith("****"):
                t, n, _ = lines[i].split()
                prims = []
                for k in range(int(n)):
                    v = [float(x.replace("D", "E")) for x in lines[i + 1 + k].split()]
                    prims.append((v[0], v[1], v[2] if len(v) > 2 else None))
                shells.append((t.lower(), prims))
                i += 1 + int(n)
            return shells
        i += 1
    raise SystemExit("element %s not in %s" % (element, path))


def program_shells(texts, basis, element):
    """The program's shells of one element for a basis name."""
    if basis == "sto-3g":
        return stored_shells(texts["bsto3g"], element)
    shells = stored_shells(texts["b631g"], element)
    if element != "h":
        shells += [("d", p) for _, p in stored_shells(texts["bpold6"], element)]
    elif basis == "6-31g**":
        shells += stored_shells(texts["bpolhp"], element)
    return shells


def compare_bases():
    """Heading lines with the largest relative differences; stop on a real one."""
    texts = stored_texts()
    notes = []
    for basis, gbs in BASES:
        worst_e = worst_c = 0.0
        compared = [0]
        for el in ["h", "c", "n", "o"]:
            a = program_shells(texts, basis, el)
            b = psi4_shells(gbs, el)
            ta = [("sp" if t == "l" else t[0], len(p)) for t, p in a]
            tb = [(t, len(p)) for t, p in b]
            if ta != tb:
                raise SystemExit("%s %s: shells differ: %s / %s" % (basis, el, ta, tb))
            for (_, pa), (_, pb) in zip(a, b):
                for x, y in zip(pa, pb):
                    worst_e = max(worst_e, abs(x[0] - y[0]) / y[0])
                    for u, v in zip(x[1:], y[1:]):
                        compared[0] += 1
                        if u is not None and v is not None:
                            worst_c = max(worst_c, abs(u - v) / max(abs(v), 1e-3))
        if worst_e > 1e-6 or worst_c > 1e-6:
            raise SystemExit("%s: psi4 and stored basis differ (exp %.1e, coef %.1e)"
                             % (basis, worst_e, worst_c))
        notes.append("# %-8s psi4 %s.gbs vs stored texts (H C N O, %d primitives): "
                     "max rel. diff. exponents %.1e, coefficients %.1e"
                     % (basis, gbs, compared[0], worst_e, worst_c))
    return notes


def run_case(mol, basis):
    settings = [("basis", basis), ("puream", "true" if basis == "sto-3g" else "false"),
                ("scf_type", "pk"), ("reference", "rhf"), ("e_convergence", "1e-10"),
                ("d_convergence", "1e-10"), ("ints_tolerance", "0.0"), ("guess", "core")]
    result, = run_psi4(psi4_input(MOLECULES[mol], settings, BODY), files=("result.json",))
    return json.loads(result)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        ROOT, "scf", "tests", "data", "rhf_psi4.txt")
    notes = compare_bases()
    version = psi4_version()
    lines = ["# generated by tools/make_rhf_fixtures.py with psi4 " + version,
             "# RHF, scf_type pk, e/d_convergence 1e-10, c1, no_com, no_reorient,"
             " units bohr; Cartesian d for 6-31G*/6-31G**",
             "# dipole in au (electronic + nuclear), input frame"] + notes
    for mol in MOLECULES:
        for basis, _ in BASES:
            r = run_case(mol, basis)
            lines.append("case %s %s" % (mol, basis))
            lines += atom_lines(MOLECULES[mol])
            lines.append("nbf %d  nocc %d" % (r["nbf"], r["nocc"]))
            lines.append("enuc %.12f" % r["enuc"])
            lines.append("etot %.12f" % r["etot"])
            mu = r["dipole"]
            check = [x / DEBYE_PER_AU for x in r["dipole_debye"]]
            if max(abs(a - b) for a, b in zip(mu, check)) > 1e-7:
                raise SystemExit("%s %s: dipoles differ %s %s" % (mol, basis, mu, check))
            lines.append("dipole %.10f %.10f %.10f" % tuple(round(x, 10) + 0.0 for x in mu))
            eps = r["eps"]
            lines.append("eps %d" % len(eps))
            for k in range(0, len(eps), 5):
                lines.append(" ".join("%.10f" % e for e in eps[k:k + 5]))
            lines.append("end")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
