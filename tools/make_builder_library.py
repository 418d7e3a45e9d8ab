#!/usr/bin/python3
"""Writes the builder's libraries into builder/library/:

  templates/  the 22 bond-configuration templates (NN-Name.xlr, an atom with
              its free valences "OO" at 0.525 angstrom) with their 32 x 32
              button pictures (NN-Name.xpm, NN-Name_dis.xpm, default.xpm);
  blocks/     element blocks per force-field folder (Sybyl5.2, Universal):
              <Sy>-<NN>.xlr, the template of configuration NN with the
              element at its centre, for the elements that have default
              types, one block for each type of the element;
  fragments/  fragment files (.xlf, coordinates in angstrom, bond codes + 1)
              in one folder per tab.

Geometry from ideal directions and internal coordinates (standard bond
lengths and angles); nothing is read from elsewhere.

Usage: tools/make_builder_library.py [output folder]
"""
import math
import os
import shutil
import sys

VALENCE = 0.525  # angstrom from its atom


def unit(v):
    n = math.sqrt(sum(c * c for c in v))
    return [c / n for c in v]


def sub(a, b):
    return [x - y for x, y in zip(a, b)]


def add(a, b):
    return [x + y for x, y in zip(a, b)]


def scale(a, s):
    return [x * s for x in a]


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def polar(theta_deg, phi_deg):
    t, p = math.radians(theta_deg), math.radians(phi_deg)
    return [math.sin(t) * math.cos(p), math.sin(t) * math.sin(p), math.cos(t)]


TET = math.degrees(math.acos(-1.0 / 3.0))  # 109.4712

# The 22 configurations in button order: name and the directions of the
# free valences (unit vectors from the centre).
def configurations():
    tet = [unit(v) for v in ([1, 1, 1], [-1, -1, 1], [-1, 1, -1], [1, -1, -1])]
    tri = [polar(90, a) for a in (90, 210, 330)]
    sq = [polar(90, a) for a in (0, 90, 180, 270)]
    ax = [[0, 0, 1], [0, 0, -1]]
    pent = [polar(90, 90 + 72 * k) for k in range(5)]
    half = math.degrees(math.acos(-1.0 / 3.0)) / 2
    prism = [polar(180 - 50.0, a) for a in (90, 210, 330)] + [polar(50.0, a) for a in (90, 210, 330)]
    return [
        ("Atom", []),
        ("Terminal", [[0, 1, 0]]),
        ("Linear", [[0, 1, 0], [0, -1, 0]]),
        ("Bent 120", [polar(90, 90), polar(90, 210)]),
        ("Bent 109", [polar(90, 90 - half), polar(90, 90 + half)]),
        ("Bent 90", [[0, 1, 0], [1, 0, 0]]),
        ("Trigonal Planar", tri),
        ("TShaped", [[0, 1, 0], [1, 0, 0], [-1, 0, 0]]),
        ("Trigonal 90", [[1, 0, 0], [0, 1, 0], [0, 0, 1]]),
        ("Square Planar", sq),
        ("SeeSaw", [polar(90, 30), polar(90, 150), [0, 0, 1], [0, 0, -1]]),
        ("Trigonal Bipyramidal", tri + ax),
        ("Square Pyramidal", sq + [[0, 0, 1]]),
        ("Octahedral", sq + ax),
        ("Trigonal Prismatic", prism),
        ("Pyramidal", tet[1:]),
        ("Pentagonal Planar", pent),
        ("Tetrahedral", tet),
        ("Pentagonal Pyramidal", pent + [[0, 0, 1]]),
        ("Square Pyramidal 4", [polar(100, a) for a in (0, 90, 180, 270)]),
        ("Trigonal Pyramidal 4", [[0, 0, 1]] + [polar(90, a) for a in (90, 210, 330)][:3]),
        ("Bipyramidal 2+2", [polar(90, 90), polar(90, 210), [0, 0, 1], [0, 0, -1]]),
    ]


def file_name(index, name):
    return "%02d-%s" % (index, name.replace(" ", "_"))


