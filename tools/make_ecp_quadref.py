#!/usr/bin/python3
"""Quadrature references of pseudopotential integrals over primitive pairs.

Usage: make_ecp_quadref.py [OUT [CASE ...]]
                   (default ecp/tests/data/ecp_quad.txt, every case)
       make_ecp_quadref.py --deriv [OUT [CASE ...]]
                   (default ecp/tests/data/ecp_dquad.txt)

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

--deriv adds, after the block of each case (same layout, one block per
direction x, y, z):
  dA <n_a> <n_b>  -d<a|U|b>/dA_t = n_t <a - e_t|U|b> - 2 alpha <a + e_t|U|b>,
                  from the quadrature of the raised and lowered primitives
  dB <n_a> <n_b>  the same on the side of b
  dC <n_a> <n_b>  -d<a|U|b>/dC_t by five-point differences (h = 1e-3 bohr) of
                  the quadrature at the converged grid with C moved
  xU <n_a> <n_b>  <x_t a|U|b>, x_t the coordinate (not relative to A)
  Ux <n_a> <n_b>  <a|U|x_t b>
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


def grids(nr, nt, nphi, dtype=np.float64):
    R = 14.0
    xr, wr = np.polynomial.legendre.leggauss(nr)
    r = (0.5 * R * (xr + 1.0)).astype(dtype)
    wr = (0.5 * R * wr).astype(dtype)
    ct, wt = np.polynomial.legendre.leggauss(nt)
    ct, wt = ct.astype(dtype), wt.astype(dtype)
    phi = 2 * np.asarray(math.pi, dtype) * np.arange(nphi, dtype=dtype) / nphi
    wphi = 2 * np.asarray(math.pi, dtype) / nphi
    CT, PH = np.meshgrid(ct, phi, indexing="ij")
    WO = (wt[:, None] * wphi) * np.ones_like(PH)
    ST = np.sqrt(1 - CT * CT)
    w = np.stack([ST * np.cos(PH), ST * np.sin(PH), CT])  # (3, nt, nphi)
    return r, wr, CT, PH, WO, w


def primitives(a, X, cs, factors=(None,)):
    """The function list of a side: the components cs of the primitive at X,
    each times the point's coordinate t for each t of factors (None: 1)."""
    def f(pts):
        d = pts - np.asarray(X)[None, :, None, None]
        g = (2 * a / math.pi) ** 0.75 * np.exp(-a * (d * d).sum(axis=1))
        out = []
        for t in factors:
            for i, j, k in cs:
                v = g * d[:, 0] ** i * d[:, 1] ** j * d[:, 2] ** k
                out.append(v if t is None else v * pts[:, t])
        return out
    return f


def quad(sideA, sideB, C, blocks, nr, nt, nphi, dtype=np.float64):
    """M[i, j] = <fA_i|U|fB_j> about C for the function lists of two sides,
    summed in dtype (the grid nodes are those of double precision)."""
    r, wr, CT, PH, WO, w = grids(nr, nt, nphi, dtype)
    L = len(blocks) - 1
    Y = real_harmonics(max(L - 1, 0), CT, PH)
    U = potential(blocks, r)
    ylist = [(l, m) for l in range(L) for m in range(-l, l + 1)]
    out = None
    # By chunks of radii: points C + r w, (nchunk, 3, nt, nphi).
    for c0 in range(0, nr, 16):
        rr = r[c0:c0 + 16]
        pts = np.asarray(C, dtype)[None, :, None, None] + rr[:, None, None, None] * w[None]
        FA = np.stack(sideA(pts))  # (nA, nchunk, nt, nphi)
        FB = np.stack(sideB(pts))
        if out is None:
            out = np.zeros((len(FA), len(FB)), dtype)
        rad = wr[c0:c0 + 16] * rr * rr
        loc = (rad * U[0][c0:c0 + 16])[:, None, None] * WO[None]
        out += np.dot((FA * loc[None]).reshape(len(FA), -1), FB.reshape(len(FB), -1).T)
        for l, m in ylist:
            y = Y[(l, m)] * WO
            pa = (FA * y[None, None]).sum(axis=(2, 3))  # (nA, nchunk)
            pb = (FB * y[None, None]).sum(axis=(2, 3))
            out += np.dot(pa * (rad * U[1 + l][c0:c0 + 16])[None], pb.T)
    return out


def block(case, nr, nt, nphi, dtype=np.float64):
    la, al, A, lb, be, B, C, blocks = case
    return quad(primitives(al, A, comps(la)), primitives(be, B, comps(lb)), C, blocks, nr, nt, nphi,
                dtype)


