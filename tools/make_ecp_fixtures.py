#!/usr/bin/python3
"""psi4 reference matrices of the pseudopotential integrals.

Usage: make_ecp_fixtures.py [OUT]     (default ecp/tests/data/ecp_psi4.txt)
       make_ecp_fixtures.py --bench [OUT] (default ecp/tests/data/ecp_bench.txt)

--bench writes SnI4 (Td, Sn-I 5.08 bohr) in def2-TZVPP and def2-SVP without
the matrices, with the CPU seconds of psi4's ao_ecp() (one thread) as a
"psi4_cpu" line per case, and for def2-TZVPP the CPU seconds NWChem 7.0.2
(one thread, spherical functions) reports for the one-electron part of its
SCF gradient ("1-e(secs)": all one-electron terms, the pseudopotential
one included) as "nwchem_grad1e_cpu", for bench/bench_ecp.

Runs psi4 (on PATH) with Cartesian functions (puream false) on small
molecules whose heavy atoms carry the pseudopotentials of psi4-data's .gbs
files, and writes for each case the shells as psi4 built them (exponents
and normalised coefficients: a component x^i y^j z^k of a shell is
sum_p coef_p x^i y^j z^k exp(-a_p r^2)), the potentials as read from the
.gbs file (r-power n of r^(n-2), exponent, coefficient; the local part
first, then l = 0 .. L-1), psi4's overlap diagonal and its ECP matrix
MintsHelper.ao_ecp(). Components are written in the program's order
(d xx yy zz xy xz yz; f and higher lexicographic, which is psi4's).

  case <name>
  natoms <n>   then "<symbol> <x> <y> <z>" (bohr)
  shells <n>   then "shell <atom> <l> <nprim>" and nprim lines "<exp> <coef>"
  ecp <n>      then "centre <atom> <L> <ncore>", and L + 1 blocks
               "block <nterms>" with lines "<n> <exp> <coef>"
  nbf <n>
  sdiag        then nbf values
  matrix       then the lower triangle by rows, nbf(nbf+1)/2 values
  end
"""
import json
import os
import sys

from psi4job import atom_lines, psi4_input, run_psi4

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
GBS = "/usr/share/psi4/basis"

# Bohr geometries. hi_z: HI on the z axis (R 3.0406); hi_gen: the same
# bond in general position; agh: AgH (R 3.0236) in general position with
# the Ag centre off the origin; xe2: two Xe atoms (R 8.0) tilted; hg:
# HgH2 linear (R 3.2) along a tilted axis.
CASES = [
    ("hi_svp_z", "def2-svp", [("I", 0.0, 0.0, 0.0), ("H", 0.0, 0.0, 3.0406)]),
    ("hi_svp_gen", "def2-svp", [("I", 0.31, -0.22, 0.17), ("H", 1.51, 1.58, 2.33)]),
    ("hi_qzvpp_gen", "def2-qzvpp", [("I", 0.31, -0.22, 0.17), ("H", 1.51, 1.58, 2.33)]),
    ("agh_tzvpp_gen", "def2-tzvpp", [("Ag", -0.4, 0.3, 0.2), ("H", 1.2, 1.6, 2.1)]),
    ("xe2_svp_gen", "def2-svp", [("Xe", 0.0, 0.0, 0.0), ("Xe", 2.5, 4.1, 6.2)]),
    # HgH2 with the def2-SVP basis and the Stuttgart RSC 1997 potential of
    # Hg (zero local part, g projector), as the job test's library file.
    ("hgh2_rsc_z", "def2-svp-rsc", [("Hg", 0.0, 0.0, 0.0), ("H", 0.0, 0.0, 3.08), ("H", 0.0, 0.0, -3.08)]),
    # The same with the s projector alone (Lsl = 0).
    ("hgh2_rsc_s_z", "def2-svp-rsc-s", [("Hg", 0.0, 0.0, 0.0), ("H", 0.0, 0.0, 3.08), ("H", 0.0, 0.0, -3.08)]),
]

BODY = """\
import json, time
bs = core.BasisSet.build(psi4.core.get_active_molecule(), 'ORBITAL', %s, puream=False)
m = core.MintsHelper(bs)
t0 = time.process_time()
V = m.ao_ecp().to_array()
cpu = time.process_time() - t0
S = m.ao_overlap().to_array()
shells = []
for i in range(bs.nshell()):
    sh = bs.shell(i)
    shells.append([sh.ncenter, sh.am, [sh.exp(p) for p in range(sh.nprimitive)],
                   [sh.coef(p) for p in range(sh.nprimitive)]])
out = {"V": [list(r) for r in V], "S": [S[i][i] for i in range(len(S))], "shells": shells, "cpu": cpu}
with open("ecp.json", "w") as f:
    json.dump(out, f)
"""