def write_xlr(path, centre, valences, syb="", uff=""):
    lines = ["$coord"]
    types = (" " + syb + " " + uff) if syb else ""
    lines.append("%14.8f%14.8f%14.8f %s%s" % (0.0, 0.0, 0.0, centre, types))
    for v in valences:
        p = scale(v, VALENCE)
        lines.append("%14.8f%14.8f%14.8f OO" % (p[0], p[1], p[2]))
    if valences:
        lines.append("$connectivity")
        for k in range(len(valences)):
            lines.append("%d %d 1" % (1, k + 2))
    lines.append("$end")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def write_xpm(path, valences, enabled):
    """A 32 x 32 picture: the valences as lines from the centre (a slight
    tilt shows depth), the atom as a disc."""
    n = 32
    grid = [["." for _ in range(n)] for _ in range(n)]
    c = (n - 1) / 2.0
    tilt = math.radians(20)

    def project(v):
        x, y, z = v
        y2 = y * math.cos(tilt) - z * math.sin(tilt)
        x2 = x + 0.35 * z
        return c + 12.5 * x2 / 1.2, c - 12.5 * y2 / 1.2

    for v in valences:
        ex, ey = project(v)
        steps = 40
        for s in range(steps + 1):
            t = s / steps
            px, py = int(round(c + (ex - c) * t)), int(round(c + (ey - c) * t))
            if 0 <= px < n and 0 <= py < n:
                grid[py][px] = "b"
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                px, py = int(round(ex)) + dx, int(round(ey)) + dy
                if 0 <= px < n and 0 <= py < n:
                    grid[py][px] = "v"
    for dx in range(-3, 4):
        for dy in range(-3, 4):
            if dx * dx + dy * dy <= 10:
                grid[int(c) + dy][int(c) + dx] = "a"
    colours = {".": "None", "b": "#C0C0C0" if enabled else "#808080",
               "a": "#4060FF" if enabled else "#707070", "v": "#FF4040" if enabled else "#909090"}
    out = ["/* XPM */", "static char *picture[] = {", '"%d %d %d 1",' % (n, n, len(colours))]
    for k, col in colours.items():
        out.append('"%s c %s",' % (k, col))
    for r, row in enumerate(grid):
        out.append('"%s"%s' % ("".join(row), "," if r < n - 1 else ""))
    out.append("};")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


# Symbols by atomic number (index 0 unused), hydrogen to lawrencium.
SYMBOLS = ("X H He Li Be B C N O F Ne Na Mg Al Si P S Cl Ar K Ca Sc Ti V Cr Mn Fe Co Ni Cu "
           "Zn Ga Ge As Se Br Kr Rb Sr Y Zr Nb Mo Tc Ru Rh Pd Ag Cd In Sn Sb Te I Xe Cs Ba La "
           "Ce Pr Nd Pm Sm Eu Gd Tb Dy Ho Er Tm Yb Lu Hf Ta W Re Os Ir Pt Au Hg Tl Pb Bi Po At "
           "Rn Fr Ra Ac Th Pa U Np Pu Am Cm Bk Cf Es Fm Md No Lr").split()


def block_symbol(sym):
    return sym if len(sym) == 2 else sym + "_"


# Sybyl 5.2 blocks: element, type name, configuration.
SYBYL_BLOCKS = [
    ("H", "H", 1), ("Li", "Li", 1), ("C", "C.3", 17), ("C", "C.2", 6), ("C", "C.1", 2),
    ("N", "N.3", 15), ("N", "N.2", 3), ("N", "N.pl3", 6), ("N", "N.1", 1), ("N", "N4", 17),
    ("O", "O.3", 4), ("O", "O.2", 1), ("F", "F", 1), ("Na", "Na", 1), ("Al", "Al", 6),
    ("Si", "Si", 17), ("P", "P.3", 15), ("P", "P.3", 17), ("S", "S.3", 4), ("S", "S.2", 1),
    ("S", "S.O", 15), ("Cl", "Cl", 1), ("K", "K", 1), ("Ca", "Ca", 2), ("Br", "Br", 1),
    ("I", "I", 1),
]

# Usual number of bonds of the main-group elements (the rest take the
# coordination of their UFF geometry).
MAIN_VALENCE = {"H": 1, "He": 0, "Li": 1, "Be": 2, "B": 3, "C": 4, "N": 3, "O": 2, "F": 1,
                "Ne": 0, "Na": 1, "Mg": 2, "Al": 3, "Si": 4, "P": 3, "S": 2, "Cl": 1, "Ar": 0,
                "K": 1, "Ga": 3, "Ge": 4, "As": 3, "Se": 2, "Br": 1, "Kr": 0, "Rb": 1, "In": 3,
                "Sn": 4, "Sb": 3, "Te": 2, "I": 1, "Xe": 0, "Cs": 1, "Tl": 3, "Pb": 4, "Bi": 3,
                "Po": 2, "At": 1, "Rn": 0, "Fr": 1}

