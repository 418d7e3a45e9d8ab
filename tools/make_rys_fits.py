#!/usr/bin/python3
"""Fit coefficients of the piecewise Rys evaluators (integrals/engine/rys_fits.inc).

For every range of rysfit13, rysfit4 and rysfit5 (integrals/engine/rys.cpp) the
fitted polynomials are least-squares fits, weighted for relative error of
the final root or weight, to exact values from tools/rysexact.py at
Chebyshev points; the degree of each is the smallest that reaches the
target on a dense check grid, where the whole formula is evaluated in
double precision as the C++ code does. Also writes the small-X slopes and
the asymptotic constants (2n-point Gauss-Hermite). Prints the worst
relative errors per root count and range.
Run: /usr/bin/python3 tools/make_rys_fits.py
"""
import math
import os
import sys

import mpmath as mp

import rysexact

mp.mp.dps = 40
TARGET = 2e-15
MAXDEG = 22
NCHEB = 70
NCHECK = 160

_cache = {}


def exact(X, n):
    """(U, W) as mp lists at float X."""
    key = (X, n)
    if key not in _cache:
        _cache[key] = rysexact.roots_weights(mp.mpf(X), n)
    return _cache[key]


def exact_moment(X, k):
    return rysexact.moments(mp.mpf(X), k + 1)[k]


def cheb(a, b, k):
    return [float((a + b) / 2 + (b - a) / 2 * mp.cos(mp.pi * (j + 0.5) / k)) for j in range(k)]


def check_grid(a, b):
    xs = [a + (b - a) * (j + 0.5) / NCHECK for j in range(NCHECK)]
    return xs + [math.nextafter(a, 1e9), b]


def horner(c, y):
    p = 0.0
    for v in c:
        p = p * y + v
    return p


def asym_consts(n):
    """r_i and w_i (sum 1) of the 2n-point Gauss-Hermite rule."""
    m = 2 * n
    J = mp.matrix(m, m)
    for k in range(1, m):
        J[k - 1, k] = J[k, k - 1] = mp.sqrt(mp.mpf(k) / 2)
    ev, V = mp.eigsy(J)
    pts = sorted((ev[i] ** 2, 2 * V[0, i] ** 2) for i in range(m) if ev[i] > 0)
    return [p[0] for p in pts], [p[1] for p in pts]


def small_slopes(n):
    h = mp.mpf("1e-12")
    up, wp = rysexact.roots_weights(h, n)
    um, wm = rysexact.roots_weights(-h, n)
    u0, w0 = rysexact.roots_weights(0, n)
    return ([(u0[i], -(up[i] - um[i]) / (2 * h)) for i in range(n)],
            [(w0[i], -(wp[i] - wm[i]) / (2 * h)) for i in range(n)])


class Fit:
    """final(X) = base(X) + mult(X) * P(X); P from the basis of the kind.

    kind "poly": P = poly in X - shift; "mix": P = poly in X + poly in 1/X
    times 1/X; "fixed": P = poly in X of a given degree.
    """

    def __init__(self, name, a, b, kind, exact_q, base=None, mult=None, shift=0.0, deg=None):
        self.name, self.a, self.b, self.kind = name, a, b, kind
        self.exact_q, self.shift, self.deg = exact_q, shift, deg
        self.base = base or (lambda X: (0.0, mp.mpf(0)))
        self.mult = mult or (lambda X: (1.0, mp.mpf(1)))
        self.c, self.d = [], []

    def value(self, X):
        bf, _ = self.base(X)
        mf, _ = self.mult(X)
        if self.kind == "poly":
            p = horner(self.c, X - self.shift)
        elif self.kind == "mix":
            p = horner(self.c, X) + horner(self.d, 1.0 / X) / X
        else:
            p = horner(self.c, X)
        return bf + mf * p

    def _solve(self, da, db):
        # Scaled variables y = (X - shift)/h and z = a/X keep the system
        # well conditioned; the coefficients are converted back.
        xs = cheb(self.a, self.b, NCHEB)
        sh = mp.mpf(self.shift) if self.kind == "poly" else mp.mpf(0)
        h = max(abs(mp.mpf(self.a) - sh), abs(mp.mpf(self.b) - sh))
        za = mp.mpf(self.a)
        rows, rhs = [], []
        for X in xs:
            q = self.exact_q(X)
            _, bm = self.base(X)
            _, mm = self.mult(X)
            t = (q - bm) / mm
            w = mm / abs(q)
            Xm = mp.mpf(X)
            y = (Xm - sh) / h
            row = [w * y ** k for k in range(da, -1, -1)]
            row += [w * (za / Xm) ** (k + 1) for k in range(db - 1, -1, -1)]
            rows.append(row)
            rhs.append(w * t)
        with mp.workdps(90):
            sol, _ = mp.qr_solve(mp.matrix(rows), mp.matrix(rhs))
        self.c = [float(sol[k] / h ** (da - k)) for k in range(da + 1)]
        self.d = [float(sol[da + 1 + k] * za ** (db - k)) for k in range(db)]

    def error(self):
        e = 0.0
        for X in check_grid(self.a, self.b):
            q = self.exact_q(X)
            e = max(e, float(abs((self.value(X) - q) / q)))
        return e

    def fit(self):
        if self.kind == "fixed":
            self._solve(self.deg, 0)
            self.err = self.error()
            return
        best = None
        for deg in range(4, MAXDEG + 1):
            splits = [(deg, 0)] if self.kind == "poly" else [(deg - k, k) for k in (2, 3, 4)]
            for da, db in splits:
                self._solve(da, db)
                e = self.error()
                if best is None or e < best[0]:
                    best = (e, da, db)
                if e <= TARGET:
                    break
            if best[0] <= TARGET:
                break
        self._solve(best[1], best[2])
        self.err = best[0]


