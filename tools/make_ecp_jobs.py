#!/usr/bin/python3
"""Library files and psi4 energies of the pseudopotential job tests.

Usage: make_ecp_jobs.py [CASE ...]     (default: every case)

Writes tests/jobs/ecp_bases/<name>.bas from psi4-data's def2-svp,
def2-tzvpp, def2-qzvpp and lanl2dz .gbs files (the elements the cases
use): basis blocks in the reader's 10-column fields (rounded to what a
field holds), then the "effective core potential" section with lines
"coefficient power exponent" at full precision, powers as in the .gbs (the
term r^(n-2) exp(-zeta r^2) has power n). Hg in def2 sets keeps its def2
potential; "hg_rsc" takes the Stuttgart RSC 1997 potential of nwchem-data
(zero local part, g projector) with the def2-SVP basis of Hg.

For each case it then runs psi4 1.3.2 on exactly the numbers of the
library file (a basis block built from the rounded fields and the same
potential) and writes the case folder tests/jobs/<case>/ with the deck and
an expect.txt holding psi4's total energy (tolerance 1e-8 Eh).

       make_ecp_jobs.py --grad [OUT [CASE ...]]
                      (default derivatives/force/tests/data/grad_ecp.txt)

writes the SCF gradients of the gradient cases (GRAD_CASES) on the numbers
of the library files: NWChem 7.0.2's analytic gradient (all digits, through
its python task_gradient), psi4 1.3.2's gradient and its "-ECP Gradient:"
block (psi4 differentiates its pseudopotential integrals numerically), at
print level 2:

  case <name> <library file> <rhf|uhf>
  natoms <n>  then n lines "<symbol> <x> <y> <z>" (bohr)
  charge <c>
  mult <m>
  cartesian <0|1>
  etot_nwchem <e>
  etot_psi4 <e>
  <term> then n lines "<gx> <gy> <gz>" for the terms nwchem (total),
         psi4 (total) and psi4_ecp: energy gradients, Eh/bohr
  end
"""
import os
import re
import sys

from psi4job import psi4_input, run_psi4

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
GBS = "/usr/share/psi4/basis"
JOBS = os.path.join(ROOT, "tests", "jobs")
BASDIR = os.path.join(JOBS, "ecp_bases")
RSC = "/usr/share/nwchem/libraries/stuttgart_rsc_1997_ecp"

LETTERS = "spdfghi"


def field(x):
    """x in at most 10 columns with as many decimals as fit."""
    for dec in range(9, -1, -1):
        s = "%.*f" % (dec, x)
        if s.startswith("0.") and len(s) > 10:
            s = s[1:]
        elif s.startswith("-0.") and len(s) > 10:
            s = "-" + s[2:]
        if len(s) <= 10:
            # A zero field reads as 1.0 in a shell of one contraction.
            if float(s) == 0 and x != 0:
                sys.exit("number %r rounds to 0 in a 10-column field" % x)
            return s.rjust(10)
    sys.exit("number %r does not fit a 10-column field" % x)


