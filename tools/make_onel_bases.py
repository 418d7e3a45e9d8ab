#!/usr/bin/python3
"""Basis files of the one-electron integral tests, from Debian's psi4-data.

Usage: make_onel_bases.py [--basisdir DIR] OUTDIR

Writes OUTDIR/6-31gs.bas (Cartesian d, sp shells), OUTDIR/cc-pv5z.bas
(spherical d, f, g, h) and OUTDIR/cc-pvtz.bas (spherical d, f) for H, C and
O, and OUTDIR/6-31+g-d.bas (6-31+G*, Cartesian d; the file name the deck
word "6-31+g*" looks for) for H, N and O, in the program's basis library layout
(tools/make_bastexts.py: type word, then 10-column fields). Each shell of the
Gaussian-94 file becomes one shell; the shell type follows the file's
"cartesian" or "spherical" heading.
"""
import argparse
import os
import sys
from decimal import Decimal

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_bastexts import shell_lines  # noqa: E402
from make_bastexts_ref import parse_gbs  # noqa: E402

# psi4-data file, output name, title, elements.
HCO = ["h", "c", "o"]
SETS = [("6-31gs", "6-31gs", "Water and formaldehyde 6-31G* (H, C, O), Cartesian d.", HCO),
        ("cc-pv5z", "cc-pv5z", "Water and formaldehyde cc-pV5Z (H, C, O), spherical d, f, g, h.", HCO),
        ("cc-pvtz", "cc-pvtz", "Water and formaldehyde cc-pVTZ (H, C, O), spherical d, f.", HCO),
        ("6-31pgs", "6-31+g-d", "Water and ammonia 6-31+G* (H, N, O), Cartesian d.", ["h", "n", "o"])]
WORDS = {True: {"S": "s", "P": "p", "SP": "l", "D": "d", "F": "f", "G": "g", "H": "h"},
         False: {"S": "s", "P": "p", "SP": "l", "D": "d6", "F": "f10", "G": "g15", "H": "h21"}}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--basisdir", default="/usr/share/psi4/basis")
    ap.add_argument("outdir")
    args = ap.parse_args()
    for name, out_name, title, elements in SETS:
        path = os.path.join(args.basisdir, name + ".gbs")
        with open(path) as f:
            spherical = f.readline().strip().lower() == "spherical"
        data = parse_gbs(path)
        lines = [title, f"Numbers from psi4-data {name}.gbs, cut to the 10-column fields."]
        for e in elements:
            lines.append("for       " + e)
            for t, prims in data[e]:
                rows = [[Decimal(x.replace("D", "E")) for x in p] for p in prims]
                lines += [l.rstrip() for l in shell_lines(WORDS[spherical][t], rows)]
        with open(os.path.join(args.outdir, out_name + ".bas"), "w") as out:
            out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
