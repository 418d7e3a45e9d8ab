#!/usr/bin/python3
"""Prints a cluster of N water molecules (symbol x y z, bohr).

    tools/water_cluster.py N

The molecules sit on a cubic lattice of 5.4 bohr, each turned by angles of
its site, so every molecule has a different orientation.
"""
import math
import sys

WATER = [("O", 0.0, 0.0, -0.2214257965), ("H", 0.0, 1.4303925532, 0.8857031859),
         ("H", 0.0, -1.4303925532, 0.8857031859)]


def cluster(n):
    m = math.ceil(n ** (1 / 3) - 1e-9)
    k = 0
    for i in range(m):
        for j in range(m):
            for l in range(m):
                if k == n:
                    return
                a, b = 0.7 * k + 0.3, 1.1 * k + 0.5
                for s, x, y, z in WATER:
                    x1, y1 = x * math.cos(a) - y * math.sin(a), x * math.sin(a) + y * math.cos(a)
                    y2, z2 = y1 * math.cos(b) - z * math.sin(b), y1 * math.sin(b) + z * math.cos(b)
                    yield s, x1 + 5.4 * i, y2 + 5.4 * j, z2 + 5.4 * l
                k += 1


if __name__ == "__main__":
    for s, x, y, z in cluster(int(sys.argv[1])):
        print("%s %.8f %.8f %.8f" % (s, x, y, z))