def read_gbs(basis, keep_sp=False):
    """A psi4-data .gbs file as (cartesian, comments, elements): cartesian
    from its first line, comments its "!" and title lines, elements
    {symbol: (shells, ecp)} in file order (symbols as "He"); shells
    [(l, [(exp, coef)])] with sp shells split (keep_sp: one shell of l -1,
    [(exp, s coef, p coef)]), ecp (L, ncore, blocks) or None, blocks the local
    potential and then l = 0 .. L-1, each [(power, exponent, coefficient)];
    numbers as the file's text (D exponents as E). Stops on anything else."""
    path = os.path.join(GBS, basis + ".gbs")
    lines = open(path).read().splitlines()
    head = lines[0].strip().lower()
    if head not in ("cartesian", "spherical"):
        sys.exit("%s: first line %r is neither cartesian nor spherical" % (path, lines[0]))
    comments, elements = [], {}  # comments: "!" lines and free title lines

    def fail(i, why):
        sys.exit("%s line %d: %s: %r" % (path, i + 1, why, lines[i]))

    def element(word):
        return elements.setdefault(word[0].upper() + word[1:].lower(), ([], [None]))

    i = 1
    while i < len(lines):
        w = lines[i].split()
        if not w or w[0] == "****" or w[0].startswith("!"):
            if w and w[0].startswith("!"):
                comments.append(lines[i].rstrip())
            i += 1
        elif len(w) == 2 and w[1] == "0" and i + 1 < len(lines) and "-ECP" not in lines[i + 1].upper():
            shells = element(w[0])[0]
            if shells:
                fail(i, "second basis block of the element")
            i += 1
            while not lines[i].startswith("****"):
                h = lines[i].split()
                if len(h) != 3 or h[2] != "1.00" or h[0].lower() not in ("sp",) + tuple(LETTERS):
                    fail(i, "not a shell line")
                typ, n = h[0].upper(), int(h[1])
                prims = [lines[i + 1 + k].replace("D", "E").split() for k in range(n)]
                if n == 1 and typ != "SP" and len(prims[0]) == 1:
                    prims[0].append("1.0")  # an exponent alone (def2-TZVPP Rb f)
                if any(len(p) != (3 if typ == "SP" else 2) for p in prims):
                    fail(i, "a primitive line of the shell holds another count of numbers")
                if typ == "SP" and keep_sp:
                    shells.append((-1, [(p[0], p[1], p[2]) for p in prims]))
                elif typ == "SP":
                    shells.append((0, [(p[0], p[1]) for p in prims]))
                    shells.append((1, [(p[0], p[2]) for p in prims]))
                else:
                    shells.append((LETTERS.index(typ.lower()), [(p[0], p[1]) for p in prims]))
                i += n + 1
        elif len(w) == 2 and w[1] == "0":
            i += 1
        elif len(w) == 3 and w[0].upper().endswith("-ECP"):
            L, ncore = int(w[1]), int(w[2])
            ecp = element(w[0][:-4])[1]
            if ecp[0] is not None:
                fail(i, "second potential of the element")
            blocks, j = [], i + 1
            # Block names: the local one "f-ul" (or "f"), a channel "s-ul" (or "s-f").
            for k, name in enumerate([LETTERS[L]] + list(LETTERS[:L])):
                if lines[j].split() not in ([name + "-ul", "potential"],
                                            [name + ("" if k == 0 else "-" + LETTERS[L]), "potential"]):
                    fail(j, "not the %s-ul block" % name)
                n = int(lines[j + 1].split()[0])
                j += 2
                terms = [tuple(lines[j + t].split()) for t in range(n)]
                if any(len(t) != 3 for t in terms):
                    fail(j, "a term line without power, exponent and coefficient")
                blocks.append(terms)
                j += n
            ecp[0] = (L, ncore, blocks)
            i = j
        elif re.match(r"[-+.0-9]", w[0]):
            fail(i, "numbers outside a shell or potential")
        else:
            comments.append(lines[i].rstrip())  # a free title line
            i += 1
    return head == "cartesian", comments, {s: (sh, e[0]) for s, (sh, e) in elements.items()}


_GBS = {}


def gbs_element(basis, sym):
    """(shells, ecp) of an element of a .gbs file (read_gbs); no shells and
    no potential for an element the file lacks."""
    if basis not in _GBS:
        _GBS[basis] = read_gbs(basis)
    return _GBS[basis][2].get(sym[0].upper() + sym[1:].lower(), ([], None))


def rsc_hg():
    """Hg of the Stuttgart RSC 1997 set: (L, ncore, blocks), local first."""
    text = open(RSC).read().splitlines()
    i = next(k for k, l in enumerate(text) if l.startswith('ecp "Hg_Stuttgart'))
    ncore, byl, key = None, {}, None
    for line in text[i + 1:]:
        w = line.split()
        if not w or w[0] == "end":
            break
        if w[0].lower() == "hg":
            if w[1].lower() == "nelec":
                ncore = int(w[2])
            else:
                key = w[1].lower()
                byl[key] = []
            continue
        byl[key].append((w[0], w[1], w[2]))
    lmax = max(LETTERS.index(k) for k in byl if k != "ul")
    return lmax + 1, ncore, [byl["ul"]] + [byl[LETTERS[l]] for l in range(lmax + 1)]


