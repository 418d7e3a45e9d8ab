#!/usr/bin/python3
"""Independent reference for orbital localisation (Boys and Pipek-Mezey).

Usage: make_loc_fixtures.py [OUT]     (default scf/tests/data/loc_ref.txt)

psi4 (on PATH; run in a temporary directory under TMPDIR) converges the SCF
of each case below in 6-31G (no d functions), bohr, no centre-of-mass
shift, no reorientation, no symmetry, and hands over the occupied valence
orbitals (canonical energy above -3 Eh), the AO overlap, the AO position
integrals <mu|x|nu>, <mu|y|nu>, <mu|z|nu> and the atom of every function.

numpy then maximises, over orthogonal rotations U of those orbitals,
  Boys:        sum_k sum_c  (U^T X_c U)_kk^2,   X_c = C^T <r_c> C
  Pipek-Mezey: sum_k sum_A  (U^T Q_A U)_kk^2,   Q_A = (C_A^T (SC)_A + sym)/2
by Newton steps along the geodesics U exp(K) of the rotation group (K
antisymmetric) from 24 random starts, down to a gradient norm of 1e-11, and keeps the largest value (all starts ending within
1e-8 of it are counted).

OUT holds per orbital set:
  case <name> ncf <n> m <m> na <na>
  atom <ncf 0-based atom indices>
  C <ncf*m reals, column by column>
  S <ncf(ncf+1)/2 reals, packed upper triangle by columns>
  X, Y, Z <the same for the position integrals>
  boys <max> <starts that reached it>
  boys_centred <the max of sum_k |r_k - mean r|^2, free of the origin>
  pipek <max> <starts that reached it>
  end
"""
import json
import os
import subprocess
import sys
import tempfile

import numpy as np

from psi4job import MOLECULES

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")

# name, multiplicity, atoms (bohr)
CASES = {name: MOLECULES[name] for name in ("water", "ammonia", "ch2")}

PSI4_INPUT = """
import json
molecule m {{
{charge} {mult}
{atoms}
units bohr
no_com
no_reorient
symmetry c1
}}
set basis 6-31g
set reference {ref}
set scf_type pk
set e_convergence 1e-12
set d_convergence 1e-11
set ints_tolerance 0.0
e, wfn = energy('scf', return_wfn=True)
bas = wfn.basisset()
mints = psi4.core.MintsHelper(bas)
S = mints.ao_overlap().to_array()
dip = [-d.to_array() for d in mints.ao_dipole()]   # <mu|r|nu>
out = {{"S": S.tolist(), "dip": [d.tolist() for d in dip],
       "atom": [bas.function_to_center(i) for i in range(bas.nbf())],
       "sets": []}}
for C, eps, n in ((wfn.Ca(), wfn.epsilon_a(), wfn.nalpha()),
                  (wfn.Cb(), wfn.epsilon_b(), wfn.nbeta())):
    out["sets"].append({{"C": C.to_array().tolist(), "eps": eps.to_array().tolist(), "nocc": n}})
with open("loc.json", "w") as f:
    json.dump(out, f)
"""


def run_psi4(mult, atoms):
    text = "\n".join("%s %.10f %.10f %.10f" % a for a in atoms)
    inp = PSI4_INPUT.format(charge=0, mult=mult, atoms=text, ref="rhf" if mult == 1 else "uhf")
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, "input.dat"), "w") as f:
            f.write(inp)
        env = dict(os.environ, PSI_SCRATCH=tmp)
        subprocess.run(["psi4", "input.dat", "output.dat"], cwd=tmp, check=True, env=env)
        with open(os.path.join(tmp, "loc.json")) as f:
            return json.load(f)


def expm_antisym(K):
    """exp(K) of a real antisymmetric K through the eigenvectors of iK."""
    w, V = np.linalg.eigh(1j * K)
    return (V @ np.diag(np.exp(-1j * w)) @ V.conj().T).real


def objective(mats, U):
    return sum(float(np.sum(np.diag(U.T @ M @ U) ** 2)) for M in mats)


def gradient(mats, U):
    m = U.shape[0]
    G = np.zeros((m, m))
    for M in mats:
        R = U.T @ M @ U
        d = np.diag(R)
        # d f / d kappa_kl for U exp(kappa), kappa antisymmetric
        G += 2.0 * R * (d[None, :] - d[:, None])
    return G


def check_gradient(mats, m, rng):
    U = np.linalg.qr(rng.standard_normal((m, m)))[0]
    K = rng.standard_normal((m, m))
    K = K - K.T
    h = 1e-6
    fd = (objective(mats, U @ expm_antisym(h * K)) - objective(mats, U @ expm_antisym(-h * K))) / (2 * h)
    an = float(np.sum(gradient(mats, U) * K))
    assert abs(fd - an) < 1e-6 * max(1.0, abs(an)), (fd, an)