# UFF type names in table order (entries 1..127).
UFF_NAMES = ("H_ H_b He4 Li Be3 B_3 B_2 C_3 C_R C_2 C_1 N_3 N_R N_2 N_1 O_3 O_3_z O_R O_2 O_1 "
             "F_ Ne4 Na Mg3 Al3 Si3 P_3+3 P_3+5 P_3+q S_3+2 S_3+4 S_3+6 S_R S_2 Cl Ar4 K_ Ca6 "
             "Sc3 Ti3 Ti6 V_3 Cr6 Mn6 Fe3 Fe6 Co6 Ni4 Cu3 Zn3 Ga3 Ge3 As3 Se3 Br Kr4 Rb Sr6 "
             "Y_3 Zr3 Nb3 Mo6 Mo3 Tc6 Ru6 Rh6 Pd4 Ag1 Cd3 In3 Sn3 Sb3 Te3 I_ Xe4 Cs Ba6 La3 "
             "Ce6 Pr6 Nd6 Pm6 Sm6 Eu6 Gd6 Tb6 Dy6 Ho6 Er6 Tm6 Yb6 Lu6 Hf3 Ta3 W_6 W_3+4 W_3+6 "
             "Re6 Re3 Os6 Ir6 Pt4 Au4 Hg1 Tl3 Pb3 Bi3 Po3 At Rn4 Fr Ra6 Ac6 Th6 Pa6 U_6 Np6 "
             "Pu6 Am6 Cm6 Bk6 Cf6 Es6 Fm6 Md6 No6 Lr6").split()


def uff_element(name):
    return name[:2].rstrip("_") if len(name) > 1 and name[1].islower() else name[0]


def uff_configuration(name, element):
    geometry = name[len(element):].lstrip("_")[:1]
    bonds = MAIN_VALENCE.get(element)
    if bonds is None:
        bonds = {"1": 2, "2": 3, "3": 4, "4": 4, "5": 5, "6": 6}.get(geometry, 1)
    if bonds == 0:
        return 0
    if bonds == 1:
        return 1
    if geometry == "1":
        return 2
    if bonds == 2:
        return 4 if geometry == "3" else 3 if geometry in ("2", "R") else 2 if geometry == "" else 5
    if bonds == 3:
        return 15 if geometry == "3" else 6
    if bonds == 4:
        return 9 if geometry == "4" else 17
    return {5: 11, 6: 13}[bonds]


def uff_blocks():
    seen = set()
    out = []
    for name in UFF_NAMES:
        element = uff_element(name)
        if element not in SYMBOLS:
            continue
        conf = uff_configuration(name, element)
        if (element, conf) in seen:
            continue
        seen.add((element, conf))
        out.append((element, name, conf))
    return out


# ---- fragments -------------------------------------------------------------

