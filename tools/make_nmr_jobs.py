#!/usr/bin/python3
"""Job cases of the "nmr" card against NWChem 7.0.2 GIAO shieldings.

Usage: make_nmr_jobs.py [CASE ...]     (default: every case)

Each case runs NWChem 7.0.2 (/usr/bin/nwchem, one process, in a temporary
folder) on the molecule of the deck: `scf thresh 1e-10` (or a `dft` block
with `grid xfine`), `set cphf:thresh 1.0d-9`, `property; shielding; end`,
geometry in bohr with `noautoz nocenter noautosym`, `basis spherical` where
XALv33's basis is spherical. It keeps the SCF energy, and per atom the
isotropic shielding, the anisotropy and the principal values (ascending;
NWChem prints four decimals) and writes tests/jobs/nmr_<case>/ with the
deck and expect.txt: the log line of each atom and the principal-value
lines of the output, within the case's tolerances. The HOF and H2O2 cases
stand in a general orientation (`turned`), where no tensor element is zero
by symmetry.
"""
import math
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, ".."))
JOBS = os.path.join(ROOT, "tests", "jobs")

WATER = [("O", 0.0, 0.0, 0.2225929), ("H", 0.0, 1.4275937, -0.8903717),
         ("H", 0.0, -1.4275937, -0.8903717)]
METHANE = [("C", 0.0, 0.0, 0.0), ("H", 1.1860, 1.1860, 1.1860), ("H", -1.1860, -1.1860, 1.1860),
           ("H", -1.1860, 1.1860, -1.1860), ("H", 1.1860, -1.1860, -1.1860)]
HOF = [("O", 0.0, 0.0, 0.0), ("F", 2.64, 0.0, 0.0), ("H", -0.38, 1.79, 0.0)]
H2O2 = [("O", 0.0, 1.37, -0.12), ("O", 0.0, -1.37, -0.12), ("H", 1.57, 1.63, 0.95),
        ("H", -1.57, -1.63, 0.95)]


def turned(atoms, axis=(1.0, 2.0, 3.0), angle=0.7):
    """The atoms turned about axis (through the origin) by angle (radians),
    rounded to the deck's 10 decimals: a general orientation, no tensor
    element zero by symmetry."""
    n = math.sqrt(sum(a * a for a in axis))
    u = [a / n for a in axis]
    c, s = math.cos(angle), math.sin(angle)
    out = []
    for sym, *r in atoms:
        ur = sum(u[i] * r[i] for i in range(3))
        ux = (u[1] * r[2] - u[2] * r[1], u[2] * r[0] - u[0] * r[2], u[0] * r[1] - u[1] * r[0])
        out.append((sym,) + tuple(round(c * r[i] + s * ux[i] + (1 - c) * ur * u[i], 10)
                                  for i in range(3)))
    return out


# name: atoms, XALv33 basis, NWChem basis, spherical, method (None: RHF),
# XALv33 card, symmetry, tolerances (heavy atom, hydrogen; ppm), energy
# tolerance, what the case shows. NWChem's PBE energy lies 3.4e-6 Eh below
# XALv33's on the same grids (B3LYP agrees to 1e-7); the principal values
# of a functional are held to twice the tolerance of the isotropic value
# (B3LYP's O differs by 5.8e-3 ppm in one of them). HI in def2-SVP is no
# case: NWChem 7.0.2 leaves the pseudopotential's GIAO term out of h1 (its
# shieldings equal XALv33's without that term to 5e-5 ppm; with it I moves
# by 5.2 ppm and H by 0.65 ppm).
CASES = {
    "water_hf_631gs": (WATER, "6-31g*", "6-31g*", False, None, "nmr thre=8 thr2=(12,10)", False,
                       (3e-4, 3e-4), 1e-8, "RHF/6-31G* water (Cartesian d)"),
    "water_hf_default": (WATER, "6-31g*", "6-31g*", False, None, "nmr", False, (5e-3, 5e-3), 1e-8,
                         "RHF/6-31G* water, the card's defaults"),
    "water_hf_ccpvdz": (WATER, "cc-pvdz", "cc-pvdz", True, None, "nmr thre=8 thr2=(12,10)", False,
                        (3e-4, 3e-4), 1e-8, "RHF/cc-pVDZ water (spherical)"),
    "methane_hf_631gs": (METHANE, "6-31g*", "6-31g*", False, None, "nmr thre=8 thr2=(12,10)", True,
                         (3e-4, 3e-4), 1e-8, "RHF/6-31G* methane with its Td symmetry in use"),
    "water_pbe_631gs": (WATER, "6-31g*", "6-31g*", False, ("pbe", "pbe96"),
                        "nmr thre=8 thr2=(12,10)", False, (5e-3, 2e-3), 5e-6,
                        "PBE/6-31G* water (pure functional: uncoupled)"),
    "water_b3lyp_631gs": (WATER, "6-31g*", "6-31g*", False, ("b3lyp", "b3lyp"),
                          "nmr thre=8 thr2=(12,10)", False, (5e-3, 2e-3), 1e-6,
                          "B3LYP/6-31G* water (hybrid: coupled)"),
    "hof_hf_631gs": (turned(HOF), "6-31g*", "6-31g*", False, None, "nmr thre=9 thr2=(12,10)",
                     False, (3e-4, 3e-4), 1e-8,
                     "RHF/6-31G* hypofluorous acid turned into a general orientation"),
    "h2o2_hf_631gs": (turned(H2O2), "6-31g*", "6-31g*", False, None, "nmr thre=9 thr2=(12,10)",
                      False, (3e-4, 3e-4), 1e-8,
                      "RHF/6-31G* hydrogen peroxide turned into a general orientation"),
}


