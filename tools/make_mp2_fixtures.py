#!/usr/bin/python3
"""psi4 and nwchem energies of the canonical MP2 job tests.

Usage: make_mp2_fixtures.py [CASE ...]     (default: every case)

For each case it runs psi4 1.3.2 (OCC canonical MP2: scf_type pk,
mp2_type conv, e_convergence 1e-11, d_convergence 1e-10, freeze_core
true/false, Cartesian 6-31G* / 6-31G**, no_com, no_reorient, c1) and
nwchem 7.0.2 (basis cartesian, geometry nocenter noautoz noautosym, scf
thresh 1e-10, mp2 tight, freeze atomic for frozen-core cases), each in a
temporary folder, and writes tests/jobs/<case>/ with the deck and an
expect.txt: E_corr, opposite-spin, same-spin, total MP2 and total SCS-MP2
against psi4 (psi4's "SCS-MP2 TOTAL ENERGY" is E_SCF + 1.2 OS + SS/3),
the singlet and triplet parts against nwchem ("Singlet pairs", "Triplet
pairs"), and with `scs s1 s2` the user-scaled total E_SCF + s1 OS + s2 SS
from psi4's parts. The frozen-core count of both peers is checked against
the -3.0 Eh orbital-energy rule of the deck (psi4's SCF orbital energies).
"""
import os
import re
import sys
import textwrap

from psi4job import MOLECULES, psi4_input, run_nwchem, run_psi4

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
JOBS = os.path.join(ROOT, "tests", "jobs")
BOHR = 1.8897259912491984  # bohr per angstrom, the program's factor

FORMALDEHYDE = [(s, x * BOHR, y * BOHR, z * BOHR) for s, x, y, z in
                [("C", 0.0, 0.0, -0.5297), ("O", 0.0, 0.0, 0.6773),
                 ("H", 0.0, 0.9355, -1.1167), ("H", 0.0, -0.9355, -1.1167)]]

# name -> (title, atoms (bohr), basis, frozen core, symmetry, mp2 card, extra deck lines before the
#          geometry, extra checks)
CASES = {
    "mp2_water_fc": ("water MP2/6-31G*, frozen core, C2v", MOLECULES["water"][1], "6-31g*", True, True,
                     "mp2", [], []),
    "mp2_water_nofr_scs": ("water MP2/6-31G*, all electrons, user-scaled, no symmetry", MOLECULES["water"][1],
                           "6-31g*", False, False, "mp2 nofr scs=1.1,0.4", [], ["user"]),
    "mp2_water_passes": ("water MP2/6-31G*, frozen core, memory for several passes, keep then rest, no symmetry",
                         MOLECULES["water"][1], "6-31g*", True, False, "mp2 keep prin=2\nmp2 rest",
                         ["mem=1005500"], ["passes", "rest"]),
    "mp2_ch2o_fc": ("formaldehyde MP2/6-31G**, frozen core, C2v", FORMALDEHYDE, "6-31g**", True, True,
                    "mp2", [], []),
    "mp2_methanol_fc": ("methanol MP2/6-31G*, frozen core, no symmetry", MOLECULES["methanol"][1], "6-31g*",
                        True, False, "mp2", [], []),
}


def psi4_mp2(atoms, basis, fc, nfrozen=None):
    body = """\
e, wfn = energy('scf', return_wfn=True)
eps = [wfn.epsilon_a().get(i) for i in range(wfn.nmo())]
e2, w2 = energy('mp2', return_wfn=True)
with open("e.txt", "w") as f:
    for k in ["SCF TOTAL ENERGY", "MP2 CORRELATION ENERGY", "MP2 OPPOSITE-SPIN CORRELATION ENERGY",
              "MP2 SAME-SPIN CORRELATION ENERGY", "MP2 TOTAL ENERGY", "SCS-MP2 TOTAL ENERGY"]:
        f.write("%s=%.12f\\n" % (k, variable(k)))
    f.write("FROZEN=%d\\n" % w2.frzcpi().sum())
    f.write("RULE=%d\\n" % sum(1 for x in eps if x <= -3.0))
"""
    settings = [("basis", basis), ("scf_type", "pk"), ("mp2_type", "conv"), ("e_convergence", "1e-11"),
                ("d_convergence", "1e-10"), ("freeze_core", "true" if fc else "false"), ("puream", "false")]
    if nfrozen is not None:  # that many of the lowest orbitals frozen instead of the core rule
        settings = [x for x in settings if x[0] != "freeze_core"] + [("num_frozen_docc", str(nfrozen))]
    (txt,) = run_psi4(psi4_input(atoms, settings, body), files=("e.txt",))
    return dict(l.split("=") for l in txt.splitlines())


