#!/usr/bin/python3
"""Constant tables and written harmonic forms of the pseudopotential integrals.

Usage: make_ecp_tables.py [--check] [DIR]     (default DIR: ecp/)

Writes DIR/angforms.inc and DIR/ecptables.inc; with --check it builds both
texts and compares them with the committed files (exit 1 on a difference).

angforms.inc: the real spherical harmonics Y(l,m) (Condon-Shortley phase,
cosine type m > 0, sine type m < 0) as polynomials in x, y, z: zonal forms
P_l(z) in powers of z alone, all others (-1)^|m| P_l^(|m|)(z) C_|m| or S_|m|
with z^2 replaced by 1 - x^2 - y^2 until z appears at most once. Each term
is held as s N(l,m) c with exact rational c and 4 pi N^2 (Python
fractions), square roots at 50 digits (mpmath), rounded once to the
nearest double; s = 4 pi for the angular kernels, s = 1 for the projector
expansion. Where a constant has a tabulated literal of its own,
that literal is used, after a check that it lies within 5 units in the last
place (projector constants: 3) of the exact value. One C++ function per
order: the zonal sums (orders 0..16), the general sums by parity class
(0..16) and the projector expansions (0..6). A term table of the scale 4 pi
forms serves the tests.

ecptables.inc: double factorials (m-1)!! for m = 0..41 (Preomega: exact
up to 30!!, 16 significant digits above), n!! for n = -1..61, n! for n =
0..61, 1/n!! for n = 0..41 (correctly rounded), binomials to 16, and the
5-, 10- and 20-point Gauss-Hermite rules.

Checks before writing: term counts per order (1, 3, 7, ..., 837; 4,077 to
16; 2,532 to 14; 64 zonal to 14; 81 zonal to 16; projector terms by
component), each written form against mpmath's spherical harmonics at 20
random unit vectors (1e-30), and the literals above.
"""
import os
import random
import sys
from fractions import Fraction as Fr
from math import comb, factorial

import mpmath as mp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_ghrules import rule  # noqa: E402

mp.mp.dps = 50
LMAX = 16
LPMAX = 6

# ---------------------------------------------------------------- polynomials
# A polynomial: dict (a, b, c) -> Fraction.


def padd(p, q, f=Fr(1)):
    for k, v in q.items():
        p[k] = p.get(k, Fr(0)) + f * v
    return p


def pmul(p, q):
    r = {}
    for (a1, b1, c1), v1 in p.items():
        for (a2, b2, c2), v2 in q.items():
            k = (a1 + a2, b1 + b2, c1 + c2)
            r[k] = r.get(k, Fr(0)) + v1 * v2
    return r