class Frag:
    """Atoms placed by internal coordinates (angstrom, degrees)."""

    def __init__(self):
        self.atoms = []  # (symbol, [x, y, z])
        self.bonds = []  # (i, j, code) 0-based, code 0 single .. 4 aromatic
        self.attach = None

    def add(self, sym, xyz):
        self.atoms.append((sym, list(xyz)))
        return len(self.atoms) - 1

    def zadd(self, sym, a, r, b=None, ang=None, c=None, tor=None, code=0):
        pa = self.atoms[a][1]
        if b is None:
            p = add(pa, [0, 0, r])
        else:
            pb = self.atoms[b][1]
            if c is None:
                # a point in a plane with any perpendicular
                u = unit(sub(pb, pa))
                w = [1, 0, 0] if abs(u[0]) < 0.9 else [0, 1, 0]
                pc = add(pb, cross(u, w))
            else:
                pc = self.atoms[c][1]
            bc = unit(sub(pb, pc))
            n = unit(cross(sub(pb, pa), bc))
            m = cross(n, unit(sub(pa, pb)))
            ab = unit(sub(pa, pb))
            t, d = math.radians(ang), math.radians(tor if tor is not None else 0.0)
            # direction from a, angle t to a->b, torsion d about a-b
            v = add(scale(ab, -math.cos(t)), add(scale(m, -math.sin(t) * math.cos(d)),
                                                 scale(n, math.sin(t) * math.sin(d))))
            p = add(pa, scale(unit(v), r))
        i = self.add(sym, p)
        self.bonds.append((a, i, code))
        return i

    def bond(self, i, j, code=0):
        self.bonds.append((i, j, code))

    def types(self, i):
        """Sybyl 5.2 and UFF type names from the element and bond codes."""
        sym = self.atoms[i][0]
        codes = [c for a, b, c in self.bonds if i in (a, b)]
        if sym == "OO":
            return "OO", ""
        if sym == "C":
            return (("C.ar", "C_R") if 4 in codes else ("C.1", "C_1") if 2 in codes else
                    ("C.2", "C_2") if 1 in codes else ("C.3", "C_3"))
        if sym == "N":
            return (("N.ar", "N_R") if 4 in codes else ("N.1", "N_1") if 2 in codes else
                    ("N.2", "N_2") if 1 in codes else ("N.3", "N_3"))
        if sym == "O":
            return ("O.2", "O_1" if 2 in codes else "O_2") if (1 in codes or 2 in codes) else ("O.3", "O_3")
        return {"H": ("H", "H_"), "Fe": ("OO", "Fe6"), "Cr": ("OO", "Cr6"), "Ni": ("OO", "Ni4")}[sym]

    def text(self):
        lines = ["$coord 1"]
        for i, (sym, p) in enumerate(self.atoms):
            syb, uff = self.types(i)
            words = []
            for a, b, code in self.bonds:
                if a == i:
                    words.append(" %d %d" % (b + 1, code + 1))
                elif b == i:
                    words.append(" %d %d" % (a + 1, code + 1))
            lines.append("%16.10f%16.10f%16.10f    %2s  %s %s B%s" % (p[0], p[1], p[2], sym, syb,
                                                              uff if uff else "  ", "".join(words)))
        if self.attach is not None:
            lines.append("$attach %d" % self.attach)
        lines.append("$end")
        return "\n".join(lines) + "\n"


def ring(sym_list, radius, codes, h_len, h_syms=None, pucker=0.0):
    f = Frag()
    n = len(sym_list)
    for k, s in enumerate(sym_list):
        a = 2 * math.pi * k / n
        z = pucker * (1 if k % 2 else -1)
        f.add(s, [radius * math.cos(a), radius * math.sin(a), z])
    for k in range(n):
        f.bond(k, (k + 1) % n, codes[k])
    for k in range(n):
        hs = (h_syms or ["H"] * n)[k]
        if not hs:
            continue
        a = 2 * math.pi * k / n
        p = f.atoms[k][1]
        if pucker == 0.0:
            f.add(hs, add(p, [h_len * math.cos(a), h_len * math.sin(a), 0.0]))
            f.bond(k, len(f.atoms) - 1)
        else:
            # two hydrogens: one axial, one equatorial
            s = 1 if k % 2 else -1
            f.add("H", add(p, [0, 0, s * h_len]))
            f.bond(k, len(f.atoms) - 1)
            eq = unit([math.cos(a), math.sin(a), -s * 0.33])
            f.add("H", add(p, scale(eq, h_len)))
            f.bond(k, len(f.atoms) - 1)
    return f


def benzene():
    return ring(["C"] * 6, 1.39, [4] * 6, 1.09)


def pyridine():
    return ring(["N", "C", "C", "C", "C", "C"], 1.39, [4] * 6, 1.09, [None, "H", "H", "H", "H", "H"])


def cyclohexane():
    return ring(["C"] * 6, 1.451, [0] * 6, 1.09, pucker=0.25)


def cyclopentane():
    f = Frag()
    r = 1.54 / (2 * math.sin(math.pi / 5))
    for k in range(5):
        a = 2 * math.pi * k / 5
        f.add("C", [r * math.cos(a), r * math.sin(a), 0.0])
    for k in range(5):
        f.bond(k, (k + 1) % 5)
    for k in range(5):
        a = 2 * math.pi * k / 5
        p = f.atoms[k][1]
        for s in (1, -1):
            d = unit([0.55 * math.cos(a), 0.55 * math.sin(a), s * 0.835])
            f.add("H", add(p, scale(d, 1.09)))
            f.bond(k, len(f.atoms) - 1)
    return f


