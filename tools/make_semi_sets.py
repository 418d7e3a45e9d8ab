#!/usr/bin/python3
"""Stored semi-empirical parameter sets, as C++ data.

Usage: make_semi_sets.py [--check] [OUT]   (default OUT: properties/semi/semsets_data.inc)

Reads the four parameter files of properties/semi/data/ and writes the
primary values of the PM3, AM1, MNDO and MINDO/3 sets; with --check it
builds the table and compares it with the committed file instead (status 1
and a message when they differ).

What comes from where:
- PM3: the file for the elements below, except Li, B, Na, K, Ca, Rb and Sr,
  which take the original published PM3 rows (PM3_ROWS; the file holds later
  re-parameterisations of them).
- AM1: the file for H, B, C, N, O, F, Al, Si, S, Cl, Zn, Ge, Br and I (B with
  its three element Gaussians; the file's boron pair Gaussians are not used);
  Be and P take the MNDO file's values without Gaussians; Sn takes SN_AM1.
- MNDO: the file for the elements below.
- MINDO/3: the per-element table MINDO_ROWS (U, zeta, E_atom, H_atom), the
  one-centre integrals GSS..HSP of the MNDO file, the fixed tables
  MINDO_FIXED (I_s, I_p, g), the pair exponents MINDO_ALPHA and the pair
  betas of the MINDO/3 file for the pairs of MINDO_ALPHA only.
Numbers are written as the files (or the rows here) spell them. The derived
values (D1, D2, a0, a1, a2 and E_atom of PM3, AM1 and MNDO) are computed by
the program from these.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "properties", "semi", "data")
DEFAULT_OUT = os.path.join(HERE, "..", "properties", "semi", "semsets_data.inc")

# Primary parameters in the order of the C++ row (SemRow).
NAMES = ["USS", "UPP", "ZS", "ZP", "BETAS", "BETAP", "ALP", "GSS", "GSP", "GPP", "GP2", "HSP"]

PM3_FILE = [1, 4, 6, 7, 8, 9, 12, 13, 14, 15, 16, 17, 30, 31, 32, 33, 34, 35, 48, 49, 50, 51, 52, 53]
AM1_FILE = [1, 5, 6, 7, 8, 9, 13, 14, 16, 17, 30, 32, 35, 53]
AM1_FROM_MNDO = [4, 15]
MNDO_FILE = [1, 3, 4, 5, 6, 7, 8, 9, 13, 14, 15, 16, 17, 30, 32, 35, 50, 53]

# Original PM3 rows: USS UPP ZS ZP BETAS BETAP ALP GSS GSP GPP GP2 HSP, then
# the two Gaussians (K, L, M).
PM3_ROWS = {
    3: ("-4.941413 -4.899630 1.5 0.7 -0.278339 -2.890031 1.230378 "
        "4.238211 16.202811 5.842593 13.288115 1.0e-7",
        [("1.775782", "5.707098", "1.133331"), ("-1.860503", "3.842758", "1.026774")]),
    5: ("-28.353916 -23.973878 0.988541 1.909441 -5.521582 -5.961177 2.498107 "
        "8.810453 10.299228 4.989168 7.289977 0.837032",
        [("3.004664", "6.028869", "0.347223"), ("0.020195", "6.010658", "1.214067")]),
    11: ("-4.768345 -4.770309 0.676794 0.987653 -0.535417 0.054876 1.513332 "
         "5.153142 3.177857 3.733533 11.538674 0.545551",
         [("0.417596", "8.596978", "1.673178"), ("0.443260", "3.359496", "2.231511")]),
    19: ("-4.107995 -1.912630 0.915873 1.343099 -0.723502 0.010938 4.445230 "
         "4.050266 2.987967 2.998305 4.993614 0.565307",
         [("6.040917", "10.046554", "1.600512"), ("0.724224", "3.008275", "2.464352")]),
    20: ("-11.646677 -11.700304 0.822450 1.279117 -1.366302 -0.680084 3.225143 "
         "5.566149 15.855996 6.705784 4.864270 1.005320",
         [("0.794025", "3.854856", "1.528441"), ("0.340022", "5.745556", "2.357111")]),
    37: ("-4.484197 -3.072252 0.680134 0.965814 -0.744224 -0.567706 5.766844 "
         "4.984871 4.998359 6.985717 5.507916 0.621143",
         [("4.772448", "5.803923", "1.444223"), ("0.506201", "2.830382", "2.643326")]),
    38: ("-11.487045 -7.715216 1.559234 1.212982 -0.753342 -0.576072 4.590586 "
         "5.975085 4.886960 7.340763 15.814085 4.051218",
         [("0.439887", "5.751095", "1.673194"), ("0.395770", "4.499319", "2.328155")]),
}

# AM1 tin, without Gaussians.
SN_AM1 = ("-35.496741 -28.097636 2.599376 1.695962 -3.235 -2.57789 1.836936 "
          "9.8 8.3 7.3 6.5 1.3")

# MINDO/3 per element: USS UPP ZS ZP E_atom H_atom.
MINDO_ROWS = {
    1: "-12.505 0 1.3 0 -12.505 52.102",
    5: "-33.61 -25.11 1.211156 0.972826 -61.70 135.7",
    6: "-51.79 -39.18 1.739391 1.709645 -119.47 170.89",
    7: "-66.06 -56.40 2.704546 1.870839 -187.51 113.0",
    8: "-91.73 -78.80 3.640575 2.168448 -307.07 59.559",
    9: "-129.86 -105.93 3.111270 1.419860 -475.00 18.86",
    14: "-39.82 -29.15 1.629173 1.381721 -90.98 106.0",
    15: "-56.23 -42.31 1.926108 1.590665 -150.81 79.8",
    16: "-73.39 -57.25 1.719480 1.403205 -229.15 65.65",
    17: "-98.99 -76.43 3.430887 1.627017 -345.93 28.95",
}
# Fixed MINDO/3 tables by element: I_s I_p g (g of Cl is the single-precision 11.73).
MINDO_FIXED = {
    1: "-13.605 0 12.848", 2: "0 0 10.0", 3: "-5.39 -3.54 0",
    5: "-15.16 -8.52 8.958", 6: "-21.34 -11.54 10.833", 7: "-27.51 -14.34 12.377",
    8: "-35.30 -17.91 13.985", 9: "-43.70 -20.89 16.25", 10: "0 0 10.0",
    14: "-17.82 -8.51 7.57", 15: "-21.10 -10.29 9.0", 16: "-23.84 -12.41 10.2",
    17: "-25.26 -15.09 11.729999542236328", 18: "0 0 10.0",
}
# MINDO/3 pair exponents alpha(A,B) of the 38 parameterised pairs (Z_A >= Z_B).
MINDO_ALPHA = {
    (1, 1): "1.489450", (5, 1): "2.090352", (5, 5): "2.280544", (6, 1): "1.475836",
    (6, 5): "2.138291", (6, 6): "1.371208", (7, 1): "0.589380", (7, 5): "1.909763",
    (7, 6): "1.635259", (7, 7): "2.029618", (8, 1): "0.478901", (8, 5): "2.484827",
    (8, 6): "1.820975", (8, 7): "1.873859", (8, 8): "1.537190", (9, 1): "3.771362",
    (9, 5): "2.862183", (9, 6): "2.725913", (9, 7): "2.861667", (9, 8): "2.266949",
    (9, 9): "3.864997", (14, 1): "0.940789", (14, 6): "1.101382", (14, 14): "0.918432",
    (15, 1): "0.923170", (15, 6): "1.029693", (15, 15): "1.186652", (16, 1): "1.700698",
    (16, 6): "1.761370", (16, 7): "1.878176", (16, 8): "2.077240", (16, 16): "1.751617",
    (17, 1): "2.089404", (17, 6): "1.676222", (17, 7): "1.817064", (17, 15): "1.543720",
    (17, 16): "1.950318", (17, 17): "1.792125",
}


def read_params(path):
    """({Z: {NAME: text}}, {Z: [(K, L, M) texts]}, {(ZA, ZB): [texts]}) of a parameter file."""
    elems, gauss, pairs = {}, {}, {}
    cur, block = None, None
    for raw in open(path):
        line = raw.split("#")[0].strip()
        if not line:
            continue
        w = line.split()
        if w[0] == "element":
            cur, block = int(w[1]), "element"
            elems[cur], gauss[cur] = {}, []
        elif w[0] in ("pairs", "boron_gauss"):
            block = w[0]
        elif w[0] == "end":
            cur, block = None, None
        elif block == "element":
            if w[0] == "GAUSS":
                assert int(w[1]) == len(gauss[cur]) + 1, (path, cur, w)
                gauss[cur].append((w[2], w[3], w[4]))
            else:
                assert w[0] not in elems[cur], (path, cur, w[0])
                elems[cur][w[0]] = w[1]
        elif block == "pairs":
            pairs[(int(w[0]), int(w[1]))] = w[4:]
    return elems, gauss, pairs


def row_line(z, values, gaussians):
    assert len(values) == len(NAMES) and len(gaussians) <= 4, z
    g = ", ".join("{%s, %s, %s}" % k for k in gaussians)
    return "    {%d, {%s}, %d, {%s}}," % (z, ", ".join(values), len(gaussians), g)


def file_row(elems, gauss, z, with_gauss=True):
    e = elems[z]
    return row_line(z, [e.get(n, "0") for n in NAMES], gauss[z] if with_gauss else [])


def build():
    pm3e, pm3g, _ = read_params(os.path.join(DATA, "semiempirical_pm3.txt"))
    am1e, am1g, _ = read_params(os.path.join(DATA, "semiempirical_am1.txt"))
    mndoe, mndog, _ = read_params(os.path.join(DATA, "semiempirical_mndo.txt"))
    mine, _, minp = read_params(os.path.join(DATA, "semiempirical_mindo3.txt"))
    out = ["// Generated by tools/make_semi_sets.py from properties/semi/data/semiempirical_*.txt.",
           "// Do not edit. Rows {Z, {USS UPP ZS ZP BETAS BETAP ALP GSS GSP GPP GP2 HSP},",
           "// Gaussian count, {K, L, M}...}; eV, bohr^-1, Angstrom^-1, eV*Angstrom, Angstrom^-2, Angstrom."]
    out.append("inline constexpr SemRow kPm3Rows[] = {")
    for z in sorted(PM3_FILE + list(PM3_ROWS)):
        if z in PM3_ROWS:
            vals, g = PM3_ROWS[z]
            out.append(row_line(z, vals.split(), g))
        else:
            out.append(file_row(pm3e, pm3g, z))
    out.append("};")
    out.append("inline constexpr SemRow kAm1Rows[] = {")
    for z in sorted(AM1_FILE + AM1_FROM_MNDO + [50]):
        if z == 50:
            out.append(row_line(z, SN_AM1.split(), []))
        elif z in AM1_FROM_MNDO:
            out.append(file_row(mndoe, mndog, z, with_gauss=False))
        else:
            out.append(file_row(am1e, am1g, z))
    out.append("};")
    out.append("inline constexpr SemRow kMndoRows[] = {")
    for z in MNDO_FILE:
        assert not mndog[z], z
        out.append(file_row(mndoe, mndog, z))
    out.append("};")
    out.append("// {Z, USS, UPP, ZS, ZP, E_atom (eV), H_atom (kcal/mol), GSS, GSP, GPP, GP2, HSP}")
    out.append("inline constexpr SemMindoRow kMindoRows[] = {")
    for z in sorted(MINDO_ROWS):
        g = [mndoe[z].get(n, "0") for n in ("GSS", "GSP", "GPP", "GP2", "HSP")]
        out.append("    {%d, %s, %s}," % (z, ", ".join(MINDO_ROWS[z].split()), ", ".join(g)))
    out.append("};")
    out.append("// {Z, I_s, I_p, g}")
    out.append("inline constexpr SemMindoFixed kMindoFixed[] = {")
    for z in sorted(MINDO_FIXED):
        out.append("    {%d, %s}," % (z, ", ".join(MINDO_FIXED[z].split())))
    out.append("};")
    out.append("// {Z_A, Z_B, beta(A,B), alpha(A,B)}, Z_A >= Z_B")
    out.append("inline constexpr SemMindoPair kMindoPairs[] = {")
    for (za, zb) in sorted(MINDO_ALPHA):
        out.append("    {%d, %d, %s, %s}," % (za, zb, minp[(za, zb)][0], MINDO_ALPHA[(za, zb)]))
    out.append("};")
    assert set(minp) - set(MINDO_ALPHA) == {(15, 8), (15, 9)}, sorted(minp)
    return "\n".join(out) + "\n"


def main():
    args = sys.argv[1:]
    check = "--check" in args
    args = [a for a in args if a != "--check"]
    out = args[0] if args else DEFAULT_OUT
    text = build()
    if check:
        old = open(out).read() if os.path.exists(out) else ""
        if old != text:
            print("%s differs from what tools/make_semi_sets.py writes" % out)
            return 1
        return 0
    with open(out, "w") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
