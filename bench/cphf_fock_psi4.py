#!/usr/bin/python3
"""psi4 1.3.2's DirectJK on the pass of bench/bench_cphf_fock.cpp.

Usage: PYTHONPATH=/usr/lib/x86_64-linux-gnu bench/cphf_fock_psi4.py [repeats]

Caffeine (bench/caffeine_bohr.txt, bohr) in 6-31G* with Cartesian d, exact
direct integrals (scf_type direct, ints_tolerance 1e-10), one thread. C_occ
holds the lowest orbitals of the core Hamiltonian. Times one J and K build
(psi4.core.JK, DIRECT) of the SCF density (one left/right pair C_occ,
C_occ) and of 3 natb first-order densities D1 = C_occ U^T + U C_occ^T for
natb 1, 4 and 8 (each one pair: left [C_occ U], right [U C_occ], U random);
prints the best time of each and the ratios to the one-pair build.
"""
import atexit
import os
import shutil
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
# psi4 writes its timer and scratch files into the working folder, also at
# exit: a temporary folder, removed after psi4's own exit handler (handlers
# run last registered first, so this one goes in before psi4 is imported).
WORK = tempfile.mkdtemp(prefix="cphf_fock_psi4.")
atexit.register(shutil.rmtree, WORK, True)
os.chdir(WORK)
import psi4  # noqa: E402


def main():
    repeats = int(sys.argv[1]) if len(sys.argv) > 1 else 2
    psi4.set_num_threads(1)
    psi4.core.be_quiet()
    with open(os.path.join(HERE, "caffeine_bohr.txt")) as f:
        geometry = f.read()
    mol = psi4.geometry("0 1\n%s\nunits bohr\nno_com\nno_reorient\nsymmetry c1\n" % geometry)
    psi4.set_options({"basis": "6-31g*", "puream": False, "scf_type": "direct",
                      "ints_tolerance": 1e-10})
    wfn = psi4.core.Wavefunction.build(mol, psi4.core.get_global_option("basis"))
    basis = wfn.basisset()
    mints = psi4.core.MintsHelper(basis)
    S = np.asarray(mints.ao_overlap())
    H = np.asarray(mints.ao_kinetic()) + np.asarray(mints.ao_potential())
    nocc = int(round(sum(mol.Z(a) for a in range(mol.natom())))) // 2
    # Core-Hamiltonian orbitals: H C = S C e.
    s, u = np.linalg.eigh(S)
    X = u / np.sqrt(s)
    e, c = np.linalg.eigh(X.T @ H @ X)
    C = (X @ c)[:, :nocc]
    rng = np.random.default_rng(7)

    def timed(pairs):
        best = 1e30
        for _ in range(repeats):
            jk = psi4.core.JK.build(basis, jk_type="DIRECT")
            jk.set_memory(int(1e9))
            jk.set_do_J(True)
            jk.set_do_K(True)
            jk.initialize()
            for left, right in pairs:
                jk.C_left_add(psi4.core.Matrix.from_array(left))
                jk.C_right_add(psi4.core.Matrix.from_array(right))
            t0 = time.perf_counter()
            jk.compute()
            best = min(best, time.perf_counter() - t0)
            jk.finalize()
        return best

    scf = timed([(C, C)])
    print("psi4 DirectJK, caffeine 6-31G* (%d functions), one thread" % basis.nbf())
    print("  1 pair (SCF density)   %8.2f s" % scf)
    for natb in (1, 4, 8):
        pairs = []
        for _ in range(3 * natb):
            U = rng.uniform(-0.5, 0.5, C.shape)
            pairs.append((np.hstack([C, U]), np.hstack([U, C])))
        t = timed(pairs)
        print("  natb %d (%2d densities) %8.2f s, ratio to the one-pair build %.2f"
              % (natb, 3 * natb, t, t / scf))


if __name__ == "__main__":
    main()