def ufun(n, i):
    return lambda X: exact(X, n)[0][i]


def wfun(n, i):
    return lambda X: exact(X, n)[1][i]


def mp_E(X):
    return mp.exp(-mp.mpf(X))


def mp_c(X):
    return mp.sqrt(mp.pi / (4 * mp.mpf(X)))


PI4 = 0.785398163397448


def asym_u(r):
    return lambda X: (r[0] / (X - r[0]), r[1] / (mp.mpf(X) - r[1]))


def asym_w(w):
    return lambda X: (w[0] * math.sqrt(PI4 / X), w[1] * mp_c(X))


def emult(p):
    return lambda X: (math.exp(-X) * X ** p, mp_E(X) * mp.mpf(X) ** p)


RANGES = {
    "m13": [(3e-7, 1.0, 0.0), (1.0, 3.0, 2.0), (3.0, 5.0, 4.0)],
    "u2": [(3e-7, 1.0, 0.0), (1.0, 3.0, 2.0), (3.0, 5.0, 4.0), (5.0, 10.0, 7.5)],
    "u3": [(3e-7, 1.0, 0.0), (1.0, 3.0, 2.0), (3.0, 5.0, 4.0), (5.0, 10.0, 7.5), (10.0, 15.0, 12.5)],
    "f4": [(3e-7, 1.0, 0.0), (1.0, 5.0, 3.0), (5.0, 10.0, 7.5), (10.0, 15.0, 12.5), (15.0, 20.0, 17.5)],
    "f5": [(3e-7, 1.0, 0.0), (1.0, 5.0, 3.0), (5.0, 10.0, 7.5), (10.0, 15.0, 12.5), (15.0, 20.0, 17.5),
           (20.0, 25.0, 22.5)],
}


def build():
    fits = {}
    consts = {n: asym_consts(n) for n in range(1, 6)}

    def rw(n, i):
        r, w = consts[n]
        return (float(r[i]), r[i]), (float(w[i]), w[i])

    def add(key, f):
        f.fit()
        fits[key] = f
        print("%-14s (%g, %g] %s deg %d+%d err %.2e" % (key[0], f.a, f.b, key[1:], len(f.c) - 1,
                                                        len(f.d), f.err), flush=True)

    # Moments of rysfit13.
    for r, (a, b, s) in enumerate(RANGES["m13"]):
        for k in (1, 2):
            add(("mom", k, r), Fit("mom", a, b, "poly", lambda X, k=k: exact_moment(X, k), shift=s))
    # Two and three roots of rysfit13.
    for n, key in ((2, "u2"), (3, "u3")):
        for r, (a, b, s) in enumerate(RANGES[key]):
            for i in range(n):
                add(("u%d" % n, i, r), Fit("u", a, b, "poly", ufun(n, i), shift=s))
    mixr = {2: [(10.0, 15.0), (15.0, 33.0)], 3: [(15.0, 20.0), (20.0, 33.0)]}
    for n in (2, 3):
        for r, (a, b) in enumerate(mixr[n]):
            for i in range(n):
                ri, _ = rw(n, i)
                add(("x%d" % n, i, r), Fit("x", a, b, "mix", ufun(n, i), base=asym_u(ri), mult=emult(0)))
    # Corrected asymptotic forms of two (33, 40] and three (33, 47] roots.
    for n, b, du, dw in ((2, 40.0, 1, [None, 1]), (3, 47.0, 2, [None, 2, 3])):
        for i in range(n):
            ri, wi = rw(n, i)
            add(("au%d" % n, i), Fit("au", 33.0, b, "fixed", ufun(n, i), base=asym_u(ri), mult=emult(0),
                                   deg=du))
            if i > 0:
                add(("aw%d" % n, i), Fit("aw", 33.0, b, "fixed", wfun(n, i), base=asym_w(wi),
                                       mult=emult(0), deg=dw[i]))
    # Four and five roots: plain polynomials.
    for n, key in ((4, "f4"), (5, "f5")):
        for r, (a, b, s) in enumerate(RANGES[key]):
            for i in range(n):
                add(("pu%d" % n, i, r), Fit("pu", a, b, "poly", ufun(n, i), shift=s))
                first = i == 0 and n == 4 and r >= 3
                if not first:
                    add(("pw%d" % n, i, r), Fit("pw", a, b, "poly", wfun(n, i), shift=s))
    # Four roots (20, 35] and (35, 53]; five roots (25, 40] and (40, 59].
    for i in range(4):
        ri, wi = rw(4, i)
        add(("eu4", i), Fit("eu", 20.0, 35.0, "poly", ufun(4, i), base=asym_u(ri), mult=emult(0)))
        add(("gu4", i), Fit("gu", 35.0, 53.0, "fixed", ufun(4, i), base=asym_u(ri), mult=emult(4), deg=2))
        if i > 0:
            for r, (a, b) in enumerate([(20.0, 25.0), (25.0, 35.0)] if i == 3 else [(20.0, 35.0)]):
                add(("ew4", i, r), Fit("ew", a, b, "poly", wfun(4, i), base=asym_w(wi), mult=emult(0)))
            add(("gw4", i), Fit("gw", 35.0, 53.0, "fixed", wfun(4, i), base=asym_w(wi), mult=emult(4),
                               deg=2))
    for i in range(5):
        ri, wi = rw(5, i)
        add(("eu5", i), Fit("eu", 25.0, 40.0, "poly", ufun(5, i), base=asym_u(ri), mult=emult(0)))
        add(("gu5", i), Fit("gu", 40.0, 59.0, "fixed", ufun(5, i), base=asym_u(ri), mult=emult(3), deg=3))
        if i > 0:
            add(("ew5", i), Fit("ew", 25.0, 40.0, "poly", wfun(5, i), base=asym_w(wi), mult=emult(0)))
            add(("gw5", i), Fit("gw", 40.0, 59.0, "fixed", wfun(5, i), base=asym_w(wi), mult=emult(6),
                               deg=2))
    return fits, consts


