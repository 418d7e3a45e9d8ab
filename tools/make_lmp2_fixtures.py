#!/usr/bin/python3
"""psi4 references of the local MP2 job tests in the canonical limit.

Usage: make_lmp2_fixtures.py [CASE ...]     (default: every case)

Every pair strong (epsi tiny) and every domain the whole basis (full,
truncation thresholds tiny): the local MP2 equations are then those of
canonical MP2, so the lmp2 correlation energy must equal psi4 1.3.2's
conventional MP2 (the settings of make_mp2_fixtures.py) within the bound
that the stopping rule of the iterations leaves (2e-6 Eh). Writes
tests/jobs/<case>/ with the deck and expect.txt.
"""
import os
import sys
import textwrap

from make_mp2_fixtures import FORMALDEHYDE, JOBS, psi4_mp2
from psi4job import MOLECULES

LIMIT = "full epsi=(12,11) thre=(8,12,12)"

# Water turned off its axes and moved (bohr).
WATER_TURNED = [("O", 0.1338720030, -0.3172127564, 0.0774905841),
                ("H", 0.1657688509, 1.1765143824, 1.0970587604),
                ("H", 1.8632551251, -0.8388123317, -0.0169834335)]

# name -> (title, atoms (bohr), basis, frozen core (True: the -3 Eh rule, or
# the number of lowest orbitals), symmetry, lmp2 options[, scf options])
CASES = {
    "lmp2_water_canonical": ("water LMP2/6-31G*, frozen core, C2v, amplitude files, union kernels",
                             MOLECULES["water"][1], "6-31g*", True, True, ""),
    "lmp2_water_canonical_nofr": ("water LMP2/6-31G*, all electrons, no symmetry, redundant functions kept, "
                                  "in core, pair kernels", MOLECULES["water"][1], "6-31g*", False, False,
                                  " nofr nrem coro tcou"),
    "lmp2_ch2o_canonical": ("formaldehyde LMP2/6-31G**, frozen core, C2v, in core",
                            FORMALDEHYDE, "6-31g**", True, True, " coro"),
    "lmp2_water_core_bound": ("water LMP2/6-31G*, the SCF and the lmp2 card freezing the two orbitals below "
                              "-1 Eh, in a frame of its own", WATER_TURNED, "6-31g*", 2, True, " core=-1",
                              " core=-1"),
}


def write_case(name):
    title, atoms, basis, fc, sym, opts = CASES[name][:6]
    scf_opts = CASES[name][6] if len(CASES[name]) > 6 else ""
    p = psi4_mp2(atoms, basis, True, fc) if fc is not True and fc else psi4_mp2(atoms, basis, fc)
    geom = "\n".join("%-2s %15.10f %15.10f %15.10f" % a for a in atoms)
    deck = "%%mem=8\ntitl %s\ngeom=xal bohr noor%s\n%s\nbasis=%s\nscf thre=10 loca=boys%s\nlmp2 %s%s\nstop\n" % (
        title, "" if sym else " symm=0", geom, basis, scf_opts, LIMIT, opts)
    folder = os.path.join(JOBS, name)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name + ".inp"), "w") as f:
        f.write(deck)
    about = ("%s in the canonical limit (all pairs strong, full domains): the correlation and total MP2 "
             "energies against psi4 1.3.2 conventional MP2 (tools/make_lmp2_fixtures.py) within the 2e-6 Eh "
             "the stopping rule of the iterations leaves; no scratch file of the local MP2 stays." % title)
    lines = ["# " + l for l in textwrap.wrap(about, 76)]
    lines += ["labels mp2 quick", "timeout 120", "exit 0", 'line stdout " JOB FINISHED"',
              'contains out "Convergence after "']
    ps = "psi4 1.3.2 OCC conventional MP2"
    ecorr, etot = float(p["MP2 CORRELATION ENERGY"]), float(p["MP2 TOTAL ENERGY"])
    for fil in ("out", "log"):
        lines.append('number label="LMP2 correlation energy (%s)" file=%s find="MP2 correlation Energy   =" '
                     'field=1 value=%.10f tol=2e-06 occurrence=last from="%s"' % (fil, fil, ecorr, ps))
        lines.append('number label="total LMP2 energy (%s)" file=%s find="Total MP2 Energy         =" '
                     'field=1 value=%.10f tol=2e-06 occurrence=last from="%s"' % (fil, fil, etot, ps))
    lines.append('only-files scratch: "$KEY.11" "$KEY.14" "$KEY.lock"')
    with open(os.path.join(folder, "expect.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    print(name, ecorr, etot)


def main():
    for name in sys.argv[1:] or list(CASES):
        write_case(name)


if __name__ == "__main__":
    main()
