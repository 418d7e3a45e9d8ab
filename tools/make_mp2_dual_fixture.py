#!/usr/bin/python3
"""Reference of the dual-basis MP2 job test: water, occupied orbitals of an
SCF in Cartesian 6-31G*, virtual orbitals in Cartesian 6-31G**, frozen core
(the -3.0 Eh orbital-energy rule).

Usage: make_mp2_dual_fixture.py

No program computes this dual-basis MP2, so the reference is an
independent numpy script on psi4 1.3.2's integrals (run through its Python
API in a temporary folder): the SCF in 6-31G* (scf_type pk, e_convergence
1e-11, d_convergence 1e-10, no_com, no_reorient, c1); its occupied orbitals
carried into 6-31G** exactly (C = S_bb^-1 S_bs C_small, the small basis
lying in the span of the large one); the Fock matrix of their density in
6-31G** (h + J - K/2 of the total density D), projected with
U = I - D S / 2 and diagonalised (U^T F U c = e S c: the occupied count of
zero eigenvalues first, then the virtual orbitals); the single-excitation
term -2 sum F_ia^2 / (e_a - e_i) over the small-basis occupied orbitals
(their small-basis energies) and the new virtuals; MP2 over the same
orbitals. Writes tests/jobs/mp2_water_dual/.
"""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, "/usr/lib/x86_64-linux-gnu")
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import numpy as np  # noqa: E402

from psi4job import MOLECULES  # noqa: E402

CASE = "mp2_water_dual"
CORE = -3.0


def reference():
    import psi4
    atoms = MOLECULES["water"][1]
    geom = "\n".join("%s %.10f %.10f %.10f" % a for a in atoms)
    mol = psi4.geometry("0 1\n%s\nunits bohr\nno_com\nno_reorient\nsymmetry c1\n" % geom)
    psi4.set_options({"basis": "6-31G*", "puream": False, "scf_type": "pk", "e_convergence": 1e-11,
                      "d_convergence": 1e-10})
    escf, wfn = psi4.energy("scf", return_wfn=True)
    nocc = wfn.nalpha()
    small = wfn.basisset()
    Cs = np.asarray(wfn.Ca())[:, :nocc]
    eps_s = np.asarray(wfn.epsilon_a())[:nocc]
    psi4.set_options({"basis": "6-31G**"})
    big = psi4.core.BasisSet.build(mol, "ORBITAL", "6-31G**", puream=False)
    mints = psi4.core.MintsHelper(big)
    S = np.asarray(mints.ao_overlap())
    H = np.asarray(mints.ao_kinetic()) + np.asarray(mints.ao_potential())
    I = np.asarray(mints.ao_eri())
    Sbs = np.asarray(mints.ao_overlap(big, small))
    C = np.linalg.solve(S, Sbs @ Cs)
    D = 2.0 * C @ C.T
    F = H + np.einsum("pqrs,rs->pq", I, D) - 0.5 * np.einsum("prqs,rs->pq", I, D)
    U = np.eye(len(S)) - 0.5 * D @ S
    Fp = U.T @ F @ U
    # U^T F U c = e S c through the orthonormal basis of S's Cholesky factor
    L = np.linalg.cholesky(S)
    Li = np.linalg.inv(L)
    e, v = np.linalg.eigh(Li @ Fp @ Li.T)
    V = Li.T @ v
    assert np.all(np.abs(e[:nocc]) < 1e-8), e[:nocc]
    eps_v, Cv = e[nocc:], V[:, nocc:]
    fov = C.T @ F @ Cv
    esing = -2.0 * np.sum(fov ** 2 / (eps_v[None, :] - eps_s[:, None]))
    ncore = int(np.sum(eps_s <= CORE))
    Co, eo = C[:, ncore:], eps_s[ncore:]
    iajb = np.einsum("pqrs,pi,qa,rj,sb->iajb", I, Co, Cv, Co, Cv, optimize=True)
    den = eo[:, None, None, None] - eps_v[None, :, None, None] + eo[None, None, :, None] - eps_v[None, None, None, :]
    t = iajb / den
    os_ = np.sum(iajb * t)
    ss = np.sum(t * (iajb - iajb.transpose(0, 3, 2, 1)))
    ecorr = os_ + ss
    return dict(escf=escf, esing=float(esing), ecorr=float(ecorr), os=float(os_), ss=float(ss), ncore=ncore, nbf_small=small.nbf(),
                nbf_big=big.nbf(), version=psi4.__version__)


def child(path):
    """The psi4 part, run in its own process in the temporary folder (psi4
    writes timer.dat into the working folder at exit)."""
    import psi4
    psi4.core.set_output_file("output.dat", False)
    psi4.set_memory("500 mb")
    psi4.set_num_threads(1)
    with open(path, "w") as f:
        json.dump(reference(), f)


def main():
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "reference.json")
        env = dict(os.environ, OMP_NUM_THREADS="1")
        subprocess.run([sys.executable, os.path.abspath(__file__), "--child", path], cwd=tmp, env=env, check=True)
        with open(path) as f:
            r = json.load(f)
    atoms = MOLECULES["water"][1]
    folder = os.path.join(HERE, "..", "tests", "jobs", CASE)
    os.makedirs(folder, exist_ok=True)
    deck = ["titl water dual-basis MP2, 6-31G* occupied and 6-31G** virtual orbitals, frozen core",
            "geom=xal bohr noor"]
    deck += ["%-2s %15.10f %15.10f %15.10f" % a for a in atoms]
    deck += ["basis=6-31g*", "scf thre=10 loca=boys", "basis=6-31g**", "mp2 dual", "stop"]
    with open(os.path.join(folder, CASE + ".inp"), "w") as f:
        f.write("\n".join(deck) + "\n")
    src = "numpy on psi4 %s integrals" % r["version"]
    tol = 1e-8

    def num(label, find, value, file="out"):
        return ('number label="%s" file=%s find="%s" field=1 value=%.10f tol=%g occurrence=first from="%s"'
                % (label, file, find, value, tol, src))
    etot = r["escf"] + r["esing"] + r["ecorr"]
    lines = ["# water dual-basis MP2 (6-31G* SCF, 6-31G** virtuals), frozen core: against an",
             "# independent numpy script on psi4 %s integrals (tools/make_mp2_dual_fixture.py," % r["version"],
             "# the steps and settings in its header). %d and %d Cartesian functions; frozen core"
             % (r["nbf_small"], r["nbf_big"]),
             "# orbitals by the -3.0 Eh rule: %d." % r["ncore"],
             "labels mp2 quick", "timeout 120", "exit 0", 'line stdout " JOB FINISHED"',
             num("SCF energy of the small basis", "Total SCF energy         =", r["escf"]),
             num("single-excitation term", "Single excit. contrib.   =", r["esing"]),
             num("corrected SCF energy", "Corrected SCF energy     =", r["escf"] + r["esing"]),
             num("MP2 correlation energy", "MP2 correlation energy   =", r["ecorr"]),
             num("total MP2 energy", "Total MP2 energy         =", etot),
             num("opposite-spin part", "Antiparallel:", r["os"]),
             num("same-spin part", "Parallel:", r["ss"]),
             'line $JOB.control "$wavefunc  RMP2-dual"',
             num("$energy: the total MP2 energy", "$energy", etot, "$JOB.control"),
             num("$edual: the corrected SCF energy", "$edual", r["escf"] + r["esing"], "$JOB.control")]
    with open(os.path.join(folder, "expect.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--child":
        child(sys.argv[2])
    else:
        main()
