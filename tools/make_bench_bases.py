#!/usr/bin/python3
"""Library files of the benchmark scripts.

Usage: make_bench_bases.py [DIR]     (default bench/data)

Writes DIR/def2-tzvp.bas (H, C, N, O: segmented, spherical d and f) from
Debian's psi4-data def2-tzvp.gbs, and DIR/cc-pvtz.bas, DIR/cc-pvqz.bas
(H and C, spherical; the general contractions as psi4-data lists them, one
shell per contraction) for the engine timings, in the basis reader's
10-column fields, with the helpers of make_ecp_jobs.py; beside cc-pvtz.bas,
DIR/cc-pvtz.psi4: a psi4 basis block of the same rounded numbers, so that
both programs of bench/scf_benzene.sh compute the same energy.
"""
import os
import sys

from make_ecp_jobs import bas_text, gbs_element, psi4_basis

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "bench", "data")
    os.makedirs(out, exist_ok=True)
    elements = {s: gbs_element("def2-tzvp", s) for s in ["H", "C", "N", "O"]}
    with open(os.path.join(out, "def2-tzvp.bas"), "w") as f:
        f.write(bas_text("DEF2-TZVP from psi4-data def2-tzvp.gbs (exponents and coefficients rounded to "
                         "10 columns)", elements, False))
    for name in ["cc-pvtz", "cc-pvqz"]:
        elements = {s: gbs_element(name, s) for s in ["H", "C"]}
        with open(os.path.join(out, name + ".bas"), "w") as f:
            f.write(bas_text(name.upper() + " from psi4-data " + name + ".gbs (exponents and "
                             "coefficients rounded to 10 columns)", elements, False))
        if name == "cc-pvtz":
            with open(os.path.join(out, name + ".psi4"), "w") as f:
                f.write(psi4_basis(elements, False))


if __name__ == "__main__":
    main()