def tetra_centre(sym, subs, length):
    """A centre with up to four substituents (symbol, length) tetrahedrally."""
    f = Frag()
    c = f.add(sym, [0, 0, 0])
    dirs = [unit(v) for v in ([1, 1, 1], [-1, -1, 1], [-1, 1, -1], [1, -1, -1])]
    for (s, r), d in zip(subs, dirs):
        f.add(s, scale(d, r))
        f.bond(c, len(f.atoms) - 1)
    return f


def methyl():
    f = tetra_centre("C", [("OO", VALENCE), ("H", 1.09), ("H", 1.09), ("H", 1.09)], 1.09)
    return f


def hydroxyl():
    f = Frag()
    o = f.add("O", [0, 0, 0])
    f.add("OO", [VALENCE, 0, 0])
    f.bond(o, 1)
    a = math.radians(108.5)
    f.add("H", [0.96 * math.cos(a), 0.96 * math.sin(a), 0])
    f.bond(o, 2)
    return f


def amino():
    return tetra_centre("N", [("OO", VALENCE), ("H", 1.01), ("H", 1.01)], 1.01)


def carboxyl():
    f = Frag()
    c = f.add("C", [0, 0, 0])
    f.add("OO", [-VALENCE, 0, 0])
    f.bond(c, 1)
    a1, a2 = math.radians(60), math.radians(-60)
    o1 = f.add("O", [1.21 * math.cos(a1), 1.21 * math.sin(a1), 0])
    f.bond(c, o1, 1)
    o2 = f.add("O", [1.34 * math.cos(a2), 1.34 * math.sin(a2), 0])
    f.bond(c, o2)
    h = f.zadd("H", o2, 0.97, c, 106.0, o1, 0.0)
    return f


def nitro():
    f = Frag()
    n = f.add("N", [0, 0, 0])
    f.add("OO", [-VALENCE, 0, 0])
    f.bond(n, 1)
    for a in (62.5, -62.5):
        f.add("O", [1.22 * math.cos(math.radians(a)), 1.22 * math.sin(math.radians(a)), 0])
        f.bond(n, len(f.atoms) - 1, 1)
    return f


def phenyl():
    f = benzene()
    # the first hydrogen becomes the free valence
    sym, p = f.atoms[6]
    c = f.atoms[0][1]
    f.atoms[6] = ("OO", add(c, scale(unit(sub(p, c)), VALENCE)))
    return f


def water():
    f = Frag()
    o = f.add("O", [0, 0, 0])
    for a in (90 - 52.25, 90 + 52.25):
        f.add("H", [0.9572 * math.cos(math.radians(a)), 0.9572 * math.sin(math.radians(a)), 0])
        f.bond(o, len(f.atoms) - 1)
    return f


def methanol():
    f = Frag()
    c = f.add("C", [0, 0, 0])
    o = f.zadd("O", c, 1.43)
    h = f.zadd("H", o, 0.96, c, 108.5)
    for t in (180.0, 60.0, -60.0):
        f.zadd("H", c, 1.09, o, 109.5, h, t)
    return f


def acetonitrile():
    f = Frag()
    c1 = f.add("C", [0, 0, 0])
    c2 = f.add("C", [0, 0, 1.46])
    f.bond(c1, c2)
    n = f.add("N", [0, 0, 1.46 + 1.157])
    f.bond(c2, n, 2)
    for k in range(3):
        a = math.radians(120 * k)
        s = math.sin(math.radians(180 - 109.5))
        f.add("H", [1.09 * s * math.cos(a), 1.09 * s * math.sin(a), -1.09 * math.cos(math.radians(180 - 109.5))])
        f.bond(c1, len(f.atoms) - 1)
    return f


def amino_acid(side):
    """N-CA-C(=O)-OH backbone with hydrogens; side is None (glycine), "CH3"
    (alanine) or "CH2OH" (serine)."""
    f = Frag()
    n = f.add("N", [0, 0, 0])
    ca = f.zadd("C", n, 1.47)
    c = f.zadd("C", ca, 1.53, n, 110.0)
    o1 = f.zadd("O", c, 1.21, ca, 123.0, n, 0.0, code=1)
    o2 = f.zadd("O", c, 1.34, ca, 112.0, n, 180.0)
    f.zadd("H", o2, 0.97, c, 106.0, ca, 180.0)
    f.zadd("H", n, 1.01, ca, 109.5, c, 60.0)
    f.zadd("H", n, 1.01, ca, 109.5, c, 180.0)
    f.zadd("H", ca, 1.09, n, 109.5, c, -120.0)
    if side is None:
        f.zadd("H", ca, 1.09, n, 109.5, c, 120.0)
    else:
        cb = f.zadd("C", ca, 1.53, n, 109.5, c, 120.0)
        if side == "CH3":
            for t in (180.0, 60.0, -60.0):
                f.zadd("H", cb, 1.09, ca, 109.5, n, t)
        else:
            og = f.zadd("O", cb, 1.43, ca, 109.5, n, 180.0)
            f.zadd("H", og, 0.96, cb, 108.5, ca, 180.0)
            for t in (60.0, -60.0):
                f.zadd("H", cb, 1.09, ca, 109.5, n, t)
    return f


