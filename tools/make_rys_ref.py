#!/usr/bin/python3
"""Reference Rys roots and weights and Boys moments for integrals/tests.

Writes integrals/tests/data/rys_ref.txt: for every X of the grid one line
"F X F_0 .. F_17" (F_k = gamma(k + 1/2, X) / (2 X^(k + 1/2)) by mpmath's
incomplete gamma, independent of the moments of tools/rysexact.py) and for
n = 1..9 one line "R n X U_1..U_n W_1..W_n" (tools/rysexact.py). The grid
holds both sides of every range boundary of the evaluators.
Run: /usr/bin/python3 tools/make_rys_ref.py
"""
import math

import rysexact
import refdata



def grid():
    xs = {0.0, 1e-12, 1e-9, 1e-7, 2.9e-7, 3e-7, math.nextafter(3e-7, 1), 1e-6, 1e-4, 1e-2, 0.1}
    for b in (1, 3, 5, 10, 15, 20, 25, 33, 35, 40, 47, 53, 59, 180):
        xs.add(float(b))
        xs.add(math.nextafter(float(b), 100.0))
    k = 0
    while 0.61 * k + 0.0123 < 62:
        xs.add(0.61 * k + 0.0123)
        k += 1
    for x in (66.6, 75.0, 90.0, 123.4, 179.9, 250.0, 500.0, 1e3, 1e4, 1e5):
        xs.add(x)
    return sorted(xs)


def main():
    with refdata.open_data("rys_ref.txt", "make_rys_ref.py") as f:
        for X in grid():
            f.write("F %r %s\n" % (X, refdata.nums(refdata.boys_f(k, X) for k in range(18))))
            for n in range(1, 10):
                U, W = rysexact.roots_weights(X, n)
                f.write("R %d %r %s\n" % (n, X, refdata.nums(U + W)))


if __name__ == "__main__":
    main()
