#!/usr/bin/python3
"""Quadrature references of pseudopotential integrals over primitive pairs.

Usage: make_ecp_quadref.py [OUT]     (default ecp/tests/data/ecp_quad.txt)

For each case (two Cartesian primitive shells and one potential centre C)
the block <a|U|b> over the components of both shells (program order: d xx
yy zz xy xz yz, f and higher lexicographic; each primitive (2a/pi)^(3/4)
x^i y^j z^k exp(-a r^2) about its centre) is integrated about C:
  local    integral r^2 U_L(r) (integral a b dOmega) dr,
  projector l: sum_m integral r^2 U_l(r) A_lm(r) B_lm(r) dr, A_lm(r) the
           projection of a on the real harmonic Y(l,m) over the sphere of
           radius r about C,
with U(r) = sum_t d_t r^(n_t - 2) exp(-zeta_t r^2). Sphere: Gauss-Legendre
in cos(theta) times the trapezoid rule in phi; r: Gauss-Legendre on
[0, R]. Every grid is doubled until no element changes by more than 1e-13
(the functions are near unit norm); the last change is written as the
case's accuracy.

  case <name>  la <l> alpha <a> A <x y z>  lb <l> beta <b> B <x y z>  C <x y z>
  centre <L>   then L + 1 blocks "block <n>" with "<n> <exp> <coef>" lines
  block <n_a> <n_b>   then the values, rows over the components of a
  accuracy <change>
  end
"""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")


def comps(l):
    if l == 2:
        return [(2, 0, 0), (0, 2, 0), (0, 0, 2), (1, 1, 0), (1, 0, 1), (0, 1, 1)]
    return [(l - a, a - b, b) for a in range(l + 1) for b in range(a + 1)]


def real_harmonics(lmax, ct, phi):
    """Y(l,m) of the program (Condon-Shortley phase, cos for m > 0, sin for
    m < 0) on the grid: dict (l, m) -> array."""
    st = np.sqrt(np.maximum(0.0, 1.0 - ct * ct))
    P = {}
    P[(0, 0)] = np.ones_like(ct)
    for m in range(1, lmax + 1):
        P[(m, m)] = -(2 * m - 1) * st * P[(m - 1, m - 1)]
    for m in range(0, lmax + 1):
        if m + 1 <= lmax:
            P[(m + 1, m)] = (2 * m + 1) * ct * P[(m, m)]
        for l in range(m + 2, lmax + 1):
            P[(l, m)] = ((2 * l - 1) * ct * P[(l - 1, m)] - (l + m - 1) * P[(l - 2, m)]) / (l - m)
    Y = {}
    for l in range(lmax + 1):
        for m in range(0, l + 1):
            n = math.sqrt((2 * l + 1) / (4 * math.pi) * math.factorial(l - m) / math.factorial(l + m))
            if m == 0:
                Y[(l, 0)] = n * P[(l, 0)]
            else:
                Y[(l, m)] = math.sqrt(2) * n * P[(l, m)] * np.cos(m * phi)
                Y[(l, -m)] = math.sqrt(2) * n * P[(l, m)] * np.sin(m * phi)
    return Y


def potential(blocks, r):
    out = []
    for b in blocks:
        u = np.zeros_like(r)
        for n, z, d in b:
            u += d * r ** (n - 2) * np.exp(-z * r * r)
        out.append(u)
    return out  # local, then l = 0 .. L-1