def gbs_ecp(basis, symbol):
    """(L, ncore, blocks) of the element's potential in the .gbs file:
    blocks[0] local, then l = 0 .. L-1, each a list of (n, exp, coef)."""
    lines = open(os.path.join(GBS, basis + ".gbs")).read().splitlines()
    head = "%s-ECP" % symbol.upper()
    for i, line in enumerate(lines):
        w = line.split()
        if w and w[0].upper() == head:
            L, ncore = int(w[1]), int(w[2])
            blocks, j = [], i + 1
            for _ in range(L + 1):
                j += 1  # "x-ul potential"
                n = int(lines[j].split()[0])
                j += 1
                blocks.append([(int(lines[j + t].split()[0]), lines[j + t].split()[1],
                                lines[j + t].split()[2]) for t in range(n)])
                j += n
            return L, ncore, blocks
    return None


def cart_order(l):
    """psi4's Cartesian components of l, as (i, j, k)."""
    return [(l - a, a - b, b) for a in range(l + 1) for b in range(a + 1)]


def our_order(l):
    if l == 2:
        return [(2, 0, 0), (0, 2, 0), (0, 0, 2), (1, 1, 0), (1, 0, 1), (0, 1, 1)]
    return cart_order(l)


A_SNI = 5.08 / 3 ** 0.5
SNI4 = [("Sn", 0.0, 0.0, 0.0)] + [("I", x * A_SNI, y * A_SNI, z * A_SNI)
                                  for x, y, z in ((1, 1, 1), (-1, -1, 1), (-1, 1, -1), (1, -1, -1))]
BENCH = [("sni4_tzvpp", "def2-tzvpp", SNI4), ("sni4_svp", "def2-svp", SNI4)]


def nwchem_grad1e_cpu(jobs, basis, atoms):
    """CPU seconds of the one-electron part of NWChem's SCF gradient."""
    import re
    elements = jobs.case_elements({s: jobs.gbs_element(basis, s) for s in {a[0] for a in atoms}},
                                  atoms)
    out = jobs.nwchem_output(atoms, elements, False, 0, 1, gradient=True)
    m = re.search(r"\|\s+CPU\s+\|\s+(\S+)\s+\|\s+(\S+)\s+\|", out)
    if not m:
        sys.exit("nwchem gave no gradient timing:\n" + out[-3000:])
    return float(m.group(1))


def main():
    global CASES
    args = sys.argv[1:]
    bench = "--bench" in args
    args = [a for a in args if a != "--bench"]
    if bench:
        CASES = BENCH
    out = args[0] if args else os.path.join(ROOT, "ecp", "tests", "data",
                                           "ecp_bench.txt" if bench else "ecp_psi4.txt")
    text = ["# Generated by tools/make_ecp_fixtures.py from psi4 1.3.2 and psi4-data .gbs files."]
    import make_ecp_jobs as jobs
    for name, basis, atoms in CASES:
        if basis.startswith("def2-svp-rsc"):
            # The library file's numbers: rounded basis, the RSC potential.
            elements = {}
            for a in atoms:
                shells, ecp = jobs.gbs_element("def2-svp", a[0])
                if a[0] == "Hg":
                    L, ncore, blocks = jobs.rsc_hg()
                    ecp = (1, ncore, blocks[:2]) if basis.endswith("-s") else (L, ncore, blocks)
                elements.setdefault(a[0], (shells, ecp))
            block = jobs.psi4_basis(elements, True)
            inp = psi4_input(atoms, [("puream", "false")], block + BODY % "core.get_global_option('BASIS')")
        else:
            elements = None
            inp = psi4_input(atoms, [("basis", basis), ("puream", "false")], BODY % ("'%s'" % basis))
        (res,) = run_psi4(inp, files=("ecp.json",))
        res = json.loads(res)
        text.append("case %s" % name)
        text += atom_lines(atoms)
        text.append("shells %d" % len(res["shells"]))
        perm = []  # psi4 function index of each of our functions
        off = 0
        for atom, l, exps, coefs in res["shells"]:
            text.append("shell %d %d %d" % (atom + 1, l, len(exps)))
            text += ["%.17g %.17g" % (e, c) for e, c in zip(exps, coefs)]
            po = cart_order(l)
            perm += [off + po.index(c) for c in our_order(l)]
            off += len(po)
        centres = []
        for a, (sym, *_xyz) in enumerate(atoms):
            e = elements[sym][1] if elements else gbs_ecp(basis, sym)
            if e:
                centres.append((a + 1, e))
        text.append("ecp %d" % len(centres))
        for a, (L, ncore, blocks) in centres:
            text.append("centre %d %d %d" % (a, L, ncore))
            for b in blocks:
                text.append("block %d" % len(b))
                text += ["%s %s %s" % t for t in b]
        n = len(perm)
        text.append("nbf %d" % n)
        if bench:
            text.append("psi4_cpu %.2f" % res["cpu"])
            if basis == "def2-tzvpp":
                text.append("nwchem_grad1e_cpu %.2f" % nwchem_grad1e_cpu(jobs, basis, atoms))
            text.append("end")
            continue
        text.append("sdiag")
        text += ["%.17g" % res["S"][perm[i]] for i in range(n)]
        text.append("matrix")
        for i in range(n):
            text.append(" ".join("%.17g" % res["V"][perm[i]][perm[j]] for j in range(i + 1)))
        text.append("end")
    with open(out, "w") as f:
        f.write("\n".join(text) + "\n")


if __name__ == "__main__":
    main()
