#!/usr/bin/python3
"""The basis library installed with XALv33 (basis/library/<name>.bas).

Usage: make_basis_library.py [DIR]     (default basis/library)

Converts Debian's psi4-data .gbs files (/usr/share/psi4/basis) into the
basis reader's library files, every element each file defines, with the
converter of make_ecp_jobs.py: element blocks in 10-column fields (numbers
rounded to what a field holds; Cartesian d, f, g as d6, f10, g15 where the
.gbs says "cartesian"), then the "effective core potential" section with
the pseudopotentials as the .gbs gives them. The file name is the basis
name as the basis card normalises it (def2-SVP -> def2-svp.bas). The
.gbs comments (sources and references) head each file, after "!".
"""
import os
import sys
import textwrap

from make_ecp_jobs import GBS, bas_text, read_gbs

HERE = os.path.dirname(os.path.abspath(__file__))

# Library file (psi4-data .gbs name) -> the basis set's own spelling.
SETS = {
    "def2-svp": "def2-SVP",
    "def2-tzvp": "def2-TZVP",
    "def2-tzvpp": "def2-TZVPP",
    "def2-qzvp": "def2-QZVP",
    "lanl2dz": "LANL2DZ",
    "cc-pvdz": "cc-pVDZ",
    "cc-pvtz": "cc-pVTZ",
    "cc-pvqz": "cc-pVQZ",
    "aug-cc-pvdz": "aug-cc-pVDZ",
    "aug-cc-pvtz": "aug-cc-pVTZ",
    "aug-cc-pvqz": "aug-cc-pVQZ",
}


def head(name, comments):
    """The lines before the first element block: a title and the .gbs
    comments, each beginning with "!" (so none reads as an element line or
    as the pseudopotential heading), at most 100 columns."""
    title = ("! %s from psi4-data 1.3.2 %s.gbs (tools/make_basis_library.py): exponents and "
             "coefficients rounded to the 10-column fields, pseudopotentials as given"
             % (SETS[name], name))
    out = textwrap.wrap(title, 100, subsequent_indent="! ")
    for c in comments:
        c = c.strip()
        c = c if c.startswith("!") else "! " + c
        out += textwrap.wrap(c, 100, subsequent_indent="! ") or ["!"]
    return "\n".join(out)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "basis", "library")
    out = os.path.normpath(out)
    os.makedirs(out, exist_ok=True)
    for name in SETS:
        cartesian, comments, elements = read_gbs(name)
        with open(os.path.join(out, name + ".bas"), "w") as f:
            f.write(bas_text(head(name, comments), elements, cartesian))
    print("%d library files from %s in %s" % (len(SETS), GBS, out))


if __name__ == "__main__":
    main()