def nwchem_mp2(atoms, basis, fc):
    geom = "\n".join(" %s %.10f %.10f %.10f" % a for a in atoms)
    deck = ("start mp2\ngeometry units bohr nocenter noautoz noautosym\n%s\nend\n"
            "basis cartesian\n * library %s\nend\nscf\n thresh 1e-10\nend\n"
            "mp2\n tight\n%send\ntask mp2\n" % (geom, basis, " freeze atomic\n" if fc else ""))
    out = run_nwchem(deck)
    sing = float(re.search(r"Singlet pairs\s+(\S+)", out).group(1))
    trip = float(re.search(r"Triplet pairs\s+(\S+)", out).group(1))
    frozen = re.search(r"Frozen core\s*=\s*(\d+)", out)
    return sing, trip, (int(frozen.group(1)) if frozen else None)


def write_case(name):
    title, atoms, basis, fc, sym, card, pre, extra = CASES[name]
    p = psi4_mp2(atoms, basis, fc)
    sing, trip, nw_frozen = nwchem_mp2(atoms, basis, fc)
    rule = int(p["RULE"]) if fc else 0
    assert int(p["FROZEN"]) == rule, (name, p["FROZEN"], rule)
    if fc and nw_frozen is not None:
        assert nw_frozen == rule, (name, nw_frozen, rule)
    geom = "\n".join("%-2s %15.10f %15.10f %15.10f" % a for a in atoms)
    deck = "%stitl %s\ngeom=xal bohr noor%s\n%s\nbasis=%s\nscf thre=10 loca=boys\n%s\nstop\n" % (
        "".join(l + "\n" for l in pre), title, "" if sym else " symm=0", geom, basis, card)
    folder = os.path.join(JOBS, name)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name + ".inp"), "w") as f:
        f.write(deck)
    about = ("%s: the MP2 energies against psi4 1.3.2 (OCC, mp2_type conv) and the singlet and triplet parts "
             "against nwchem 7.0.2 (tools/make_mp2_fixtures.py, the settings in its header). Frozen core "
             "orbitals: %d, the count of both peers." % (title, rule))
    lines = ["# " + l for l in textwrap.wrap(about, 76)]
    lines += ["labels mp2 quick", "timeout 120", "exit 0", 'line stdout " JOB FINISHED"']
    nrun = card.count("mp2")
    occ = "last" if nrun > 1 else "first"
    tol = 1e-8  # first runs: at most 5.2e-9, the rounding of the printed 8 decimals

    def num(label, find, value, src):
        return ('number label="%s" file=out find="%s" field=1 value=%.10f tol=%g occurrence=%s from="%s"'
                % (label, find, value, tol, occ, src))

    ps = "psi4 1.3.2 OCC conventional MP2"
    nw = "nwchem 7.0.2 mp2 tight"
    escf, ecorr = float(p["SCF TOTAL ENERGY"]), float(p["MP2 CORRELATION ENERGY"])
    os_, ss = float(p["MP2 OPPOSITE-SPIN CORRELATION ENERGY"]), float(p["MP2 SAME-SPIN CORRELATION ENERGY"])
    lines.append(num("MP2 correlation energy", "MP2 correlation energy   =", ecorr, ps))
    lines.append(num("total MP2 energy", "Total MP2 energy         =", float(p["MP2 TOTAL ENERGY"]), ps))
    lines.append(num("total SCS-MP2 energy", "Total SCS-MP2 energy     =", float(p["SCS-MP2 TOTAL ENERGY"]), ps))
    lines.append(num("opposite-spin part", "Antiparallel:", os_, ps))
    lines.append(num("same-spin part", "Parallel:", ss, ps))
    lines.append(num("singlet part", "Singlet part:", sing, nw))
    lines.append(num("triplet part", "Triplet part:", trip, nw))
    if "user" in extra:
        e = escf + 1.1 * os_ + 0.4 * ss
        lines.append(num("total user-scaled MP2 energy (1.1, 0.4)", "Total Scaled MP2 energy  =", e,
                         ps + ": E_SCF + 1.1 OS + 0.4 SS"))
        lines.append('line out " Scaled MP2 with p1:  1.10000 p2:  0.40000"')
        lines.append('line $JOB.control "$wavefunc  RMP2-scs"')
        lines.append('number label="$energy: the user-scaled total" file=$JOB.control find="$energy" field=1 '
                     'value=%.10f tol=%g from="%s: E_SCF + 1.1 OS + 0.4 SS"' % (e, tol, ps))
    else:
        lines.append('line $JOB.control "$wavefunc  RMP2"')
        lines.append('number label="$energy: the total MP2 energy" file=$JOB.control find="$energy" field=1 '
                     'value=%.10f tol=%g from="%s"' % (float(p["MP2 TOTAL ENERGY"]), tol, ps))
    if "passes" in extra:
        lines.append('contains out "  Because available memory limited to "')
        lines.append('exists scratch:$KEY.htr')
        lines.append('exists scratch:$KEY.htr.id')
    if "rest" in extra:
        lines.append('count out "        MP2 correlation energy   =" 2')
        lines.append('count out " Total number of records written=" 1')
    with open(os.path.join(folder, "expect.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    print(name, ecorr, sing, trip)


def main():
    for name in sys.argv[1:] or list(CASES):
        write_case(name)


if __name__ == "__main__":
    main()