def legendre(l):
    """Coefficients of P_l(z): list index p -> Fraction."""
    c = [Fr(0)] * (l + 1)
    for k in range(l // 2 + 1):
        c[l - 2 * k] = Fr((-1) ** k * comb(l, k) * comb(2 * l - 2 * k, l), 2 ** l)
    return c


def deriv(c, m):
    for _ in range(m):
        c = [c[p + 1] * (p + 1) for p in range(len(c) - 1)] or [Fr(0)]
    return c


def reduce_z(p):
    """z^2 -> 1 - x^2 - y^2 until no power of z above 1 remains."""
    out = {}
    work = dict(p)
    while work:
        (a, b, c), v = work.popitem()
        if v == 0:
            continue
        if c < 2:
            out[(a, b, c)] = out.get((a, b, c), Fr(0)) + v
            continue
        for k, f in (((a, b, c - 2), 1), ((a + 2, b, c - 2), -1), ((a, b + 2, c - 2), -1)):
            work[k] = work.get(k, Fr(0)) + f * v
    return {k: v for k, v in out.items() if v != 0}


def written_form(l, m):
    """(4 pi N^2 as a Fraction, polynomial q) with Y(l,m) = N q."""
    am = abs(m)
    if m == 0:
        leg = legendre(l)
        return Fr(2 * l + 1), {(0, 0, p): v for p, v in enumerate(leg) if v != 0}
    d = deriv(legendre(l), am)
    zpart = {(0, 0, p): v for p, v in enumerate(d) if v != 0}
    xy = {}
    for s in range(am + 1):
        if (m > 0 and s % 2 == 0) or (m < 0 and s % 2 == 1):
            sign = (-1) ** (s // 2) if m > 0 else (-1) ** ((s - 1) // 2)
            xy[(am - s, s, 0)] = Fr(sign * comb(am, s))
    q = pmul(zpart, xy)
    q = {k: v * (-1) ** am for k, v in q.items()}
    q = reduce_z(q)
    n2 = Fr(2 * (2 * l + 1) * factorial(l - am), factorial(l + am))
    return n2, q


def parity_class(l, m):
    if m == 0:
        return (0, 0, l % 2)
    if m > 0:
        return (m % 2, 0, (l - m) % 2)
    return ((-m + 1) % 2, 1, (l + m) % 2)


def term_order(k):
    # Falling total degree, then falling x, then falling y.
    a, b, c = k
    return (-(a + b + c), -a, -b)


FORMS = {}
for _l in range(LMAX + 1):
    for _m in range(-_l, _l + 1):
        FORMS[(_l, _m)] = written_form(_l, _m)

# ---------------------------------------------------------------- constants


def exact_const(l, m, c, scale4pi):
    n2, _ = FORMS[(l, m)]
    r = mp.mpf(n2.numerator) / n2.denominator
    if scale4pi:
        return mp.mpf(c.numerator) / c.denominator * mp.sqrt(4 * mp.pi * r)
    return mp.mpf(c.numerator) / c.denominator * mp.sqrt(r / (4 * mp.pi))


def ulp(x):
    import math
    return math.ulp(float(x))


# The tabulated literals: (l, m, monomial) -> text.
X, Y_, Z = (1, 0, 0), (0, 1, 0), (0, 0, 1)


def mono(s):
    a = s.count("x")
    b = s.count("y")
    c = s.count("z")
    for ch, e in (("x", 0), ("y", 1), ("z", 2)):
        for p in range(2, 7):
            if "%s%d" % (ch, p) in s:
                if e == 0:
                    a += p - 1
                elif e == 1:
                    b += p - 1
                else:
                    c += p - 1
    return (a, b, c)


LIT4PI = {}
LIT1 = {}


def lit(table, l, m, pairs):
    for s, v in pairs:
        table[(l, m, mono(s) if s != "1" else (0, 0, 0))] = v


lit(LIT4PI, 0, 0, [("1", "3.544907701811032")])
lit(LIT4PI, 1, -1, [("y", "-6.139960247678931")])
lit(LIT4PI, 1, 0, [("z", "6.139960247678931")])
lit(LIT4PI, 1, 1, [("x", "-6.139960247678931")])
lit(LIT4PI, 2, -2, [("xy", "13.72936849295654")])
lit(LIT4PI, 2, -1, [("yz", "-13.72936849295654")])
lit(LIT4PI, 2, 0, [("z2", "11.88998189281803"), ("1", "-3.963327297606011")])
lit(LIT4PI, 2, 1, [("xz", "-13.72936849295654")])
lit(LIT4PI, 2, 2, [("x2", "6.864684246478268"), ("y2", "-6.864684246478268")])
lit(LIT4PI, 3, -3, [("y3", "7.414706429645167"), ("x2y", "-22.2441192889355")])
lit(LIT4PI, 3, -2, [("xyz", "36.32449469032864")])
lit(LIT4PI, 3, -1, [("x2y", "28.71703451903279"), ("y3", "28.71703451903279"),
                    ("y", "-22.97362761522623")])
lit(LIT4PI, 3, 0, [("z3", "23.44736049917376"), ("z", "-14.06841629950425")])
lit(LIT4PI, 3, 1, [("x3", "28.71703451903279"), ("xy2", "28.71703451903279"),
                   ("x", "-22.97362761522623")])
lit(LIT4PI, 3, 2, [("x2z", "18.16224734516432"), ("y2z", "-18.16224734516432")])
lit(LIT4PI, 3, 3, [("xy2", "22.2441192889355"), ("x3", "-7.414706429645167")])
lit(LIT4PI, 4, -2, [("xy", "71.3398913569082"), ("x3y", "-83.22987324972623"),
                    ("xy3", "-83.22987324972623")])
lit(LIT4PI, 4, 0, [("z4", "46.5269135862698"), ("z2", "-39.88021164537411"),
                   ("1", "3.988021164537411")])
lit(LIT4PI, 4, 2, [("x2", "35.6699456784541"), ("y2", "-35.6699456784541"),
                   ("x4", "-41.61493662486312"), ("y4", "41.61493662486312")])
lit(LIT4PI, 4, 4, [("x4", "7.864483795364389"), ("y4", "7.864483795364389"),
                   ("x2y2", "-47.18690277218633")])
lit(LIT4PI, 5, 2, [("x2z", "60.23735979353852"), ("y2z", "-60.23735979353852"),
                   ("x4z", "-90.35603969030778"), ("y4z", "90.35603969030778")])
lit(LIT4PI, 6, 0, [("1", "-3.994170776770902")])
lit(LIT4PI, 16, 0, [("z16", "186773.1876130107"), ("z14", "-722992.9843084282"),
                    ("z12", "1134351.061587362"), ("z10", "-924286.0501822947"),
                    ("z8", "415928.7225820326"), ("z6", "-101269.6020199732"),
                    ("z4", "12055.90500237776"), ("z2", "-543.8754136411018"),
                    ("1", "3.999083923831631")])

lit(LIT1, 0, 0, [("1", "0.2820947917738782")])
lit(LIT1, 1, -1, [("y", "-0.4886025119029199")])
lit(LIT1, 1, 0, [("z", "0.4886025119029199")])
lit(LIT1, 1, 1, [("x", "-0.4886025119029199")])
lit(LIT1, 2, -2, [("xy", "1.092548430592079")])
lit(LIT1, 2, -1, [("yz", "-1.092548430592079")])
lit(LIT1, 2, 0, [("z2", "0.94617469575756"), ("1", "-0.31539156525252")])
lit(LIT1, 2, 1, [("xz", "-1.092548430592079")])
lit(LIT1, 2, 2, [("x2", "0.5462742152960396"), ("y2", "-0.5462742152960396")])
lit(LIT1, 3, -3, [("y3", "0.5900435899266435"), ("x2y", "-1.770130769779931")])
lit(LIT1, 3, -2, [("xyz", "2.890611442640554")])
lit(LIT1, 3, -1, [("y3", "2.285228997322329"), ("x2y", "2.285228997322329"),
                  ("y", "-1.828183197857863")])
lit(LIT1, 3, 0, [("z3", "1.865881662950577"), ("z", "-1.119528997770346")])
lit(LIT1, 3, 1, [("xy2", "2.285228997322329"), ("x3", "2.285228997322329"),
                 ("x", "-1.828183197857863")])
lit(LIT1, 3, 2, [("x2z", "1.445305721320277"), ("y2z", "-1.445305721320277")])
lit(LIT1, 3, 3, [("xy2", "1.770130769779931"), ("x3", "-0.5900435899266435")])
lit(LIT1, 4, -2, [("xy3", "-6.62322287030292"), ("x3y", "-6.62322287030292"),
                  ("xy", "5.67704817454536")])
lit(LIT1, 4, 0, [("z4", "3.702494142032151"), ("z2", "-3.173566407456129"),
                 ("1", "0.3173566407456129")])
lit(LIT1, 4, 2, [("y4", "3.31161143515146"), ("y2", "-2.83852408727268"),
                 ("x4", "-3.31161143515146"), ("x2", "2.83852408727268")])
lit(LIT1, 4, 4, [("y4", "0.6258357354491761"), ("x2y2", "-3.755014412695057"),
                 ("x4", "0.6258357354491761")])
lit(LIT1, 6, 0, [("z6", "14.68448572382217"), ("z4", "-20.02429871430295"),
                 ("z2", "6.674766238100985"), ("1", "-0.3178460113381421")])


def const_text(l, m, k, c, scale4pi, errors):
    ex = exact_const(l, m, c, scale4pi)
    table, tol = (LIT4PI, 5) if scale4pi else (LIT1, 3)
    if (l, m, k) in table:
        s = table[(l, m, k)]
        d = abs(mp.mpf(s) - ex) / ulp(ex)
        if d > tol:
            errors.append("literal %s of Y(%d,%d) %s: %.2f ulp from the exact value" % (s, l, m, k, d))
        return s
    return repr(float(ex))


# ---------------------------------------------------------------- checks


def check_forms(errors):
    counts = [sum(len(FORMS[(l, m)][1]) for m in range(-l, l + 1)) for l in range(LMAX + 1)]
    want = [1, 3, 7, 15, 25, 43, 64, 96, 131, 177, 231, 303, 379, 477, 580, 708, 837]
    if counts != want:
        errors.append("term counts by order %s, expected %s" % (counts, want))
    if sum(counts) != 4077 or sum(counts[:15]) != 2532:
        errors.append("total term counts %d, %d" % (sum(counts), sum(counts[:15])))
    zon = [len(FORMS[(l, 0)][1]) for l in range(LMAX + 1)]
    if sum(zon[:15]) != 64 or sum(zon) != 81:
        errors.append("zonal term counts %d, %d" % (sum(zon[:15]), sum(zon)))
    byc = [[len(FORMS[(l, m)][1]) for m in range(-l, l + 1)] for l in range(LPMAX + 1)]
    wantc = [[1], [1, 1, 1], [1, 1, 2, 1, 2], [2, 1, 3, 2, 3, 2, 2], [2, 2, 3, 3, 3, 3, 4, 2, 3],
             [3, 2, 5, 3, 6, 3, 6, 4, 5, 3, 3], [3, 3, 4, 5, 6, 6, 4, 6, 8, 5, 7, 3, 4]]
    if byc != wantc:
        errors.append("projector term counts by component %s" % byc)
    for (l, m), (_, q) in FORMS.items():
        cls = parity_class(l, m)
        for (a, b, c) in q:
            if (a % 2, b % 2, c % 2) != cls:
                errors.append("Y(%d,%d) term %s outside its class" % (l, m, (a, b, c)))
            if m != 0 and c > 1:
                errors.append("Y(%d,%d) keeps z^%d" % (l, m, c))
            if m == 0 and (a or b):
                errors.append("zonal Y(%d,0) holds x or y" % l)
    rnd = random.Random(20240611)
    for _ in range(20):
        v = [rnd.gauss(0, 1) for _ in range(3)]
        r = mp.sqrt(sum(mp.mpf(t) ** 2 for t in v))
        x, y, z = (mp.mpf(t) / r for t in v)
        theta = mp.acos(z)
        phi = mp.atan2(y, x)
        for (l, m), (n2, q) in FORMS.items():
            val = mp.sqrt(mp.mpf(n2.numerator) / n2.denominator / (4 * mp.pi)) * mp.fsum(
                mp.mpf(cf.numerator) / cf.denominator * x ** a * y ** b * z ** c
                for (a, b, c), cf in q.items())
            yc = mp.spherharm(l, abs(m), theta, phi)
            ref = yc.real if m == 0 else mp.sqrt(2) * (yc.real if m > 0 else yc.imag)
            if abs(val - ref) > mp.mpf(10) ** -30:
                errors.append("Y(%d,%d) differs from the harmonic at %s" % (l, m, (x, y, z)))


# ---------------------------------------------------------------- code


def tidx(a, b, c):
    parts = []
    if a:
        parts.append(str(a))
    if b:
        parts.append("%d * sy" % b if b != 1 else "sy")
    if c:
        parts.append("%d * sz" % c if c != 1 else "sz")
    return " + ".join(parts) if parts else "0"


def sum_text(terms):
    out = []
    for cst, k in terms:
        s = "%s * t[%s]" % (cst, tidx(*k))
        if out and s.startswith("-"):
            out.append("- " + s[1:])
        elif out:
            out.append("+ " + s)
        else:
            out.append(s)
    return " ".join(out)


def gen_forms(errors):
    o = []
    o.append("// Generated by tools/make_ecp_tables.py; do not edit.\n")
    o.append("// t points to T(i, j, k) of the monomial table; sy = n + 1, sz = (n + 1)^2.\n")
    o.append("// Constants: 4 pi N(l,m) c of each term (zonal and general sums), N(l,m) c\n")
    o.append("// (projector expansions).\n\n")
    # Zonal sums.
    for l in range(LMAX + 1):
        q = FORMS[(l, 0)][1]
        terms = [(const_text(l, 0, k, q[k], True, errors), k) for k in sorted(q, key=term_order)]
        o.append("inline double zonal_%d(const double* t, long sz) {\n" % l)
        o.append("  [[maybe_unused]] const long sy = 0;\n")
        o.append("  return %s;\n}\n" % sum_text(terms))
    o.append("using ZonalSum = double (*)(const double*, long);\n")
    o.append("constexpr ZonalSum kZonal[%d] = {%s};\n\n" %
             (LMAX + 1, ", ".join("zonal_%d" % l for l in range(LMAX + 1))))
    # General sums by parity class: cls = (i & 1) | (j & 1) << 1 | (k & 1) << 2.
    for l in range(LMAX + 1):
        o.append("inline double order_%d(int cls, const double* t, long sy, long sz, const double* Y) {\n" % l)
        o.append("  switch (cls) {\n")
        for cls in range(8):
            pc = (cls & 1, (cls >> 1) & 1, (cls >> 2) & 1)
            comps = [m for m in range(-l, l + 1) if parity_class(l, m) == pc]
            if not comps:
                continue
            o.append("    case %d:\n      return " % cls)
            parts = []
            for m in comps:
                q = FORMS[(l, m)][1]
                terms = [(const_text(l, m, k, q[k], True, errors), k) for k in sorted(q, key=term_order)]
                parts.append("Y[%d] * (%s)" % (l * l + l + m, sum_text(terms)))
            o.append(" +\n             ".join(parts) + ";\n")
        o.append("    default:\n      return 0.0;\n  }\n}\n")
    o.append("using OrderSum = double (*)(int, const double*, long, long, const double*);\n")
    o.append("constexpr OrderSum kOrder[%d] = {%s};\n\n" %
             (LMAX + 1, ", ".join("order_%d" % l for l in range(LMAX + 1))))
    # Projector expansions: term(a, b, c, d) gives the value of monomial
    # (i + a, j + b, k + c), d = a + b + c; g[m + lp] collects.
    for l in range(LPMAX + 1):
        o.append("template <class Term>\ninline void projector_%d(Term& term, double* g) {\n" % l)
        for m in range(-l, l + 1):
            q = FORMS[(l, m)][1]
            for k in sorted(q, key=term_order):
                cst = const_text(l, m, k, q[k], False, errors)
                o.append("  term(g[%d], %s, %d, %d, %d, %d);\n" % (m + l, cst, k[0], k[1], k[2], sum(k)))
        o.append("}\n")
    # Term table of the scale 4 pi forms (tests).
    rows = []
    for l in range(LMAX + 1):
        for m in range(-l, l + 1):
            q = FORMS[(l, m)][1]
            for k in sorted(q, key=term_order):
                rows.append("    {%d, %d, %d, %d, %d, %s}," % (l, m, k[0], k[1], k[2],
                                                              const_text(l, m, k, q[k], True, errors)))
    o.append("\nstruct FormTerm {\n  int l, m, a, b, c;\n  double value;\n};\n")
    o.append("constexpr FormTerm kFormTerms[%d] = {\n%s\n};\n" % (len(rows), "\n".join(rows)))
    prow = []
    for l in range(LPMAX + 1):
        for m in range(-l, l + 1):
            q = FORMS[(l, m)][1]
            for k in sorted(q, key=term_order):
                prow.append("    {%d, %d, %d, %d, %d, %s}," % (l, m, k[0], k[1], k[2],
                                                              const_text(l, m, k, q[k], False, errors)))
    o.append("constexpr FormTerm kProjectorTerms[%d] = {\n%s\n};\n" % (len(prow), "\n".join(prow)))
    return "".join(o)


def dfact(n):
    r = 1
    while n > 1:
        r *= n
        n -= 2
    return r


def dbl(v):
    return repr(float(v))


def gen_tables():
    o = ["// Generated by tools/make_ecp_tables.py; do not edit.\n\n"]
    # Preomega: D[m] = (m-1)!!, exact to 30!!, 16 significant digits above.
    vals = []
    for m in range(42):
        v = dfact(m - 1)
        vals.append("%d.0" % v if m <= 31 else "%.15e" % v)
    o.append("// (m-1)!! for m = 0..41.\nconstexpr double kDfm1[42] = {\n    %s};\n\n"
             % ",\n    ".join(vals))
    o.append("// n!! for n = -1..61 at [n + 1].\nconstexpr double kDfact[63] = {\n    %s};\n\n"
             % ",\n    ".join(dbl(dfact(n)) for n in range(-1, 62)))
    o.append("// n! for n = 0..61.\nconstexpr double kFact[62] = {\n    %s};\n\n"
             % ",\n    ".join(dbl(factorial(n)) for n in range(62)))
    o.append("// 1/n!! for n = 0..41.\nconstexpr double kInvDfact[42] = {\n    %s};\n\n"
             % ",\n    ".join(dbl(Fr(1, dfact(n))) for n in range(42)))
    o.append("// binom(n, k), n, k = 0..16, at [17 n + k].\nconstexpr double kBinom[289] = {\n")
    for n in range(17):
        o.append("    %s,\n" % ", ".join("%d.0" % (comb(n, k) if k <= n else 0) for k in range(17)))
    o.append("};\n\n")
    for n in (5, 10, 20):
        x, w = rule(n)
        for k in range(2 * n):
            exact = mp.gamma(mp.mpf(k + 1) / 2) if k % 2 == 0 else mp.mpf(0)
            if abs(mp.fsum(wi * xi ** k for xi, wi in zip(x, w)) - exact) > mp.mpf(10) ** -40:
                sys.exit("Gauss-Hermite rule %d fails at degree %d" % (n, k))
        o.append("// %d-point Gauss-Hermite rule (weight exp(-x^2)), nodes ascending.\n" % n)
        o.append("constexpr double kGh%dNode[%d] = {\n    %s};\n" % (n, n, ",\n    ".join(dbl(v) for v in x)))
        o.append("constexpr double kGh%dWeight[%d] = {\n    %s};\n\n" % (n, n, ",\n    ".join(dbl(v) for v in w)))
    return "".join(o)


def main():
    args = sys.argv[1:]
    check = "--check" in args
    args = [a for a in args if a != "--check"]
    folder = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ecp")
    errors = []
    check_forms(errors)
    texts = {"angforms.inc": gen_forms(errors), "ecptables.inc": gen_tables()}
    if errors:
        sys.exit("\n".join(errors))
    bad = False
    for name, text in texts.items():
        path = os.path.join(folder, name)
        if check:
            old = open(path).read() if os.path.exists(path) else None
            if old != text:
                print("%s differs from the generated text" % path)
                bad = True
        else:
            with open(path, "w") as f:
                f.write(text)
    if check:
        print("generated tables %s" % ("differ" if bad else "agree"))
        sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
