#!/usr/bin/python3
"""Element tables of Orvane's core library and the element lines of its
configuration file.

Writes
  viewer/core/elemdata.inc   one row per element index 0..112: symbol,
                             bonding length (bohr), mass, drawing radius,
                             colour (three floats)
  viewer/data/orvane.conf    everything from its "$atoms" line to the end:
                             the colour lines and one element line per
                             element H..Mt ("n radius red green blue", the
                             radius in angstrom, colours 0..255)

The viewer fixes a few values (the `kFixed*` tables below): the bonding
lengths of H..Ne and of the free valence "OO", the masses of H, He, C, N, O
and of the last element, the radii of H, C, N, O and the colours of H, C, N,
O. Every other value comes from Debian's Open Babel 3.1.1 element table,
read from libopenbabel.so.7 through ctypes:
  bonding length  2 x covalent radius (angstrom) x 1.88972666351, 2 decimals
                  (0 from Md on)
  mass            the standard atomic weight rounded to 3 decimals
  radius          the van der Waals radius in angstrom
  colour          Open Babel's element colour, 3 decimals
The four pseudo-elements after Mt ("bd", "lp", "OO", "XX") have mass 0,
radius 0.5 and colours of their own (OO cyan, the pick colour).

Run from anywhere: python3 tools/make_orvane_elements.py
"""
import ctypes
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
LIB = "/usr/lib/x86_64-linux-gnu/libopenbabel.so.7"
BOHR_PER_ANGSTROM = 1.88972666351

SYMBOLS = (
    "H He Li Be B C N O F Ne Na Mg Al Si P S Cl Ar K Ca Sc Ti V Cr Mn Fe Co Ni Cu "
    "Zn Ga Ge As Se Br Kr Rb Sr Y Zr Nb Mo Tc Ru Rh Pd Ag Cd In Sn Sb Te I Xe Cs Ba "
    "La Ce Pr Nd Pm Sm Eu Gd Tb Dy Ho Er Tm Yb Lu Hf Ta W Re Os Ir Pt Au Hg Tl Pb Bi "
    "Po At Rn Fr Ra Ac Th Pa U Np Pu Am Cm Bk Cf Es Fm Md No Lr Rf Db Sg Bh Hs Mt").split()
PSEUDO = ["bd", "lp", "OO", "XX"]
assert len(SYMBOLS) == 109

kFixedBondLen = {"H": 1.42, "He": 4.0, "Li": 5.1, "Be": 4.16, "B": 3.21, "C": 2.93, "N": 2.74,
                 "O": 2.74, "F": 2.65, "Ne": 6.0}
kFixedMass = {"H": 1.008, "He": 4.003, "C": 12.011, "N": 14.007, "O": 15.999, "Mt": 268.0}
kFixedRadius = {"H": 1.2, "C": 1.7, "N": 1.55, "O": 1.52}
kFixedColour = {"H": (1.0, 1.0, 1.0), "C": (0.565, 0.565, 0.565), "N": (0.188, 0.314, 0.973),
                "O": (1.0, 0.051, 0.051)}
kPseudo = {  # bond length, colour
    "bd": (0.0, (0.9, 0.9, 0.1)),
    "lp": (0.0, (0.9, 0.5, 0.9)),
    "OO": (0.525, (0.0, 1.0, 1.0)),
    "XX": (0.0, (0.6, 0.6, 0.6)),
}
FIRST_WITHOUT_LENGTH = SYMBOLS.index("Md")


def openbabel():
    lib = ctypes.CDLL(LIB)

    def fn(name, res):
        f = getattr(lib, name)
        f.restype = res
        f.argtypes = [ctypes.c_uint]
        return f

    sym = fn("_ZN9OpenBabel10OBElements9GetSymbolEj", ctypes.c_char_p)
    cov = fn("_ZN9OpenBabel10OBElements14GetCovalentRadEj", ctypes.c_double)
    vdw = fn("_ZN9OpenBabel10OBElements9GetVdwRadEj", ctypes.c_double)
    mass = fn("_ZN9OpenBabel10OBElements7GetMassEj", ctypes.c_double)
    rgb = lib._ZN9OpenBabel10OBElements6GetRGBEjPdS1_S1_
    rgb.argtypes = [ctypes.c_uint] + [ctypes.POINTER(ctypes.c_double)] * 3

    def colour(z):
        r, g, b = ctypes.c_double(), ctypes.c_double(), ctypes.c_double()
        rgb(z, ctypes.byref(r), ctypes.byref(g), ctypes.byref(b))
        return (r.value, g.value, b.value)

    return sym, cov, vdw, mass, colour


def rows():
    sym, cov, vdw, mass, colour = openbabel()
    out = []
    for i, s in enumerate(SYMBOLS):
        z = i + 1
        assert sym(z).decode() == s, (z, sym(z), s)
        if s in kFixedBondLen:
            blen = kFixedBondLen[s]
        elif i >= FIRST_WITHOUT_LENGTH:
            blen = 0.0
        else:
            blen = round(2.0 * cov(z) * BOHR_PER_ANGSTROM, 2)
        m = kFixedMass.get(s, round(mass(z), 3))
        rad = kFixedRadius.get(s, vdw(z))
        col = kFixedColour.get(s, tuple(round(c, 3) for c in colour(z)))
        out.append((s, blen, m, rad, col))
    for s in PSEUDO:
        blen, col = kPseudo[s]
        out.append((s, blen, 0.0, 0.5, col))
    return out


def num(x):
    t = repr(float(x))
    return t if ("e" in t or "." in t) else t + ".0"


def write_inc(table):
    path = os.path.join(ROOT, "viewer", "core", "elemdata.inc")
    with open(path, "w") as f:
        f.write("// Written by tools/make_orvane_elements.py: symbol, bonding length (bohr),\n"
                "// mass, drawing radius, colour. Do not edit by hand.\n")
        for s, blen, m, rad, col in table:
            f.write('{"%-2s", %sf, %sf, %sf, {%sf, %sf, %sf}},\n' %
                    (s, num(blen), num(m), num(rad), num(col[0]), num(col[1]), num(col[2])))


COLOURS = """\
# Colours (red, green, blue from 0 to 1): text and axes, disabled captions,
# the builder's and the viewer's background, graph background and curves.
foreground 1.0 1.0 1.0
disabledc 0.5 0.5 0.5
bg_builder 0.15 0.15 0.25
bg_viewer 0.0 0.0 0.0
plotbg 0.1 0.1 0.15
plotcolor 0.3 0.8 1.0
# Elements: number, drawing radius in angstrom (-1.0 gives 0.1), red, green,
# blue from 0 to 255.
"""


def write_conf(table):
    path = os.path.join(ROOT, "viewer", "data", "orvane.conf")
    with open(path) as f:
        text = f.read()
    head = text.split("\n$atoms\n")[0]
    with open(path, "w") as f:
        f.write(head + "\n$atoms\n" + COLOURS)
        for i, (s, blen, m, rad, col) in enumerate(table[:len(SYMBOLS)]):
            f.write("%d %.3f %d %d %d\n" % (i + 1, rad, *(int(round(255 * c)) for c in col)))


def main():
    table = rows()
    write_inc(table)
    write_conf(table)


if __name__ == "__main__":
    main()
