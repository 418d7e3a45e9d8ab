#!/usr/bin/python3
"""Stored basis texts of the internal basis library, from Debian's nwchem-data.

Usage: make_bastexts.py [--libdir DIR] OUT

Reads the basis libraries of nwchem-data (default /usr/share/nwchem/libraries)
and writes OUT (basis/bastexts_data.inc): one array of 40-character lines per
stored text, in the basis library layout of the program:

  element line   "for" in columns 1-3, the lower-case symbol from column 11;
  shell line     type word in columns 1-10, exponent in 11-20, first
                 coefficient in 21-30, the p coefficient of an "l" shell in
                 31-40;
  continuation   columns 1-10 blank, then the same three fields.

Every number is a plain decimal with its point (no exponent part), right-
justified in its 10 columns, rounded to as many decimals as the field holds; the leading zero of a
fraction is dropped when that keeps a digit more or a blank before the number.
One-primitive shells leave their coefficient fields empty (the reader takes
them as 1.0); the script checks that the source gives 1.0 there.

The shells of every element are checked against the fixed layout of each
text (elements, shell types and primitive counts); any difference stops the
script. The 4-21G text ("b421g") has no source and is not written.
"""
import argparse
import os
import re
import sys
from decimal import Decimal, ROUND_HALF_UP

LI_NE = ["li", "be", "b", "c", "n", "o", "f", "ne"]
NA_AR = ["na", "mg", "al", "si", "p", "s", "cl", "ar"]
NO_MG = ["na", "al", "si", "p", "s", "cl", "ar"]
HEAVY15 = LI_NE + NO_MG

# Layout of every text: [(element, [(type word, primitives), ...]), ...].
def blocks(elements, shells):
    return [(e, list(shells)) for e in elements]

LAYOUT = {
    "bsto3g": blocks(["h", "he"], [("s", 3)]) + blocks(LI_NE, [("s", 3), ("l", 3)])
    + blocks(NA_AR, [("s", 3), ("l", 3), ("l", 3)])
    + blocks(["cu"], [("s", 3), ("l", 3), ("l", 3), ("l", 3), ("d", 3)]),
    "b321g": blocks(["h", "he"], [("s", 2), ("s", 1)])
    + blocks(LI_NE, [("s", 3), ("l", 2), ("l", 1)])
    + blocks(NA_AR, [("s", 3), ("l", 3), ("l", 2), ("l", 1)]),
    "b431g": blocks(["h"], [("s", 3), ("s", 1)])
    + blocks(["b", "c", "n", "o", "f", "ne"], [("s", 4), ("l", 3), ("l", 1)])
    + blocks(["p", "s", "cl"], [("s", 4), ("l", 4), ("l", 3), ("l", 1)]),
    "b631g": blocks(["h", "he"], [("s", 3), ("s", 1)])
    + blocks(LI_NE, [("s", 6), ("l", 3), ("l", 1)])
    + blocks(NA_AR, [("s", 6), ("l", 6), ("l", 3), ("l", 1)]),
    "b6311g": blocks(["h"], [("s", 3), ("s", 1), ("s", 1)])
    + blocks(["li", "c", "n", "o", "f"], [("s", 6), ("l", 3), ("l", 1), ("l", 1)]),
    "bpold6": blocks(LI_NE + NA_AR, [("d6", 1)]),
    "bpold": blocks(LI_NE + NA_AR, [("d", 1)]),
    "bpolhp": blocks(["h", "he"], [("p", 1)]),
    "bpol6311": blocks(HEAVY15, [("d", 1)]),
    "bpol2d": blocks(HEAVY15, [("d", 1), ("d", 1)]),
    "bpolhdf": blocks(["h", "he"], [("d", 1)]) + blocks(HEAVY15, [("f", 1)]),
    "bpol3p3d": blocks(["h", "he"], [("p", 1)] * 3) + blocks(HEAVY15, [("d", 1)] * 3),
    "bpolhp75": blocks(["h", "he"], [("p", 1)]),
    "bpolh2p": blocks(["h", "he"], [("p", 1)] * 2),
    "bdifsp": blocks(HEAVY15, [("l", 1)]),
    "bdifs": blocks(["h", "he"], [("s", 1)]),
    "bpold8": blocks(["n", "o", "f", "ne"] + NO_MG, [("d", 1)]),
}

ORDER = ["bsto3g", "b321g", "b421g", "b431g", "b631g", "b6311g", "bpold6", "bpold", "bpolhp",
         "bpol6311", "bpol2d", "bpolhdf", "bpol3p3d", "bpolhp75", "bpolh2p", "bdifsp", "bdifs",
         "bpold8"]