def nwchem_deck(atoms, basis, spherical, method):
    lines = ["start job", "memory 800 mb",
             "geometry units bohr nocenter noautosym noautoz"]
    lines += ["  %s %.10f %.10f %.10f" % a for a in atoms] + ["end"]
    lines += ["basis %s" % ("spherical" if spherical else "cartesian"),
              "  * library %s" % basis, "end"]
    if any(a[0] == "I" for a in atoms):
        lines += ["ecp", "  I library def2-ecp", "end"]
    if method is None:
        lines += ["scf", "  thresh 1e-10", "end"]
    else:
        lines += ["dft", "  xc %s" % method[1], "  grid xfine", "  convergence energy 1e-10",
                  "end"]
    lines += ["set cphf:thresh 1.0d-9", "property", "  shielding", "end",
              "task %s property" % ("scf" if method is None else "dft")]
    return "\n".join(lines) + "\n"


def run_nwchem(deck):
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, "job.nw"), "w") as f:
            f.write(deck)
        out = subprocess.run(["nwchem", "job.nw"], cwd=tmp, capture_output=True, text=True,
                             env=dict(os.environ, OMP_NUM_THREADS="1")).stdout
    energy = re.findall(r"Total (?:SCF|DFT) energy =\s+(\S+)", out)
    lines = out.splitlines()
    atoms = []
    for i, l in enumerate(lines):
        if re.match(r"\s+Atom:\s+\d+\s+\w+", l):
            iso = aniso = None
            for j in range(i, min(i + 40, len(lines))):
                m = re.match(r"\s+isotropic =\s+(\S+)", lines[j])
                if m:
                    iso = float(m.group(1))
                m = re.match(r"\s+anisotropy =\s+(\S+)", lines[j])
                if m:
                    aniso = float(m.group(1))
                if "Principal Components" in lines[j]:
                    pv = sorted(float(x) for x in lines[j + 2].split())
                    break
            atoms.append((iso, aniso, pv))
    if not energy or not atoms:
        sys.exit("nwchem gave no shieldings:\n%s" % out[-3000:])
    return float(energy[-1]), atoms


def xal_deck(name, atoms, basis, method, card, symmetry):
    lines = ["titl %s" % name, "geom=xal bohr" + ("" if symmetry else " noor nocm symm=0")]
    lines += ["%s %.10f %.10f %.10f" % a for a in atoms]
    lines += ["basis=%s" % basis, "inte thre=12"]
    lines += ["scf thre=10" + ("" if method is None else " dft=%s fact=14" % method[0])]
    lines += [card, "stop"]
    return "\n".join(lines) + "\n"


def write_case(name):
    atoms, basis, nwbasis, spherical, method, card, symmetry, tol, etol, what = CASES[name]
    energy, ref = run_nwchem(nwchem_deck(atoms, nwbasis, spherical, method))
    folder = os.path.join(JOBS, "nmr_" + name)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "nmr_%s.inp" % name), "w") as f:
        f.write(xal_deck(name, atoms, basis, method, card, symmetry))
    src = "NWChem 7.0.2 (tools/make_nmr_jobs.py)"
    out = ["# %s: GIAO shieldings against NWChem 7.0.2, written by" % what,
           "# tools/make_nmr_jobs.py (NWChem prints four decimals).",
           "labels nmr quick", "timeout 120", "env -XAL_ROOT", "exit 0",
           'number label="SCF energy (Eh)" file=log find=" SCF Energy:" field=1 '
           'value=%.10f tol=%g from="%s"' % (energy, etol, src)]
    for a, (iso, aniso, pv) in enumerate(ref, 1):
        sym = atoms[a - 1][0]
        # NWChem's anisotropy takes the principal value farthest from the
        # average, XALv33's the largest: where they differ (HOF's O) the
        # check is formed from NWChem's principal values.
        largest = pv[2] - 0.5 * (pv[0] + pv[1])
        if abs(largest - aniso) > 1e-3:
            aniso = largest
        t = tol[1] if sym == "H" else tol[0]
        find = "Atom=%4d Isotropic shielding=" % a
        out.append('number label="%s %d isotropic (ppm)" file=log find="%s" field=1 '
                   'value=%.4f tol=%g from="%s"' % (sym, a, find, iso, t, src))
        out.append('number label="%s %d anisotropy (ppm)" file=log find="%s" field=3 '
                   'value=%.4f tol=%g from="%s"' % (sym, a, find, aniso, t, src))
        tp = t if method is None else 2 * t
        for k, v in enumerate(pv):
            out.append('number label="%s %d principal value %d (ppm)" file=out '
                       'regex="^--  +(-?[0-9]+\\.[0-9]+)   {12}" occurrence=%d value=%.4f '
                       'tol=%g from="%s"' % (sym, a, k + 1, 3 * (a - 1) + k + 1, v, tp, src))
    with open(os.path.join(folder, "expect.txt"), "w") as f:
        f.write("\n".join(out) + "\n")


def main():
    names = sys.argv[1:] or list(CASES)
    for n in names:
        write_case(n)


if __name__ == "__main__":
    main()