def metal_carbonyl(metal, dirs, mc=1.84, co=1.15):
    f = Frag()
    m = f.add(metal, [0, 0, 0])
    for d in dirs:
        u = unit(d)
        c = f.add("C", scale(u, mc))
        f.bond(m, c)
        o = f.add("O", scale(u, mc + co))
        f.bond(c, o, 2)
    return f


def ferrocene():
    f = Frag()
    fe = f.add("Fe", [0, 0, 0])
    r, h = 1.21, 1.66
    for s in (1, -1):
        first = len(f.atoms)
        for k in range(5):
            a = 2 * math.pi * k / 5
            f.add("C", [r * math.cos(a), r * math.sin(a), s * h])
        for k in range(5):
            f.bond(first + k, first + (k + 1) % 5, 4)
            f.bond(fe, first + k)
        for k in range(5):
            a = 2 * math.pi * k / 5
            f.add("H", [(r + 1.08) * math.cos(a), (r + 1.08) * math.sin(a), s * h])
            f.bond(first + k, len(f.atoms) - 1)
    return f


def fragments():
    tet = [[1, 1, 1], [-1, -1, 1], [-1, 1, -1], [1, -1, -1]]
    octa = [[1, 0, 0], [-1, 0, 0], [0, 1, 0], [0, -1, 0], [0, 0, 1], [0, 0, -1]]
    return {
        "AMINO ACIDS": {"alanine": amino_acid("CH3"), "glycine": amino_acid(None),
                        "serine": amino_acid("CH2OH")},
        "GROUPS": {"amino": amino(), "carboxyl": carboxyl(), "hydroxyl": hydroxyl(),
                   "methyl": methyl(), "nitro": nitro(), "phenyl": phenyl()},
        "ORGANOMETALLICS": {"chromium_hexacarbonyl": metal_carbonyl("Cr", octa, 1.91),
                            "ferrocene": ferrocene(),
                            "nickel_tetracarbonyl": metal_carbonyl("Ni", tet, 1.84)},
        "RINGS": {"benzene": benzene(), "cyclohexane": cyclohexane(),
                  "cyclopentane": cyclopentane(), "pyridine": pyridine()},
        "SOLVENTS": {"acetonitrile": acetonitrile(), "methanol": methanol(), "water": water()},
    }


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "builder", "library")
    for sub_dir in ("templates", "blocks", "fragments"):
        shutil.rmtree(os.path.join(out, sub_dir), ignore_errors=True)
    tdir = os.path.join(out, "templates")
    os.makedirs(tdir)
    confs = configurations()
    assert len(confs) == 22
    for i, (name, dirs) in enumerate(confs):
        base = os.path.join(tdir, file_name(i, name))
        write_xlr(base + ".xlr", "C", dirs)
        write_xpm(base + ".xpm", dirs, True)
        write_xpm(base + "_dis.xpm", dirs, False)
    write_xpm(os.path.join(tdir, "default.xpm"), [], True)
    for folder, blocks in (("Sybyl5.2", SYBYL_BLOCKS), ("Universal", uff_blocks())):
        bdir = os.path.join(out, "blocks", folder)
        os.makedirs(bdir)
        for sym, typ, conf in blocks:
            path = os.path.join(bdir, "%s-%02d.xlr" % (block_symbol(sym), conf))
            if os.path.exists(path):
                continue
            syb, uff = (typ, "") if folder == "Sybyl5.2" else ("", typ)
            write_xlr(path, sym, confs[conf][1], syb if syb else "OO", uff)
    for tab, frags in fragments().items():
        fdir = os.path.join(out, "fragments", tab)
        os.makedirs(fdir)
        for name, f in frags.items():
            with open(os.path.join(fdir, name + ".xlf"), "w") as fh:
                fh.write(f.text())


if __name__ == "__main__":
    main()