def block(case, nr, nt, nphi):
    la, al, A, lb, be, B, C, blocks = case
    R = 14.0
    xr, wr = np.polynomial.legendre.leggauss(nr)
    r = 0.5 * R * (xr + 1.0)
    wr = 0.5 * R * wr
    ct, wt = np.polynomial.legendre.leggauss(nt)
    phi = 2 * math.pi * np.arange(nphi) / nphi
    wphi = 2 * math.pi / nphi
    CT, PH = np.meshgrid(ct, phi, indexing="ij")
    WO = (wt[:, None] * wphi) * np.ones_like(PH)
    ST = np.sqrt(1 - CT * CT)
    w = np.stack([ST * np.cos(PH), ST * np.sin(PH), CT])  # (3, nt, nphi)
    L = len(blocks) - 1
    Y = real_harmonics(max(L - 1, 0), CT, PH)
    U = potential(blocks, r)
    ca, cb = comps(la), comps(lb)
    na, nb = len(ca), len(cb)
    out = np.zeros((na, nb))
    ylist = [(l, m) for l in range(L) for m in range(-l, l + 1)]
    # By chunks of radii: points C + r w, (nchunk, 3, nt, nphi).
    for c0 in range(0, nr, 16):
        rr = r[c0:c0 + 16]
        pts = np.asarray(C)[None, :, None, None] + rr[:, None, None, None] * w[None]

        def prim(a, X, cs):
            d = pts - np.asarray(X)[None, :, None, None]
            g = (2 * a / math.pi) ** 0.75 * np.exp(-a * (d * d).sum(axis=1))
            return [g * d[:, 0] ** i * d[:, 1] ** j * d[:, 2] ** k for i, j, k in cs]
        fa = prim(al, A, ca)
        fb = prim(be, B, cb)
        rad = wr[c0:c0 + 16] * rr * rr
        for i in range(na):
            for j in range(nb):
                ang = (fa[i] * fb[j] * WO[None]).sum(axis=(1, 2))
                out[i, j] += (rad * U[0][c0:c0 + 16] * ang).sum()
        for l, m in ylist:
            y = Y[(l, m)] * WO
            pa = [(f * y[None]).sum(axis=(1, 2)) for f in fa]
            pb = [(f * y[None]).sum(axis=(1, 2)) for f in fb]
            for i in range(na):
                for j in range(nb):
                    out[i, j] += (rad * U[1 + l][c0:c0 + 16] * pa[i] * pb[j]).sum()
    return out


def converged(case):
    nr, nt, nphi = 128, 64, 128
    old = block(case, nr, nt, nphi)
    for _ in range(3):
        nr, nt, nphi = 2 * nr, 2 * nt, 2 * nphi
        new = block(case, nr, nt, nphi)
        change = np.abs(new - old).max()
        old = new
        if change < 1e-13:
            return new, change
    sys.exit("no convergence for a case (change %.2e)" % change)


# Potentials (psi4-data .gbs numbers): local block first, then l = 0, 1, ...
DEF2_I = [
    [(2, 19.45860900, -21.84204000), (2, 19.34926000, -28.46819100), (2, 4.82376700, -0.24371300),
     (2, 4.88431500, -0.32080400)],
    [(2, 40.01583500, 49.99429300), (2, 17.42974700, 281.02531700), (2, 9.00548400, 61.57332600),
     (2, 19.45860900, 21.84204000), (2, 19.34926000, 28.46819100), (2, 4.82376700, 0.24371300),
     (2, 4.88431500, 0.32080400)],
    [(2, 15.35546600, 67.44284100), (2, 14.97183300, 134.88113700), (2, 8.96016400, 14.67505100),
     (2, 8.25909600, 29.37566600), (2, 19.45860900, 21.84204000), (2, 19.34926000, 28.46819100),
     (2, 4.82376700, 0.24371300), (2, 4.88431500, 0.32080400)],
    [(2, 15.06890800, 35.43952900), (2, 14.55532200, 53.17605700), (2, 6.71864700, 9.06719500),
     (2, 6.45639300, 13.20693700), (2, 1.19177900, 0.08933500), (2, 1.29115700, 0.05238000),
     (2, 19.45860900, 21.84204000), (2, 19.34926000, 28.46819100), (2, 4.82376700, 0.24371300),
     (2, 4.88431500, 0.32080400)],
]

