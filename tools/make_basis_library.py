#!/usr/bin/python3
"""The basis library installed with XALv33 (basis/library/<name>.bas).

Usage: make_basis_library.py [DIR]     (default basis/library)
       make_basis_library.py --gbs-excerpts [FILE]
                                (default basis/tests/data/library_gbs.txt)

Converts Debian's psi4-data .gbs files (/usr/share/psi4/basis) into the
basis reader's library files, every element each file defines, with the
converter of make_ecp_jobs.py: element blocks in 10-column fields (numbers
rounded to what a field holds; Cartesian d, f, g as d6, f10, g15 where the
.gbs says "cartesian"), then the "effective core potential" section with
the pseudopotentials as the .gbs gives them. The file name is the basis
name as the basis card normalises it (def2-SVP -> def2-svp.bas). The
.gbs comments (sources and references) head each file, after "!".

--gbs-excerpts writes the reference of the library's round-trip test: the
.gbs lines, as they stand, of one element of each library file (EXCERPTS),
its basis block and its pseudopotential, each record "gbs <name> <element>
<cartesian|spherical>", the lines, "end".
"""
import os
import re
import sys
import textwrap

from make_ecp_jobs import GBS, bas_text, read_gbs

HERE = os.path.dirname(os.path.abspath(__file__))

# Library file -> (psi4-data .gbs name, the basis set's own spelling).
# psi4-data's 6-311g_d_ is its 6-311gs with Cr and Ni added; the other
# Pople files are the same under both spellings (6-31gs and 6-31g_d_).
SETS = {
    "def2-svp": ("def2-svp", "def2-SVP"),
    "def2-tzvp": ("def2-tzvp", "def2-TZVP"),
    "def2-tzvpp": ("def2-tzvpp", "def2-TZVPP"),
    "def2-qzvp": ("def2-qzvp", "def2-QZVP"),
    "lanl2dz": ("lanl2dz", "LANL2DZ"),
    "cc-pvdz": ("cc-pvdz", "cc-pVDZ"),
    "cc-pvtz": ("cc-pvtz", "cc-pVTZ"),
    "cc-pvqz": ("cc-pvqz", "cc-pVQZ"),
    "aug-cc-pvdz": ("aug-cc-pvdz", "aug-cc-pVDZ"),
    "aug-cc-pvtz": ("aug-cc-pvtz", "aug-cc-pVTZ"),
    "aug-cc-pvqz": ("aug-cc-pvqz", "aug-cc-pVQZ"),
    "6-31g-d": ("6-31gs", "6-31G*"),
    "6-31g-dp": ("6-31gss", "6-31G**"),
    "6-31+g-d": ("6-31pgs", "6-31+G*"),
    "6-311g-d": ("6-311g_d_", "6-311G(d)"),
    "6-311g-dp": ("6-311gss", "6-311G**"),
    "6-311+g-d": ("6-311pgs", "6-311+G*"),
    "6-311++g-dp": ("6-311ppgss", "6-311++G**"),
}


def gbs_of(name):
    """The library file's set as read_gbs gives it (the Pople sets with
    their sp shells kept)."""
    return read_gbs(SETS[name][0], keep_sp=name.startswith("6-3"))


