#!/usr/bin/python3
"""Basis files of the one-electron integral tests, from Debian's psi4-data.

Usage: make_onel_bases.py [--basisdir DIR] OUTDIR

Writes OUTDIR/6-31gs.bas (Cartesian d, sp shells), OUTDIR/cc-pv5z.bas
(spherical d, f, g, h) and OUTDIR/cc-pvtz.bas (spherical d, f) for H, C and
O in the program's basis library layout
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

ELEMENTS = ["h", "c", "o"]
SETS = [("6-31gs", "Water and formaldehyde 6-31G* (H, C, O), Cartesian d."),
        ("cc-pv5z", "Water and formaldehyde cc-pV5Z (H, C, O), spherical d, f, g, h."),
        ("cc-pvtz", "Water and formaldehyde cc-pVTZ (H, C, O), spherical d, f.")]
WORDS = {True: {"S": "s", "P": "p", "SP": "l", "D": "d", "F": "f", "G": "g", "H": "h"},
         False: {"S": "s", "P": "p", "SP": "l", "D": "d6", "F": "f10", "G": "g15", "H": "h21"}}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--basisdir", default="/usr/share/psi4/basis")
    ap.add_argument("outdir")
    args = ap.parse_args()
    for name, title in SETS:
        path = os.path.join(args.basisdir, name + ".gbs")
        with open(path) as f:
            spherical = f.readline().strip().lower() == "spherical"
        data = parse_gbs(path)
        lines = [title, f"Numbers from psi4-data {name}.gbs, cut to the 10-column fields."]
        for e in ELEMENTS:
            lines.append("for       " + e)
            for t, prims in data[e]:
                rows = [[Decimal(x.replace("D", "E")) for x in p] for p in prims]
                lines += [l.rstrip() for l in shell_lines(WORDS[spherical][t], rows)]
        with open(os.path.join(args.outdir, name + ".bas"), "w") as out:
            out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