def cname(key):
    return "k" + "_".join(str(k) for k in key)


def emit(fits, consts, path):
    out = ["// Generated by tools/make_rys_fits.py; do not edit.",
           "// Polynomial coefficients highest power first (Horner); each group is a",
           "// table of RysPoly by root or weight index (and range), {nullptr, 0} where",
           "// nothing is fitted.", ""]
    groups = {}
    for key in sorted(fits, key=str):
        f = fits[key]
        out.append("constexpr double %s[] = {%s};" % (cname(key), ", ".join(repr(v) for v in f.c)))
        if f.d:
            out.append("constexpr double %s_inv[] = {%s};" % (cname(key), ", ".join(repr(v) for v in f.d)))
        groups.setdefault(key[0], []).append(key)
    out.append("")

    def ref(name, n):
        return "{%s, %d}" % (name, n) if n else "{nullptr, 0}"

    for g, keys in sorted(groups.items()):
        suffixes = [""] + (["_inv"] if any(fits[k].d for k in keys) else [])
        for suf in suffixes:
            def cell(key):
                if key not in fits:
                    return ref("", 0)
                n = len(fits[key].c) if suf == "" else len(fits[key].d)
                return ref(cname(key) + suf, n)
            ni = max(k[1] for k in keys) + 1
            if len(keys[0]) == 2:
                body = ", ".join(cell((g, i)) for i in range(ni))
                out.append("constexpr RysPoly k%s%s[%d] = {%s};" % (g, suf, ni, body))
            else:
                nr = max(k[2] for k in keys) + 1
                body = ", ".join("{" + ", ".join(cell((g, i, r)) for r in range(nr)) + "}"
                                 for i in range(ni))
                out.append("constexpr RysPoly k%s%s[%d][%d] = {%s};" % (g, suf, ni, nr, body))
    out.append("")
    for n in range(1, 6):
        r, w = consts[n]
        out.append("constexpr double kAsymR%d[] = {%s};" % (n, ", ".join(repr(float(v)) for v in r)))
        out.append("constexpr double kAsymW%d[] = {%s};" % (n, ", ".join(repr(float(v)) for v in w)))
        us, ws = small_slopes(n)
        out.append("constexpr double kSmallU%d[][2] = {%s};" %
                   (n, ", ".join("{%r, %r}" % (float(a), float(b)) for a, b in us)))
        out.append("constexpr double kSmallW%d[][2] = {%s};" %
                   (n, ", ".join("{%r, %r}" % (float(a), float(b)) for a, b in ws)))
    with open(path, "w") as fh:
        fh.write("\n".join(out) + "\n")


def main():
    fits, consts = build()
    emit(fits, consts, os.path.join(os.path.dirname(__file__), "..", "integrals", "engine", "rys_fits.inc"))
    worst = max(f.err for f in fits.values())
    print("worst single-fit error %.2e" % worst)
    return 0


if __name__ == "__main__":
    sys.exit(main())
