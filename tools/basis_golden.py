#!/usr/bin/python3
"""Expected basis file of a molecule from a basis library text.

Usage: basis_golden.py LIBRARY LABEL... > golden.basis

LABEL lists the atom labels of the molecule in order (o h1 h2). Each atom
takes the shells of every block whose element label equals its label with
the digits removed. The output follows the layout of the program's basis
file (F20.7 exponents and F10.7 coefficients, with more decimals where
those do not give the library's number back): the counts, then one block per distinct label with the shells as the
library gives them (one-primitive shells and "l" shells with empty
coefficients read as 1.0). Written independently of the program's reader
and writer, to serve as a golden file in its tests.
"""
import re
import sys

NFUN = {"s": 1, "p": 3, "l": 4, "d": 5, "d6": 6, "f": 7, "f10": 10}


def field(line, k):
    text = line[10 * k:10 * k + 10].replace(" ", "")
    return float(text) if text else 0.0


def read_blocks(path):
    blocks = []  # (label, [(type, [(exp, [coefs])])])
    for raw in open(path):
        line = raw.rstrip("\n").ljust(40)
        if line[:4].lower() == "for ":
            blocks.append((line[10:14].strip().lower(), []))
        elif blocks and line[:4].strip().lower() in NFUN:
            t = line[:4].strip().lower()
            blocks[-1][1].append((t, [(field(line, 1), [field(line, 2), field(line, 3)])]))
        elif blocks and line[:4] == "    " and line.strip():
            blocks[-1][1][-1][1].append((field(line, 1), [field(line, 2), field(line, 3)]))
    return blocks


def number(x, w):
    """x in w columns: F(w).7 when that reads back as x, else the fewest
    more decimals that do, at most what the columns hold (a fraction drops
    its leading zero for one more)."""
    best = "%*.7f" % (w, x)
    if len(best) > w or float(best) == x:
        return best
    for d in range(8, 18):
        t = "%.*f" % (d, x)
        if len(t) > w and re.match(r"-?0\.", t):
            t = t.replace("0.", ".", 1)
        if len(t) > w:
            break
        best = t.rjust(w)
        if float(t) == x:
            break
    return best


def main():
    blocks = read_blocks(sys.argv[1])
    atoms = [re.sub(r"\d", "", a) for a in sys.argv[2:]]
    shells = {}
    for label, sh in blocks:
        for t, prims in sh:
            ncoef = 2 if t == "l" else 1
            fixed = []
            for i, (e, c) in enumerate(prims):
                c = c[:ncoef]
                if t == "l" or len(prims) == 1 or i == 0:
                    c = [x if x != 0.0 else 1.0 for x in c]
                fixed.append((e, c))
            shells.setdefault(label, []).append((t, fixed))
    ncf = sum(NFUN[t] for a in atoms for t, _ in shells.get(a, []))
    ncs = sum(len(shells.get(a, [])) for a in atoms)
    nsh = sum(len(p) for a in atoms for _, p in shells.get(a, []))
    out = ["$nbasis %6d" % ncf, "$nshell %6d" % ncs, "$nprim  %6d" % nsh, "$basis"]
    for label in dict.fromkeys(atoms):
        if label not in shells:
            continue
        out.append("for       " + label.ljust(8))
        for t, prims in shells[label]:
            for i, (e, c) in enumerate(prims):
                head = t.ljust(3) + "   " if i == 0 else " " * 6
                out.append(head + number(e, 20) + "".join("  " + number(x, 10) for x in c))
    out.append("$end")
    print("\n".join(out))


main()