def converged(case, compute=block, start=(128, 64, 128), tol=1e-13):
    """compute(case, nr, nt, nphi) on grids doubled from start until no
    element changes by more than tol: (values, last change, grid)."""
    nr, nt, nphi = start
    old = compute(case, nr, nt, nphi)
    for _ in range(3):
        nr, nt, nphi = 2 * nr, 2 * nt, 2 * nphi
        new = compute(case, nr, nt, nphi)
        change = np.abs(new - old).max()
        old = new
        if change < tol:
            return new, change, (nr, nt, nphi)
    sys.exit("no convergence for a case (change %.2e)" % change)


def lists(la, lb):
    """Component lists of the derivative cases: side A holds comps(la - 1),
    comps(la), comps(la + 1) and x, y, z times comps(la); side B the same."""
    def side(l):
        parts = [comps(l - 1) if l > 0 else [], comps(l), comps(l + 1)]
        return parts
    return side(la), side(lb)


def deriv_matrix(case, nr, nt, nphi):
    la, al, A, lb, be, B, C, blocks = case
    sa, sb = lists(la, lb)
    fa = primitives(al, A, sa[0] + sa[1] + sa[2])
    fb = primitives(be, B, sb[0] + sb[1] + sb[2])
    xa = primitives(al, A, sa[1], factors=(0, 1, 2))
    xb = primitives(be, B, sb[1], factors=(0, 1, 2))
    return quad(lambda p: fa(p) + xa(p), lambda p: fb(p) + xb(p), C, blocks, nr, nt, nphi)


def derivative_blocks(case):
    """The plain block and the blocks dA, dB, dC, xU, Ux (3, n_a, n_b) of a
    case, and the last change of the grid doubling."""
    la, al, A, lb, be, B, C, blocks = case
    # The smooth potential of these cases converges from a coarser start;
    # the blocks with coordinate factors reach 4 in size, and the sums of
    # double precision leave changes of 5e-13 there.
    M, change, grid = converged(case, deriv_matrix, start=(64, 32, 64), tol=2e-12)
    sa, sb = lists(la, lb)
    na0, na1, na2 = map(len, sa)
    nb0, nb1, nb2 = map(len, sb)
    ia = {"lo": 0, "mid": na0, "hi": na0 + na1, "x": na0 + na1 + na2}
    ib = {"lo": 0, "mid": nb0, "hi": nb0 + nb1, "x": nb0 + nb1 + nb2}
    ca, cb = sa[1], sb[1]
    plain = M[ia["mid"]:ia["mid"] + na1, ib["mid"]:ib["mid"] + nb1]

    def shifted(cs, e, t, s):
        x = list(e)
        x[t] += s
        return cs.index(tuple(x))
    dA = np.zeros((3, na1, nb1))
    dB = np.zeros((3, na1, nb1))
    xU = np.zeros((3, na1, nb1))
    Ux = np.zeros((3, na1, nb1))
    for t in range(3):
        for i, n in enumerate(ca):
            for j, m in enumerate(cb):
                v = -2 * al * M[ia["hi"] + shifted(sa[2], n, t, 1), ib["mid"] + j]
                if n[t] > 0:
                    v += n[t] * M[ia["lo"] + shifted(sa[0], n, t, -1), ib["mid"] + j]
                dA[t, i, j] = v
                v = -2 * be * M[ia["mid"] + i, ib["hi"] + shifted(sb[2], m, t, 1)]
                if m[t] > 0:
                    v += m[t] * M[ia["mid"] + i, ib["lo"] + shifted(sb[0], m, t, -1)]
                dB[t, i, j] = v
                xU[t, i, j] = M[ia["x"] + t * na1 + i, ib["mid"] + j]
                Ux[t, i, j] = M[ia["mid"] + i, ib["x"] + t * nb1 + j]
    # -d/dC by five-point differences at the converged grid, summed in
    # extended precision (the differences divide the rounding by h).
    h = 1e-3
    dC = np.zeros((3, na1, nb1))
    for t in range(3):
        v = {}
        for s in (-2, -1, 1, 2):
            Cs = list(C)
            Cs[t] += s * h
            v[s] = block((la, al, A, lb, be, B, Cs, blocks), *grid, dtype=np.longdouble)
        dC[t] = -(v[-2] - 8 * v[-1] + 8 * v[1] - v[2]) / (12 * np.longdouble(h))
    return plain, {"dA": dA, "dB": dB, "dC": dC, "xU": xU, "Ux": Ux}, change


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


