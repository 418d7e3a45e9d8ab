#!/usr/bin/python3
"""Reference overlaps of two normalised Slater orbitals, by quadrature.

Usage: make_semi_overlap_ref.py [OUT]
       (default OUT: properties/semi/tests/data/stoov_ref.txt)

Each line: n_A l_A n_B l_B m zeta_A zeta_B R S. The orbitals are
N r^(n-1) exp(-zeta r) Y_lm with N = (2 zeta)^(n+1/2) / sqrt((2n)!) and the
real normalised spherical harmonic of |m| (cos(m phi) part), each atom's z
axis pointing towards the other atom and the perpendicular axes common.
R in Angstrom, converted with 1.889725991249198 bohr per Angstrom;
exponents in bohr^-1. The overlap is integrated with mpmath (20 digits) in
prolate spheroidal coordinates: r_A = R/2 (xi + eta), r_B = R/2 (xi - eta),
cos(theta_A) = (1 + xi eta) / (xi + eta), cos(theta_B) = (1 - xi eta) /
(xi - eta), volume element (R/2)^3 (xi^2 - eta^2) dxi deta dphi.
"""
import os
import sys

import mpmath as mp

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.join(HERE, "..", "properties", "semi", "tests", "data", "stoov_ref.txt")
BOHR_PER_ANGSTROM = mp.mpf("1.889725991249198")

# (n_A, l_A, n_B, l_B, m, zeta_A, zeta_B, R in Angstrom): every pair of
# principal quantum numbers 1..5, every (l_A, l_B, m) with l, m <= 2, short
# and long distances, equal and unequal exponents.
CASES = [
    (1, 0, 1, 0, 0, "1.2", "1.2", "0.74"),
    (1, 0, 3, 0, 0, "1.3", "2.1", "1.4"),
    (1, 0, 3, 1, 0, "1.0", "1.7", "1.3"),
    (1, 0, 3, 2, 0, "1.1", "1.5", "1.5"),
    (1, 0, 4, 1, 0, "0.97", "1.9", "1.5"),
    (1, 0, 5, 0, 0, "1.2", "2.3", "1.7"),
    (1, 0, 5, 2, 0, "1.0", "1.9", "1.8"),
    (2, 0, 3, 0, 0, "1.6", "1.9", "1.8"),
    (2, 1, 3, 1, 0, "1.7", "1.5", "1.8"),
    (2, 1, 3, 1, 1, "1.7", "1.5", "1.8"),
    (2, 1, 3, 2, 0, "1.6", "1.2", "2.0"),
    (2, 1, 3, 2, 1, "1.6", "1.2", "2.0"),
    (2, 0, 4, 2, 0, "1.8", "1.4", "2.2"),
    (2, 1, 5, 1, 1, "2.3", "1.6", "2.1"),
    (3, 0, 3, 0, 0, "1.8", "1.8", "2.0"),
    (3, 1, 3, 1, 0, "1.5", "1.5", "2.0"),
    (3, 1, 3, 1, 1, "1.5", "1.3", "0.9"),
    (3, 2, 3, 2, 0, "1.3", "1.1", "2.4"),
    (3, 2, 3, 2, 1, "1.3", "1.1", "2.4"),
    (3, 2, 3, 2, 2, "1.3", "1.1", "2.4"),
    (3, 0, 4, 1, 0, "2.2", "1.6", "2.3"),
    (3, 1, 4, 2, 1, "1.6", "1.4", "2.5"),
    (3, 2, 4, 2, 2, "1.2", "1.5", "2.6"),
    (3, 1, 5, 0, 0, "1.9", "2.4", "2.5"),
    (4, 0, 4, 0, 0, "2.0", "1.5", "2.4"),
    (4, 1, 4, 1, 1, "1.7", "1.7", "2.4"),
    (4, 1, 4, 2, 0, "1.6", "1.3", "3.0"),
    (4, 2, 4, 2, 2, "1.4", "1.4", "2.8"),
    (4, 0, 5, 1, 0, "2.1", "1.8", "2.9"),
    (4, 2, 5, 2, 1, "1.5", "1.3", "3.1"),
    (5, 0, 5, 0, 0, "2.3", "2.0", "3.0"),
    (5, 1, 5, 1, 0, "1.9", "1.7", "3.2"),
    (5, 1, 5, 2, 1, "1.8", "1.6", "3.3"),
    (5, 2, 5, 2, 0, "1.6", "1.5", "3.4"),
    (5, 2, 5, 2, 2, "1.6", "1.5", "3.4"),
    (5, 2, 5, 2, 1, "1.2", "2.0", "1.2"),
    (2, 1, 2, 1, 0, "1.8", "0.9", "4.5"),
    (3, 1, 2, 0, 0, "1.4", "2.6", "1.0"),
]


def assoc_legendre(l, m, x):
    """P_l^m(x) without the Condon-Shortley phase, l <= 2."""
    s = mp.sqrt(1 - x * x) if m else mp.mpf(1)
    if l == 0:
        return mp.mpf(1)
    if l == 1:
        return x if m == 0 else s
    if m == 0:
        return (3 * x * x - 1) / 2
    if m == 1:
        return 3 * x * s
    return 3 * s * s


def harmonic_norm(l, m):
    f = mp.factorial(l - m) / mp.factorial(l + m)
    return mp.sqrt((2 * l + 1) * f / (4 * mp.pi if m == 0 else 2 * mp.pi))


def radial_norm(n, z):
    return (2 * z) ** (n + mp.mpf(1) / 2) / mp.sqrt(mp.factorial(2 * n))


def overlap(na, la, nb, lb, m, za, zb, r):
    za, zb = mp.mpf(za), mp.mpf(zb)
    R = mp.mpf(r) * BOHR_PER_ANGSTROM
    h = R / 2

    def f(xi, eta):
        ra, rb = h * (xi + eta), h * (xi - eta)
        ca, cb = (1 + xi * eta) / (xi + eta), (1 - xi * eta) / (xi - eta)
        return (ra ** (na - 1) * rb ** (nb - 1) * mp.exp(-za * ra - zb * rb) *
                assoc_legendre(la, m, ca) * assoc_legendre(lb, m, cb) * h ** 3 * (xi * xi - eta * eta))

    phi = 2 * mp.pi if m == 0 else mp.pi
    pre = (radial_norm(na, za) * radial_norm(nb, zb) * harmonic_norm(la, m) * harmonic_norm(lb, m) * phi)
    return pre * mp.quad(f, [1, 2, 6, mp.inf], [-1, 0, 1])


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT
    mp.mp.dps = 20
    lines = ["# Overlaps of normalised Slater orbitals by quadrature (tools/make_semi_overlap_ref.py).",
             "# n_A l_A n_B l_B m zeta_A zeta_B R(Angstrom) S"]
    for c in CASES:
        s = overlap(*c)
        lines.append("%d %d %d %d %d %s %s %s %s" % (c + (mp.nstr(s, 20),)))
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "w") as fh:
        fh.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
