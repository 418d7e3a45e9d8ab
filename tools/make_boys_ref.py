#!/usr/bin/python3
"""Reference values of the scaled Boys function for integrals/tests.

Writes integrals/tests/data/boys_ref.txt: one line "T G_0 .. G_26" per
argument, G_m(T) = (2/sqrt(pi)) gamma(m + 1/2, T) / (2 T^(m + 1/2)) by
mpmath at 40 digits. The arguments cover 0 to 100 with every table point,
cell edge and range boundary of the evaluators on both sides.
Run: /usr/bin/python3 tools/make_boys_ref.py
"""
import math

import mpmath as mp

import refdata

mp.mp.dps = 40


def g(m, T):
    return 2 / mp.sqrt(mp.pi) * refdata.boys_f(m, T)


def grid():
    ts = {0.0, 1e-300, 1e-15, 1e-8, 0.005, 0.01, 0.0151, 4.99, 4.995, 4.999, 5.01, 5.02,
          29.99, 30.0, 30.01, 30.5, 38.0, 43.99, 44.99, 60.0, 79.9, 80.0, 99.9, 100.0, 150.0,
          1e3, 1e5}
    for b in (5.0, 30.0, 44.0, 80.0, 100.0):
        ts.add(math.nextafter(b, 0.0))
        ts.add(b)
        ts.add(math.nextafter(b, 1e9))
    k = 0
    while 0.0537 * k + 0.0003 < 5:
        ts.add(0.0537 * k + 0.0003)
        k += 1
    k = 0
    while 5 + 0.313 * k < 44:
        ts.add(5 + 0.313 * k + 0.0071)
        k += 1
    k = 0
    while 44 + 1.13 * k < 100:
        ts.add(44 + 1.13 * k + 0.017)
        k += 1
    return sorted(ts)


def main():
    with refdata.open_data("boys_ref.txt", "make_boys_ref.py") as f:
        for T in grid():
            f.write("%r %s\n" % (T, refdata.nums(g(m, T) for m in range(27))))


if __name__ == "__main__":
    main()