# The derivative cases: one potential with a local part, projectors l = 0,
# 1, 2 and r-powers 0, 1, 2; Cartesian shells s to g, apart and on C.
DERIV_POT = [
    [(1, 3.1, -2.0), (2, 0.9, -1.1)],
    [(0, 5.0, 3.0), (2, 1.2, 4.0)],
    [(1, 2.2, 2.5)],
    [(2, 1.5, -1.7), (2, 0.7, 0.4)],
]
DERIV_CASES = [
    ("ss_apart", 0, 1.3, (0.4, -0.3, 0.9), 0, 0.7, (-0.5, 0.6, -0.2), (0.1, 0.2, 0.0)),
    ("sp_c_on_a", 0, 0.9, (0.1, 0.2, 0.0), 1, 1.1, (-0.5, 0.6, -0.2), (0.1, 0.2, 0.0)),
    ("pd_apart", 1, 0.8, (0.3, -0.4, 1.1), 2, 1.3, (-0.7, 0.9, 0.2), (0.1, 0.2, -0.3)),
    ("df_one_atom", 2, 1.7, (0.6, 0.5, -0.4), 3, 0.6, (0.6, 0.5, -0.4), (-0.2, 0.1, 0.3)),
    ("fg_apart", 3, 0.9, (0.2, -0.6, 0.5), 4, 1.4, (-0.3, 0.4, -0.5), (0.3, 0.1, 0.2)),
    ("gs_c_on_b", 4, 1.1, (0.5, 0.2, -0.3), 0, 2.0, (-0.4, -0.1, 0.6), (-0.4, -0.1, 0.6)),
    ("pp_all_on_c", 1, 1.2, (0.2, -0.1, 0.3), 1, 0.8, (0.2, -0.1, 0.3), (0.2, -0.1, 0.3)),
    ("gg_apart", 4, 0.7, (0.1, 0.3, -0.2), 4, 1.0, (0.6, -0.2, 0.4), (-0.2, 0.4, 0.1)),
]


def gbs_potential(basis, symbol):
    from make_ecp_fixtures import gbs_ecp
    if basis == "stuttgart-rsc-1997":
        from make_ecp_jobs import rsc_hg
        L, ncore, blocks = rsc_hg()
    else:
        L, ncore, blocks = gbs_ecp(basis, symbol)
    return [[(int(n), float(z), float(d)) for n, z, d in b] for b in blocks]


def case_head(name, la, al, A, lb, be, B, C, pot):
    text = ["case %s la %d alpha %.17g A %.17g %.17g %.17g lb %d beta %.17g B %.17g %.17g %.17g "
            "C %.17g %.17g %.17g" % ((name, la, al) + tuple(A) + (lb, be) + tuple(B) + tuple(C))]
    text.append("centre %d" % (len(pot) - 1))
    for b in pot:
        text.append("block %d" % len(b))
        text += ["%d %.17g %.17g" % t for t in b]
    return text


def matrix_lines(word, v):
    return ["%s %d %d" % ((word,) + v.shape)] + [" ".join("%.17g" % x for x in row) for row in v]


def main():
    args = sys.argv[1:]
    deriv = bool(args) and args[0] == "--deriv"
    if deriv:
        args = args[1:]
    default = "ecp_dquad.txt" if deriv else "ecp_quad.txt"
    out = args[0] if args else os.path.join(ROOT, "ecp", "tests", "data", default)
    names = args[1:]
    text = ["# Generated by tools/make_ecp_quadref.py%s (numpy quadrature)." % (" --deriv" if deriv else "")]
    if deriv:
        for name, la, al, A, lb, be, B, C in DERIV_CASES:
            if names and name not in names:
                continue
            pot = DERIV_POT
            plain, more, change = derivative_blocks((la, al, A, lb, be, B, C, pot))
            text += case_head(name, la, al, A, lb, be, B, C, pot)
            text += matrix_lines("block", plain)
            for word in ("dA", "dB", "dC", "xU", "Ux"):
                for t in range(3):
                    text += matrix_lines(word, more[word][t])
            text.append("accuracy %.3g" % change)
            text.append("end")
            print(name, "change", change, file=sys.stderr)
    else:
        for name, la, al, A, lb, be, B, C, pot in CASES:
            if names and name not in names:
                continue
            if isinstance(pot, tuple):
                pot = gbs_potential(*pot)
            v, change, _ = converged((la, al, A, lb, be, B, C, pot))
            text += case_head(name, la, al, A, lb, be, B, C, pot)
            text += matrix_lines("block", v)
            text.append("accuracy %.3g" % change)
            text.append("end")
            print(name, "change", change, file=sys.stderr)
    with open(out, "w") as f:
        f.write("\n".join(text) + "\n")


if __name__ == "__main__":
    main()