# Source type word -> text type word.
TYPES = {"S": "s", "P": "p", "SP": "l", "D": "d", "F": "f"}


def parse_library(path):
    """{element: [(type, [[exponent, coef, ...] as Decimal], ...)]} of an nwchem library."""
    out = {}
    cur = None
    with open(path) as f:
        for raw in f:
            s = raw.strip()
            if not s or s.startswith("#") or s.startswith("basis") or s == "end":
                continue
            w = s.split()
            if re.fullmatch(r"[A-Z][a-z]?", w[0]) and len(w) == 2 and re.fullmatch(r"[A-Z]+", w[1]):
                cur = []
                out.setdefault(w[0].lower(), []).append((w[1], cur))
            else:
                if cur is None:
                    sys.exit(f"{path}: numbers before the first shell: {s}")
                cur.append([Decimal(x.replace("D", "E").replace("d", "e")) for x in w])
    return out


def fit10(v):
    """v as a plain decimal of at most 10 characters, with its point, as many decimals as fit."""
    v = Decimal(v)
    t = v.as_tuple()
    ndec = max(0, -t.exponent)
    for d in range(ndec, -1, -1):
        q = v.quantize(Decimal(1).scaleb(-d), rounding=ROUND_HALF_UP)
        s = format(q, "f")
        if "." not in s:
            s += "."
        s = s.rstrip("0")
        if s.endswith("."):
            s += "0"
        short = s.replace("0.", ".", 1) if re.match(r"-?0\.", s) else s
        # Most decimals first; then a blank before the number where one can be
        # kept, with the leading zero where it fits.
        for cand, width in ((s, 9), (short, 9), (s, 10), (short, 10)):
            if len(cand) <= width:
                if Decimal(cand) != q:
                    sys.exit(f"formatting {v}: {cand} != {q}")
                return cand
    sys.exit(f"{v} does not fit a 10-column field")


def shell_lines(word, prims):
    """Lines of one shell: prims are [exponent, coef(s)] rows (Decimal)."""
    lines = []
    single = len(prims) == 1
    for k, p in enumerate(prims):
        head = word if k == 0 else ""
        fields = [fit10(p[0])]
        if single:
            # One primitive: coefficients left empty, read as 1.0.
            if any(c != 1 for c in p[1:]):
                sys.exit(f"one-primitive {word} shell with coefficients {p[1:]}")
        else:
            ncoef = 2 if word == "l" else 1
            if len(p) != 1 + ncoef:
                sys.exit(f"{word} primitive with {len(p) - 1} coefficients: {p}")
            fields += [fit10(c) for c in p[1:]]
        line = head.ljust(10) + "".join(x.rjust(10) for x in fields)
        lines.append(line.ljust(40))
    return lines


def scaled(shells, factors):
    """One-primitive shells of the exponent of shells[0] times each factor."""
    word, prims = shells[0]
    return [(word, [[prims[0][0] * Decimal(f), Decimal(1)]]) for f in factors]


class Sources:
    def __init__(self, libdir):
        self.libdir = libdir
        self.cache = {}

    def lib(self, name):
        if name not in self.cache:
            self.cache[name] = parse_library(os.path.join(self.libdir, name))
        return self.cache[name]

    def shells(self, name, element, types=None, pick=None):
        """Shells of element in library name as (text word, prims); types filters source types,
        pick selects positions among those left (Python indices)."""
        have = self.lib(name).get(element)
        if have is None:
            sys.exit(f"{name}: no {element}")
        sel = [(TYPES[t], p) for t, p in have if types is None or t in types]
        if pick is not None:
            sel = [sel[i] for i in pick]
        return sel