# One element of each file for the round-trip test, and why that one.
EXCERPTS = [
    ("def2-svp", "I", "28-electron potential, local f; coefficients with exponents"),
    ("def2-tzvp", "Sn", "potential, f shell"),
    ("def2-tzvpp", "Rb", "an f shell given by its exponent alone"),
    ("def2-qzvp", "Kr", "exponent 11713823.008 (one decimal fits), coefficient 5.69e-6, g"),
    ("lanl2dz", "U", "Cartesian d and f, potential with local g and powers 0 and 1"),
    ("cc-pvdz", "C", "two s contractions over one set of exponents"),
    ("cc-pvtz", "Br", "19-primitive s shells, f"),
    ("cc-pvqz", "Zn", "h shell"),
    ("aug-cc-pvdz", "O", "diffuse shells"),
    ("aug-cc-pvtz", "Cl", "diffuse shells, f"),
    ("aug-cc-pvqz", "Sc", "coefficient -5.350285E-08 (8 decimals fit)"),
    ("6-31g-d", "Fe", "sp shells, Cartesian d"),
    ("6-31g-dp", "H", "the p shell of hydrogen"),
    ("6-31+g-d", "Cl", "a diffuse sp shell"),
    ("6-311g-d", "Ni", "an element of 6-311G(d) that psi4-data's 6-311G* lacks, spherical d, f"),
    ("6-311g-dp", "Br", "s, p and d shells, no sp (Ga-Kr)"),
    ("6-311+g-d", "K", "sp shells, spherical d"),
    ("6-311++g-dp", "Na", "a diffuse sp shell, spherical d"),
]


def gbs_excerpt(name, sym):
    """The .gbs lines of an element: its basis block up to "****", and its
    potential from the "-ECP" line up to the next element or the end."""
    lines = open(os.path.join(GBS, SETS[name][0] + ".gbs")).read().splitlines()
    out = []
    for i, line in enumerate(lines):
        w = line.split()
        if (w == [sym, "0"] and not out and i + 1 < len(lines)
                and "-ECP" not in lines[i + 1].upper()):
            j = i
            while not lines[j].startswith("****"):
                out.append(lines[j].rstrip())
                j += 1
            out.append("****")
        if w and w[0].upper() == sym.upper() + "-ECP":
            j = i
            while j < len(lines) and lines[j].strip() and not re.match(r"[A-Za-z]+ +0 *$", lines[j]):
                out.append(lines[j].rstrip())
                j += 1
    if not out:
        sys.exit("%s.gbs has no element %s" % (name, sym))
    return out


def write_excerpts(path):
    text = ["# The .gbs lines of one element of each file of basis/library, as psi4-data 1.3.2",
            "# gives them (tools/make_basis_library.py --gbs-excerpts): the reference of",
            "# basis/tests/test_library.cpp. Records: gbs <library file> <element> <heading>,",
            "# the lines, end."]
    for name, sym, why in EXCERPTS:
        cartesian = gbs_of(name)[0]
        text.append("# %s" % why)
        text.append("gbs %s %s %s" % (name, sym, "cartesian" if cartesian else "spherical"))
        text += gbs_excerpt(name, sym) + ["end"]
    with open(path, "w") as f:
        f.write("\n".join(text) + "\n")


def head(name, comments):
    """The lines before the first element block: a title and the .gbs
    comments, each beginning with "!" (so none reads as an element line or
    as the pseudopotential heading), at most 100 columns."""
    title = ("! %s from psi4-data 1.3.2 %s.gbs (tools/make_basis_library.py): exponents and "
             "coefficients rounded to the 10-column fields, pseudopotentials as given"
             % (SETS[name][1], SETS[name][0]))
    out = textwrap.wrap(title, 100, subsequent_indent="! ")
    for c in comments:
        c = c.strip()
        c = c if c.startswith("!") else "! " + c
        out += textwrap.wrap(c, 100, subsequent_indent="! ") or ["!"]
    return "\n".join(out)


def main():
    if sys.argv[1:2] == ["--gbs-excerpts"]:
        default = os.path.join(HERE, "..", "basis", "tests", "data", "library_gbs.txt")
        return write_excerpts(os.path.normpath(sys.argv[2] if len(sys.argv) > 2 else default))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "basis", "library")
    out = os.path.normpath(out)
    os.makedirs(out, exist_ok=True)
    for name in SETS:
        cartesian, comments, elements = gbs_of(name)
        with open(os.path.join(out, name + ".bas"), "w") as f:
            f.write(bas_text(head(name, comments), elements, cartesian))
    print("%d library files from %s in %s" % (len(SETS), GBS, out))


if __name__ == "__main__":
    main()