def rounded(shells):
    """Numbers as the 10-column fields hold them."""
    return [(l, [tuple(field(float(x)).strip() for x in prim) for prim in p]) for l, p in shells]


def bas_text(title, elements, cartesian):
    """A library file: the element blocks, then the potentials."""
    out = [title]
    ecps = []
    for sym, (shells, ecp) in elements.items():
        out.append("for       " + sym.lower())
        for l, prims in rounded(shells):
            word = "l" if l < 0 else LETTERS[l]  # l: an sp shell, s and p coefficients
            if cartesian and l >= 2:
                word += str((l + 1) * (l + 2) // 2)
            for k, prim in enumerate(prims):
                out.append((word if k == 0 else "").ljust(10) + "".join(x.rjust(10) for x in prim))
        if ecp:
            ecps.append((sym, ecp))
    if ecps:
        out.append("effective core potential")
        for sym, (L, ncore, blocks) in ecps:
            out.append("%s ecp %d %d" % (sym.lower(), ncore, L))
            for b in blocks:
                out.append("%d" % len(b))
                out += ["%s %s %s" % (c, n, z) for n, z, c in b]
    return "\n".join(out) + "\n"


def nwchem_run(atoms, elements, cartesian, charge, mult, gradient=False):
    """NWChem's SCF on the same numbers: the energy, or (energy, gradient)
    through the python task (all digits)."""
    out = nwchem_output(atoms, elements, cartesian, charge, mult, gradient)
    if gradient:
        e = re.findall(r"^FIXE (\S+)$", out, re.M)
        g = re.findall(r"^FIXG (.+)$", out, re.M)
        if not e or not g:
            sys.exit("nwchem gave no gradient:\n" + out[-3000:])
        return float(e[-1]), [float(x) for x in g[-1].split()]
    m = re.findall(r"Total SCF energy =\s+(-?\d+\.\d+)", out)
    if not m:
        sys.exit("nwchem gave no energy:\n" + out[-3000:])
    return float(m[-1])


def nwchem_output(atoms, elements, cartesian, charge, mult, gradient=False):
    """The output of NWChem's SCF (one thread) on the numbers of elements,
    with the gradient when asked."""
    import subprocess
    import tempfile
    lines = ["start job", "memory 1000 mb", "charge %d" % charge,
             "geometry units bohr nocenter noautosym noautoz"]
    lines += ["  %s %.10f %.10f %.10f" % a for a in atoms] + ["end"]
    lines.append("basis %s" % ("cartesian" if cartesian else "spherical"))
    for sym, (shells, ecp) in elements.items():
        for l, prims in rounded(shells):
            lines.append("  %s %s" % (sym, LETTERS[l].upper()))
            lines += ["    %s %s" % p for p in prims]
    lines.append("end")
    if any(e for _, e in elements.values()):
        lines.append("ecp")
        for sym, (shells, ecp) in elements.items():
            if not ecp:
                continue
            L, ncore, blocks = ecp
            lines.append("  %s nelec %d" % (sym, ncore))
            for name, b in zip(["ul"] + [LETTERS[l].upper() for l in range(L)], blocks):
                lines.append("  %s %s" % (sym, name))
                lines += ["    %s %s %s" % t for t in b]
        lines.append("end")
    scf = ["scf", "  thresh 1e-10", "  tol2e 1e-14", "  maxiter 200"]
    if mult > 1:
        scf += ["  uhf", "  %s" % {2: "doublet", 3: "triplet"}[mult]]
    lines += scf + ["end"]
    if gradient:
        lines += ["python", "  e, g = task_gradient('scf')", "  print('FIXE %.17e' % e)",
                  "  print('FIXG ' + ' '.join('%.17e' % x for x in g))", "end", "task python"]
    else:
        lines.append("task scf")
    with tempfile.TemporaryDirectory() as tmp:
        open(os.path.join(tmp, "job.nw"), "w").write("\n".join(lines) + "\n")
        return subprocess.run(["nwchem", "job.nw"], cwd=tmp, capture_output=True, text=True,
                              env=dict(os.environ, OMP_NUM_THREADS="1")).stdout


def psi4_basis(elements, cartesian):
    out = ["assign jobbas", "[ jobbas ]", "cartesian" if cartesian else "spherical", "****"]
    for sym, (shells, ecp) in elements.items():
        out.append("%s 0" % sym)
        for l, prims in rounded(shells):
            out.append("%s %d 1.00" % (LETTERS[l].upper(), len(prims)))
            out += ["  %s %s" % p for p in prims]
        out.append("****")
    for sym, (shells, ecp) in elements.items():
        if not ecp:
            continue
        L, ncore, blocks = ecp
        out.append("%s 0" % sym.upper())
        out.append("%s-ECP %d %d" % (sym.upper(), L, ncore))
        names = [LETTERS[L] + "-ul"] + ["%s-ul" % LETTERS[l] for l in range(L)]
        for nm, b in zip(names, blocks):
            out.append("%s potential" % nm)
            out.append("  %d" % len(b))
            out += ["%s %s %s" % t for t in b]
    return "basis {\n" + "\n".join(out) + "\n}\n"


def write_checks(f, checks, e, enw, name=""):
    if checks[0][2] > 1e-8 and len(checks) == 2:
        f.write("# The peers differ by %.1e Eh here: tolerance twice that.\n" % abs(e - enw))
    f.write(NOTES.get(name, ""))
    if len(checks) == 1 and name in PSI4_OFF:
        f.write("# psi4 1.3.2 gives %.10f here: %s; NWChem's\n# value is used.\n" % (e, PSI4_OFF[name]))
    for k, (v, src, tol) in enumerate(checks):
        f.write('number label="total energy%s" file=out find="Total Energy =" field=1 value=%.10f '
                'tol=%.1e from="%s"\n' % ("" if k == 0 else " (second peer)", v, tol, src))


# Cases where psi4 1.3.2's pseudopotential matrix is off: why, for the note.
PSI4_OFF = {
    "ecp_hgh2_svp": "its pseudopotential matrix of Hg differs from a\n"
                    "# quadrature of the integrals (ecp/tests/data/ecp_quad.txt, sd_hg_z)",
    "ecp_xef2_svp": "its F 1s diagonal element over the Xe potential is\n"
                    "# 2.4869e-7 where a quadrature (tools/make_ecp_quadref.py's integrator)\n"
                    "# and the program give 2.6289e-7, and Tr[(U - U_psi4) D] over psi4's\n"
                    "# density is 6.1e-8 Eh",
}

# Notes on a case's geometry, written before its checks.
NOTES = {
    "ecp_sni4_svp": "# Td SnI4 with Sn-I 5.08 bohr (2.69 A, about the measured bond length; the\n"
                    "# geometry of the pseudopotential benchmark, tools/make_ecp_fixtures.py).\n",
    "ecp_xef2_svp": "# Linear XeF2 with Xe-F 3.736 bohr (1.977 A, the measured gas-phase bond length).\n",
}

# Cases made where NWChem was not installed: psi4 1.3.2 alone.
PSI4_ONLY = ("ecp_xe_svp_atom",)

# Bohr geometries.
A_HI = 3.0406   # HI
A_AGH = 3.0236  # AgH
A_SNI = 5.08 / 3 ** 0.5  # SnI4 (Td, Sn-I 5.08)
A_XEF = 3.7360  # XeF2 (linear)
CASES = {
    # name: (library basis, bas file name, atoms, charge, multiplicity, Cartesian)
    "ecp_hi_svp": ("def2-svp", "def2-svp", [("I", 0.0, 0.0, 0.0), ("H", 0.0, 0.0, A_HI)], 0, 1, False),
    "ecp_agh_svp": ("def2-svp", "def2-svp", [("Ag", 0.0, 0.0, 0.0), ("H", 0.0, 0.0, A_AGH)], 0, 1, False),
    "ecp_xe_svp": ("def2-svp", "def2-svp", [("Xe", 0.0, 0.0, 0.0)], 0, 1, False),
    "ecp_i2_svp": ("def2-svp", "def2-svp", [("I", 0.3, -0.2, 0.1), ("I", 2.1, 2.9, 3.4)], 0, 1, False),
    "ecp_nacl_lanl2dz": ("lanl2dz", "lanl2dz", [("Na", 0.0, 0.0, 0.0), ("Cl", 0.0, 0.0, 4.4613)], 0, 1, True),
    "ecp_hgh2_svp": ("def2-svp", "def2-svp", [("Hg", 0.0, 0.0, 0.0), ("H", 0.0, 0.0, 3.08), ("H", 0.0, 0.0, -3.08)], 0, 1, False),
    "ecp_ag_uhf": ("def2-svp", "def2-svp", [("Ag", 0.0, 0.0, 0.0)], 0, 2, False),
    "ecp_xe_svp_atom": ("def2-svp", "def2-svp", [("Xe", 0.0, 0.0, 0.0)], 0, 1, False),
    "ecp_sni4_svp": ("def2-svp", "def2-svp", [("Sn", 0.0, 0.0, 0.0)] + [
        ("I", x * A_SNI, y * A_SNI, z * A_SNI)
        for x, y, z in ((1, 1, 1), (-1, -1, 1), (-1, 1, -1), (1, -1, -1))], 0, 1, False),
    "ecp_xef2_svp": ("def2-svp", "def2-svp",
                     [("Xe", 0.0, 0.0, 0.0), ("F", 0.0, 0.0, A_XEF), ("F", 0.0, 0.0, -A_XEF)], 0, 1, False),
}
# Measured but not in the suite (see ecp/README.md): HgH2 with the RSC 1997
# potential of Hg and HI+; HI in def2-QZVPP (the SCF takes three minutes;
# its matrix is in ecp/tests/data/ecp_psi4.txt).

NOSYM = ("ecp_hi_svp",)
ATOMGUESS = ("ecp_agh_svp",)
# SnI4 and XeF2 from the default guess (the atomic densities: no minimal-
# basis guess beyond Kr) with symmetry, and the twin "_symm0" without: the
# same energy, the ground state in both.
SYMM0 = ("ecp_sni4_svp", "ecp_xef2_svp")
# No default guess above Xe: HgH2 starts from the atomic densities. Ag
# keeps the atomic guess its case was made with (its default guess, which
# led to an excited doublet from the one-electron start, is the atomic
# densities now).
# The SCF threshold: 10; 8 for the larger jobs (the energy error is the
# square of the density error: below 1e-10 Eh there).
THRE = {"ecp_xe_svp_atom": 8}
# Print level 4 prints the pseudopotential matrix "hpsp".
PRIN = {"ecp_nacl_lanl2dz": 4}
GUESS = {"ecp_hgh2_svp": "gues=atom\n", "ecp_ag_uhf": "gues=atom\n", "ecp_xe_svp_atom": "gues=atom\n"}
# Closed-shell atoms whose first SCF pass, from the atomic density, is at
# the SCF energy: the atomic SCF is that atom's SCF in the same basis and
# potential (stopped at density changes of 1e-5: tolerance 1e-7).
FIRST_PASS = ("ecp_xe_svp_atom",)

# Elements each library file holds. def2-svp-rsc: the def2-SVP basis of H
# and Hg with the Stuttgart RSC 1997 potential of Hg (g projector).
LIBRARY = {
    "def2-svp": ["H", "F", "Ag", "I", "Xe", "Hg", "Sn"],
    "def2-svp-rsc": ["H", "Hg"],
    "def2-tzvpp": ["H", "I", "Sn"],
    "lanl2dz": ["H", "F", "Na", "Cl", "Sn", "I", "Xe"],
}

# The gradient cases (--grad), in general position away from the minima:
# name -> (library file, bohr atoms, charge, multiplicity, Cartesian
# functions). Measured and left out, the peers disagreeing: I2 (I 0.3 -0.2
# 0.1, I 2.1 2.9 3.4: 2.8e-7 Eh/bohr) and Xe2 (Xe at 0, Xe 1.5 2.5 4.0:
# 3.7e-4).
HI_GEN = [("I", 0.31, -0.22, 0.17), ("H", 1.41, 1.48, 2.13)]
GRAD_CASES = {
    "hi": ("def2-svp", HI_GEN, 0, 1, False),
    "hi_cation": ("def2-svp", HI_GEN, 1, 2, False),
    "agh": ("def2-svp", [("Ag", -0.4, 0.3, 0.2), ("H", 1.2, 1.6, 2.1)], 0, 1, False),
    "nacl": ("lanl2dz", [("Na", 0.1, -0.2, 0.0), ("Cl", 0.4, 0.5, 4.4)], 0, 1, True),
    "hgh2_rsc": ("def2-svp-rsc", [("Hg", 0.0, 0.0, 0.0), ("H", 0.2, 0.1, 3.08), ("H", -0.1, 0.3, -3.0)],
                 0, 1, False),
}


# The default guess of the SYMM0 cases: no minimal-basis guess, the atomic
# densities, one converged SCF.
DEFAULT_GUESS_LINES = ('line out " Huckel Guess not Possible for this System"\n'
                       'line out " Superposition of Atomic Densities Guess"\n'
                       'lacks out "NO CONVERGENCE"\n')


def library(basis):
    """The elements of a library file: {symbol: (shells, ecp)}."""
    if basis == "def2-svp-rsc":
        els = {s: gbs_element("def2-svp", s) for s in LIBRARY[basis]}
        els["Hg"] = (els["Hg"][0], rsc_hg())
        return els
    return {s: gbs_element(basis, s) for s in LIBRARY[basis]}


def psi4_block(out, title, n):
    """The last "-<title> Gradient:" block of psi4's output: n rows."""
    m = list(re.finditer(r"^\s*-%s Gradient:\n.*\n.*\n((?:\s+\d+(?:\s+\S+){3}\n){%d})" % (title, n),
                         out, re.M))
    if not m:
        sys.exit("no '-%s Gradient:' block" % title)
    return [[float(x) for x in r.split()[1:4]] for r in m[-1].group(1).strip().split("\n")]


def case_elements(lib, atoms):
    """The elements of a case's atoms from a library: {symbol: (shells, ecp)}."""
    elements = {}
    for a in atoms:
        elements.setdefault(a[0], lib[a[0]])
    return elements


def psi4_scf_body(elements, cart, ref, settings, run):
    """psi4's basis block, the SCF settings (reference, scf_type pk and the
    (keyword, value) pairs) and the Python lines of run."""
    return (psi4_basis(elements, cart) + "\nset reference %s\nset scf_type pk\n" % ref
            + "".join("set %s %s\n" % kv for kv in settings) + run)


def grad_case(name):
    basis, atoms, charge, mult, cart = GRAD_CASES[name]
    elements = case_elements(library(basis), atoms)
    ref = "uhf" if mult > 1 else "rhf"
    body = psi4_scf_body(elements, cart, ref,
                         [("e_convergence", "1e-11"), ("d_convergence", "1e-10"),
                          ("ints_tolerance", "0.0"), ("print", "2"), ("guess", "sad")], """\
g = gradient('scf')
with open("e.txt", "w") as f:
    f.write("%.12f\\n" % psi4.variable('CURRENT ENERGY'))
""")
    out, etxt = run_psi4(psi4_input(atoms, [], body, mult=mult, charge=charge),
                         files=("output.dat", "e.txt"))
    enw, gnw = nwchem_run(atoms, elements, cart, charge, mult, gradient=True)
    n = len(atoms)
    lines = ["case %s %s %s" % (name, basis, ref), "natoms %d" % n]
    lines += ["%s %.10f %.10f %.10f" % a for a in atoms]
    lines += ["charge %d" % charge, "mult %d" % mult, "cartesian %d" % int(cart),
              "etot_nwchem %.12f" % enw, "etot_psi4 %s" % etxt.strip(), "nwchem"]
    lines += ["%.15e %.15e %.15e" % tuple(gnw[3 * i:3 * i + 3]) for i in range(n)]
    for word, title in (("psi4", "Total"), ("psi4_ecp", "ECP")):
        lines.append(word)
        lines += ["%.12f %.12f %.12f" % tuple(r) for r in psi4_block(out, title, n)]
    lines.append("end")
    print(name, "nwchem", enw, "psi4", etxt.strip(), file=sys.stderr)
    return lines


def grad_main(args):
    out = args[0] if args else os.path.join(ROOT, "derivatives", "tests", "data", "grad_ecp.txt")
    names = args[1:] or list(GRAD_CASES)
    lines = ["# generated by tools/make_ecp_jobs.py --grad with NWChem 7.0.2 and psi4 1.3.2",
             "# SCF gradients on the numbers of tests/jobs/ecp_bases: NWChem's analytic one through",
             "# its python task_gradient (thresh 1e-10, tol2e 1e-14); psi4's (scf_type pk,",
             "# e/d_convergence 1e-11/1e-10, ints_tolerance 0, print 2) with its ECP block;",
             "# energy gradients, Eh/bohr"]
    for name in names:
        lines += grad_case(name)
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


def write_libraries(bases=LIBRARY):
    """The library files of tests/jobs/ecp_bases (those of bases); returns
    their elements."""
    os.makedirs(BASDIR, exist_ok=True)
    libs = {}
    for basis in bases:
        libs[basis] = library(basis)
        cart = basis == "lanl2dz"
        source = "psi4-data %s.gbs" % basis
        if basis == "def2-svp-rsc":
            source = ("psi4-data def2-svp.gbs with the Stuttgart RSC 1997 potential of Hg from "
                      "nwchem-data")
        with open(os.path.join(BASDIR, basis + ".bas"), "w") as f:
            f.write(bas_text("%s from %s (exponents and coefficients rounded to 10 columns; "
                             "potentials as given)" % (basis.upper(), source), libs[basis], cart))
    return libs


def main():
    if sys.argv[1:2] == ["--grad"]:
        return grad_main(sys.argv[2:])
    want = sys.argv[1:] or list(CASES)
    libs = write_libraries(sorted({CASES[name][0] for name in want}))
    for name in want:
        basis, bname, atoms, charge, mult, cart = CASES[name]
        elements = case_elements(libs[basis], atoms)
        ref = "uhf" if mult > 1 else "rhf"
        body = psi4_scf_body(elements, cart, ref, [("e_convergence", "1e-11"), ("d_convergence", "1e-9"),
                                                   ("guess", "sad")], """\
e = energy('scf')
with open("e.txt", "w") as f:
    f.write("%.12f\\n" % e)
""")
        inp = psi4_input(atoms, [], body, mult=mult, charge=charge)
        (etxt,) = run_psi4(inp, files=("e.txt",))
        e = float(etxt)
        psi4_src = "psi4 1.3.2 %s %s" % (ref.upper(), basis)
        if name in PSI4_ONLY:
            enw = None
            checks = [(e, psi4_src, 1e-8)]
        else:
            enw = nwchem_run(atoms, elements, cart, charge, mult)
            # Peers that disagree: the case keeps the NWChem value only, when
            # the case is listed as one where psi4's pseudopotential matrix is
            # known to be off (checked against quadrature); otherwise the
            # script stops. Two peers that differ by more than 1e-8 widen the
            # tolerance to twice their difference; where psi4's matrix is
            # known to be off (Hg) only NWChem's value is kept.
            tol = 1e-8 if name in PSI4_OFF else max(1e-8, 2 * abs(e - enw))
            checks = [(enw, "NWChem 7.0.2 %s %s" % (ref.upper(), basis), tol)]
            if name not in PSI4_OFF:
                checks.insert(0, (e, psi4_src, tol))
        print(name, "psi4", e, "nwchem", enw, file=sys.stderr)
        folder = os.path.join(JOBS, name)
        os.makedirs(folder, exist_ok=True)
        geom = "\n".join("%s %.10f %.10f %.10f" % a for a in atoms)
        with open(os.path.join(folder, name + ".inp"), "w") as f:
            opts = (" char=%d" % charge if charge else "") + (" mult=%d" % mult if mult > 1 else "")
            prin = " prin=%d" % PRIN[name] if name in PRIN else ""
            f.write("titl %s\ngeom=xal bohr noor%s\n%s\nbasis=%s\n%sscf thre=%d%s\nstop\n"
                    % (name, opts, geom, bname, GUESS.get(name, ""), THRE.get(name, 10), prin))
        with open(os.path.join(folder, "expect.txt"), "w") as f:
            f.write("# %s: SCF with the pseudopotentials of %s (library file tests/jobs/ecp_bases),\n"
                    "# the total energy against %s on the same numbers "
                    "(tools/make_ecp_jobs.py).\n"
                    % (name, basis, "psi4 1.3.2" if name in PSI4_ONLY else "psi4 1.3.2 and NWChem 7.0.2"))
            if name in SYMM0:
                f.write("# From the default guess, with the symmetry of the molecule.\n")
            f.write("labels scf long\ntimeout 600\nenv XAL_BASDIR=$SRC/tests/jobs/ecp_bases/\nexit 0\n")
            f.write('line stdout " JOB FINISHED"\n')
            write_checks(f, checks, e, enw, name)
            if name in PRIN:
                f.write('line out " hpsp"\n')
            if name in NOSYM:
                f.write('lacks out "Largest Abelian subgroup of the molecular point group is C1"\n')
            if name in SYMM0:
                f.write('lacks out "Largest Abelian subgroup of the molecular point group is C1"\n')
                f.write(DEFAULT_GUESS_LINES)
            if name in FIRST_PASS:
                for v, src, tol in checks:
                    f.write('number label="first pass, from the atomic density" file=out '
                            'regex="^ +1 +(-[0-9]+\\.[0-9]+) " value=%.10f tol=1.0e-07 from="%s"\n'
                            % (v, src))
        print(name, e, enw)
        if name in SYMM0:
            other = name + "_symm0"
            folder = os.path.join(JOBS, other)
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, other + ".inp"), "w") as f:
                f.write("titl %s\ngeom=xal bohr noor%s symm=0\n%s\nbasis=%s\nscf thre=%d\nstop\n"
                        % (other, opts, geom, bname, THRE.get(name, 10)))
            with open(os.path.join(folder, "expect.txt"), "w") as f:
                f.write("# %s as %s, without symmetry: the same energy.\n" % (other, name))
                f.write("labels scf long\ntimeout 600\nenv XAL_BASDIR=$SRC/tests/jobs/ecp_bases/\nexit 0\n")
                f.write('line stdout " JOB FINISHED"\n')
                write_checks(f, checks, e, enw, name)
                f.write('contains out "Largest Abelian subgroup of the molecular point group is C1"\n')
                f.write(DEFAULT_GUESS_LINES)
        # The same job without symmetry, and HI from the atomic guess. With
        # symmetry the default guess of SnI4 and XeF2 leads to another state:
        # the symmetric job starts from the orbitals of the one without.
        for suffix, gopt, guess in (("_nosym", " symm=0", ""), ("_atom", "", "gues=atom\n")):
            if (suffix == "_nosym") != (name in NOSYM) or (suffix == "_atom") != (name in ATOMGUESS):
                continue
            other = name + suffix
            folder = os.path.join(JOBS, other)
            os.makedirs(folder, exist_ok=True)
            thre = THRE.get(name, 10)
            with open(os.path.join(folder, other + ".inp"), "w") as f:
                f.write("titl %s\ngeom=xal bohr noor%s%s\n%s\nbasis=%s\n%sscf thre=%d\n"
                        % (other, opts, gopt, geom, bname, guess, thre))
                if suffix == "_nosym":
                    f.write("geom=xal bohr noor%s\n%s\nbasis=%s\ngues=read\nscf thre=%d\n"
                            % (opts, geom, bname, thre))
                f.write("stop\n")
            with open(os.path.join(folder, "expect.txt"), "w") as f:
                f.write("# %s as %s, %s: the same energy.\n" % (other, name, "without symmetry, "
                        "then with symmetry from those orbitals (both energies)"
                        if suffix == "_nosym" else "from the atomic-density guess"))
                f.write("labels scf long\ntimeout 600\nenv XAL_BASDIR=$SRC/tests/jobs/ecp_bases/\nexit 0\n")
                f.write('line stdout " JOB FINISHED"\n')
                write_checks(f, checks, e, enw)
                if suffix == "_nosym":
                    for v, src, tol in checks:
                        f.write('number label="total energy with symmetry" file=out find="Total Energy =" '
                                'field=1 occurrence=last value=%.10f tol=%.1e from="%s"\n' % (v, tol, src))


if __name__ == "__main__":
    main()