def build(src):
    """{routine: {element: [(word, prims)]}} for every written text."""
    texts = {}
    full = {"bsto3g": "sto-3g", "b321g": "3-21g", "b431g": "4-31g", "b631g": "6-31g",
            "b6311g": "6-311g"}
    for routine, lib in full.items():
        texts[routine] = {e: src.shells(lib, e) for e, _ in LAYOUT[routine]}

    d631 = {e: src.shells("6-31gs_polarization", e, ["D"]) for e in LI_NE + NA_AR}
    texts["bpold6"] = {e: [("d6", p) for _, p in d631[e]] for e in LI_NE + NA_AR}
    texts["bpold"] = d631
    texts["bpold8"] = {e: d631[e] for e, _ in LAYOUT["bpold8"]}
    hp = src.shells("6-31gss_polarization", "h", ["P"])
    texts["bpolhp"] = {"h": hp, "he": hp}
    d6311 = {e: src.shells("6-311gs_polarization", e, ["D"]) for e in LI_NE}
    d6311.update({e: d631[e] for e in NO_MG})
    texts["bpol6311"] = d6311
    texts["bpol2d"] = {e: scaled(d6311[e], ["2", "0.5"]) for e in HEAVY15}
    hp75 = src.shells("6-311gss_polarization", "h", ["P"])
    texts["bpolhp75"] = {"h": hp75, "he": scaled(hp75, ["2"])}

    # The texts no basis name uses.
    pol3 = "6-31g3df_3pd"
    texts["bpolhdf"] = {e: src.shells(pol3, e, ["D"]) for e in ["h", "he"]}
    texts["bpolhdf"].update({e: src.shells(pol3, e, ["F"]) for e in HEAVY15})
    texts["bpol3p3d"] = {e: src.shells(pol3, e, ["P"]) for e in ["h", "he"]}
    for e in HEAVY15:
        # The d exponents follow the relation; the published 3d set rounds two of
        # them for O (5.16 and 0.3225 for 5.168 and 0.323).
        d3 = scaled(d6311[e], ["4", "1", "0.25"])
        for (_, p), (_, q) in zip(d3, src.shells(pol3, e, ["D"])):
            if abs(p[0][0] - q[0][0]) > Decimal("0.01") * q[0][0]:
                sys.exit(f"bpol3p3d {e}: {p[0][0]} far from the {pol3} exponent {q[0][0]}")
        texts["bpol3p3d"][e] = d3
    texts["bpolh2p"] = {e: src.shells("6-311g2df_2pd", e, ["P"]) for e in ["h", "he"]}
    diffuse = "pople-style_diffuse"
    texts["bdifsp"] = {e: src.shells(diffuse, e, ["SP"]) for e in HEAVY15}
    hs = src.shells(diffuse, "h", ["S"])
    texts["bdifs"] = {"h": hs, "he": hs}
    return texts


def render(routine, text):
    lines = []
    for element, layout in LAYOUT[routine]:
        shells = text[element]
        got = [(w, len(p)) for w, p in shells]
        if got != layout:
            sys.exit(f"{routine} {element}: shells {got}, expected {layout}")
        lines.append(("for" + " " * 7 + element).ljust(40))
        for word, prims in shells:
            lines += shell_lines(word, prims)
    for line in lines:
        if len(line) != 40 or line != line.lower():
            sys.exit(f"{routine}: bad line {line!r}")
    return lines


SOURCES = {
    "bsto3g": "sto-3g",
    "b321g": "3-21g",
    "b421g": "none (no 4-21G numbers are stored)",
    "b431g": "4-31g",
    "b631g": "6-31g",
    "b6311g": "6-311g",
    "bpold6": "6-31gs_polarization (d)",
    "bpold": "6-31gs_polarization (d)",
    "bpolhp": "6-31gss_polarization (H p; He the same)",
    "bpol6311": "6-311gs_polarization (d, Li-Ne); bpold (Na, Al-Ar)",
    "bpol2d": "2 and 1/2 times bpol6311",
    "bpolhdf": "6-31g3df_3pd (H, He d; Li-Ar f)",
    "bpol3p3d": "6-31g3df_3pd (H, He p); 4, 1 and 1/4 times bpol6311 (d)",
    "bpolhp75": "6-311gss_polarization (H p; He twice that)",
    "bpolh2p": "6-311g2df_2pd (H, He p)",
    "bdifsp": "pople-style_diffuse (sp)",
    "bdifs": "pople-style_diffuse (H s; He the same)",
    "bpold8": "bpold (N-Ne, Na, Al-Ar)",
}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--libdir", default="/usr/share/nwchem/libraries")
    ap.add_argument("out")
    args = ap.parse_args()
    texts = build(Sources(args.libdir))
    out = ["// Stored basis texts, generated by tools/make_bastexts.py from the basis",
           "// libraries of Debian's nwchem-data. Do not edit by hand.",
           "// Each array is one text: 40-character lines, element and shell lines.",
           ""]
    for routine in ORDER:
        out.append(f"// {routine}: {SOURCES[routine]}")
        if routine not in texts:
            out.append("")
            continue
        lines = render(routine, texts[routine])
        out.append(f"constexpr std::string_view {routine}[{len(lines)}] = {{")
        out += [f'    "{line}",' for line in lines]
        out.append("};")
        out.append("")
    with open(args.out, "w") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