CASES = [
    # name, la, alpha, A, lb, beta, B, C, potential
    ("ss_h_h", 0, 13.01, (0.0, 0.0, 3.0406), 0, 13.01, (0.0, 0.0, 3.0406), (0.0, 0.0, 0.0), DEF2_I),
    ("ss_h_h_soft", 0, 1.962, (0.0, 0.0, 3.0406), 0, 0.4446, (0.0, 0.0, 3.0406), (0.0, 0.0, 0.0), DEF2_I),
    ("pp_gen", 1, 0.8, (0.3, -0.4, 1.1), 1, 1.3, (-0.7, 0.9, 0.2), (0.1, 0.2, -0.3), DEF2_I),
    ("fd_h_far", 3, 1.397, (1.51, 1.58, 2.33), 2, 2.062, (1.51, 1.58, 2.33), (0.31, -0.22, 0.17), DEF2_I),
    ("sd_hg_z", 0, 0.4446, (0.0, 0.0, 3.08), 2, 1.2536, (0.0, 0.0, 0.0), (0.0, 0.0, 0.0), ("def2-svp", "Hg")),
    ("ff_xe_far", 3, 0.49652793, (2.5, 4.1, 6.2), 3, 0.49652793, (2.5, 4.1, 6.2), (0.0, 0.0, 0.0), ("def2-svp", "Xe")),
    ("pf_hg_rsc", 1, 0.8, (0.0, 0.0, 3.08), 3, 0.79569, (0.0, 0.0, 0.0), (0.0, 0.0, 0.0), ("stuttgart-rsc-1997", "Hg")),
    ("sp_hh_rsc", 0, 0.4446, (0.0, 0.0, 3.08), 1, 0.8, (0.0, 0.0, -3.08), (0.0, 0.0, 0.0), ("stuttgart-rsc-1997", "Hg")),
    ("pp_h_rsc", 1, 0.8, (0.0, 0.0, 3.08), 1, 0.8, (0.0, 0.0, 3.08), (0.0, 0.0, 0.0), ("stuttgart-rsc-1997", "Hg")),
    ("sd_on_c", 0, 2.0, (0.1, 0.2, -0.3), 2, 0.9, (1.2, -0.8, 1.5), (0.1, 0.2, -0.3), DEF2_I),
]


def gbs_potential(basis, symbol):
    from make_ecp_fixtures import gbs_ecp
    if basis == "stuttgart-rsc-1997":
        from make_ecp_jobs import rsc_hg
        L, ncore, blocks = rsc_hg()
    else:
        L, ncore, blocks = gbs_ecp(basis, symbol)
    return [[(int(n), float(z), float(d)) for n, z, d in b] for b in blocks]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "ecp", "tests", "data",
                                                             "ecp_quad.txt")
    names = sys.argv[2:]
    text = ["# Generated by tools/make_ecp_quadref.py (numpy quadrature)."]
    for name, la, al, A, lb, be, B, C, pot in CASES:
        if names and name not in names:
            continue
        if isinstance(pot, tuple):
            pot = gbs_potential(*pot)
        v, change = converged((la, al, A, lb, be, B, C, pot))
        text.append("case %s la %d alpha %.17g A %.17g %.17g %.17g lb %d beta %.17g B %.17g %.17g %.17g "
                    "C %.17g %.17g %.17g" % ((name, la, al) + tuple(A) + (lb, be) + tuple(B) + tuple(C)))
        text.append("centre %d" % (len(pot) - 1))
        for b in pot:
            text.append("block %d" % len(b))
            text += ["%d %.17g %.17g" % t for t in b]
        text.append("block %d %d" % v.shape)
        text += [" ".join("%.17g" % x for x in row) for row in v]
        text.append("accuracy %.3g" % change)
        text.append("end")
        print(name, "change", change, file=sys.stderr)
    with open(out, "w") as f:
        f.write("\n".join(text) + "\n")


if __name__ == "__main__":
    main()