def maximise(mats, U):
    """Newton steps in the m(m-1)/2 rotation parameters (Hessian from central
    differences of the gradient) where the Hessian is negative definite,
    gradient steps elsewhere; each step halved until the sum grows."""
    m = U.shape[0]
    pairs = [(a, b) for a in range(m) for b in range(a)]

    def kappa(v):
        K = np.zeros((m, m))
        for (a, b), x in zip(pairs, v):
            K[a, b], K[b, a] = x, -x
        return K

    def grad(V):
        G = gradient(mats, V)
        return np.array([2.0 * G[a, b] for a, b in pairs])

    f = objective(mats, U)
    for _ in range(10000):
        g = grad(U)
        if np.linalg.norm(g) < 1e-11:
            break
        h = 1e-5
        H = np.zeros((len(pairs), len(pairs)))
        for p in range(len(pairs)):
            e = np.zeros(len(pairs))
            e[p] = h
            H[:, p] = (grad(U @ expm_antisym(kappa(e))) - grad(U @ expm_antisym(kappa(-e)))) / (2 * h)
        H = (H + H.T) / 2.0
        step = -np.linalg.solve(H, g) if np.max(np.linalg.eigvalsh(H)) < 0 else g
        t = 1.0
        while True:
            Un = U @ expm_antisym(kappa(t * step))
            fn = objective(mats, Un)
            if fn >= f or t < 1e-12:
                break
            t /= 2.0
        if fn < f:
            break
        U, f = Un, fn
    return f, U


def best(mats, m, rng):
    check_gradient(mats, m, rng)
    vals = []
    for k in range(24):
        A = rng.standard_normal((m, m))
        U0 = np.linalg.qr(A)[0] if k else np.eye(m)
        vals.append(maximise(mats, U0)[0])
    top = max(vals)
    return top, sum(1 for v in vals if v > top - 1e-8)


def packed(M):
    n = M.shape[0]
    return [M[i, j] for j in range(n) for i in range(j + 1)]


def fmt(vals):
    vals = list(vals)
    return "\n".join(" ".join("%.16e" % v for v in vals[i:i + 4]) for i in range(0, len(vals), 4))


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "scf/tests/data/loc_ref.txt")
    rng = np.random.default_rng(20261227)
    lines = ["# generated by tools/make_loc_fixtures.py with psi4 1.3.2 and numpy",
             "# 6-31G, bohr; valence occupied orbitals (energy > -3 Eh); maxima of the Boys and",
             "# Pipek-Mezey sums by geodesic Newton ascent from 24 starts"]
    for name, (mult, atoms) in CASES.items():
        d = run_psi4(mult, atoms)
        S = np.array(d["S"])
        dip = [np.array(x) for x in d["dip"]]
        atom = d["atom"]
        na = max(atom) + 1
        sets = d["sets"] if mult > 1 else d["sets"][:1]
        for spin, st in zip(("a", "b"), sets):
            C = np.array(st["C"])
            eps = np.array(st["eps"])
            n = st["nocc"]
            val = [k for k in range(n) if eps[k] >= -3.0]
            Cv = C[:, val]
            m = Cv.shape[1]
            boys_mats = [Cv.T @ D @ Cv for D in dip]
            SC = S @ Cv
            pm_mats = []
            for A in range(na):
                idx = [k for k in range(len(atom)) if atom[k] == A]
                Q = Cv[idx].T @ SC[idx]
                pm_mats.append((Q + Q.T) / 2.0)
            boys, nb = best(boys_mats, m, rng)
            pipek, npk = best(pm_mats, m, rng)
            tag = name if mult == 1 else name + "-" + spin
            lines.append("case %s ncf %d m %d na %d" % (tag, C.shape[0], m, na))
            lines.append("atom " + " ".join(str(a) for a in atom))
            lines.append("C")
            lines.append(fmt(Cv.T.reshape(-1)))
            for key, M in (("S", S), ("X", dip[0]), ("Y", dip[1]), ("Z", dip[2])):
                lines.append(key)
                lines.append(fmt(packed(M)))
            lines.append("boys %.12f %d" % (boys, nb))
            mean = sum(float(np.trace(M)) ** 2 for M in boys_mats) / m
            lines.append("boys_centred %.12f" % (boys - mean))
            lines.append("pipek %.12f %d" % (pipek, npk))
            lines.append("end")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
