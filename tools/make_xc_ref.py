#!/usr/bin/python3
"""High-precision reference values of exchange-correlation kernels for dft/tests.

Writes dft/tests/data/xc_mpref.txt: one line per point,
"kernel ra rb saa sbb sab E dE/dx(5) d2E/dxidxj(15, i <= j by rows)", with
x = (ra, rb, saa, sbb, sab) and E the energy per volume, from the published
formulas written out here again and differentiated by mpmath at 40 digits.
The points are where libxc 5.2.3 is not a usable reference (PW91 correlation
off zeta = 0 and its second derivatives; B88, OPTX and PBE correlation at
large reduced gradients).
Run: /usr/bin/python3 tools/make_xc_ref.py
"""
import os

import mpmath as mp
from mpmath import mpf

mp.mp.dps = 40
third = mpf(1) / 3


def pw92_fit(rs, a, a1, b1, b2, b3, b4):
    q = b1 * mp.sqrt(rs) + b2 * rs + b3 * rs ** mpf(1.5) + b4 * rs ** 2
    return -2 * a * (1 + a1 * rs) * mp.log(1 + 1 / (2 * a * q))


PW_P = [mpf(x) for x in ('0.0310907', '0.2137', '7.5957', '3.5876', '1.6382', '0.49294')]
PW_F = [mpf(x) for x in ('0.01554535', '0.20548', '14.1189', '6.1977', '3.3662', '0.62517')]
PW_A = [mpf(x) for x in ('0.0168869', '0.11125', '10.357', '3.6231', '0.88026', '0.49671')]


def pw92(ra, rb):
    rho = ra + rb
    rs = mp.cbrt(3 / (4 * mp.pi * rho))
    z = (ra - rb) / rho
    f = ((1 + z) ** (4 * third) + (1 - z) ** (4 * third) - 2) / (2 ** (4 * third) - 2)
    ep, ef, mac = pw92_fit(rs, *PW_P), pw92_fit(rs, *PW_F), pw92_fit(rs, *PW_A)
    return ep - mac * f * (1 - z ** 4) / mpf('1.709921') + (ef - ep) * f * z ** 4


def common(ra, rb, saa, sbb, sab):
    rho = ra + rb
    z = (ra - rb) / rho
    g = ((1 + z) ** (2 * third) + (1 - z) ** (2 * third)) / 2
    kf = mp.cbrt(3 * mp.pi ** 2 * rho)
    ks2 = 4 * kf / mp.pi
    t2 = (saa + sbb + 2 * sab) / (4 * g ** 2 * ks2 * rho ** 2)
    return rho, g, kf, ks2, t2


def pw91c(ra, rb, saa, sbb, sab):
    alpha, cc0, cx = mpf('0.09'), mpf('0.004235'), mpf('-0.001667212')
    nu = 16 / mp.pi * mp.cbrt(3 * mp.pi ** 2)
    beta = nu * cc0
    rho, g, kf, ks2, t2 = common(ra, rb, saa, sbb, sab)
    ec = pw92(ra, rb)
    a = (2 * alpha / beta) / (mp.exp(-2 * alpha * ec / (g ** 3 * beta ** 2)) - 1)
    h0 = g ** 3 * beta ** 2 / (2 * alpha) * mp.log(
        1 + (2 * alpha / beta) * (t2 + a * t2 ** 2) / (1 + a * t2 + a ** 2 * t2 ** 2))
    rs = mp.cbrt(3 / (4 * mp.pi * rho))
    cxc = mpf('0.001') * (mpf('2.568') + mpf('23.266') * rs + mpf('0.007389') * rs ** 2) / (
        1 + mpf('8.723') * rs + mpf('0.472') * rs ** 2 + mpf('0.07389') * rs ** 3)
    h1 = nu * (cxc - cc0 - 10 * cx / 7) * g ** 3 * t2 * mp.exp(-100 * g ** 4 * (ks2 / kf ** 2) * t2)
    return rho * (ec + h0 + h1)


def pbec(ra, rb, saa, sbb, sab):
    beta, gam = mpf('0.066725'), (1 - mp.log(2)) / mp.pi ** 2
    rho, g, kf, ks2, t2 = common(ra, rb, saa, sbb, sab)
    ec = pw92(ra, rb)
    a = (beta / gam) / (mp.exp(-ec / (gam * g ** 3)) - 1)
    h = gam * g ** 3 * mp.log(1 + (beta / gam) * t2 * (1 + a * t2) / (1 + a * t2 + a ** 2 * t2 ** 2))
    return rho * (ec + h)


def b88(ra, rb, saa, sbb, sab):
    beta = mpf('0.0042')

    def spin(r, s):
        x = mp.sqrt(s) / r ** (4 * third)
        return -beta * r ** (4 * third) * x ** 2 / (1 + 6 * beta * x * mp.asinh(x))
    return spin(ra, saa) + spin(rb, sbb)


def optx(ra, rb, saa, sbb, sab):
    a2, gam = mpf('1.43169'), mpf('0.006')

    def spin(r, s):
        y = gam * s / r ** (8 * third)
        return -a2 * r ** (4 * third) * (y / (1 + y)) ** 2
    return spin(ra, saa) + spin(rb, sbb)


POINTS = [
    ('xc2PW91c', pw91c, ('0.3', '0.2', '0.05', '0.02', '0.01')),
    ('xc2PW91c', pw91c, ('0.05', '0.05', '0.001', '1e-8', '2.2135943621178654e-6')),
    ('xc2PW91c', pw91c, ('0.001', '0.001', '1e-8', '1e-8', '-5e-9')),
    ('xc2PW91c', pw91c, ('0.02', '0.6', '0.004', '0.3', '-0.01')),
    ('xc2PBEc', pbec, ('0.3', '0.2', '0.05', '0.02', '0.01')),
    ('xc2PBEc', pbec, ('1e-6', '1e-6', '1e-8', '1e-8', '-5e-9')),
    ('xc2B88', b88, ('0.001', '0.05', '10', '1e-8', '0')),
    ('xc2OPTX', optx, ('1e-6', '1e-6', '1e-8', '1e-3', '0')),
]


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = os.path.join(root, 'dft', 'tests', 'data', 'xc_mpref.txt')
    lines = []
    for name, fn, pt in POINTS:
        x = [mpf(v) for v in pt]
        vals = [fn(*x)]
        for i in range(5):
            order = [0] * 5
            order[i] = 1
            vals.append(mp.diff(fn, x, tuple(order)))
        for i in range(5):
            for j in range(i, 5):
                order = [0] * 5
                order[i] += 1
                order[j] += 1
                vals.append(mp.diff(fn, x, tuple(order)))
        lines.append(' '.join([name] + list(pt) + [mp.nstr(v, 20) for v in vals]))
    with open(out, 'w') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
