#!/usr/bin/python3
"""Reference values of the initial guess, from psi4 1.3.2 and numpy.

Usage: make_guess_ref.py OUT   (scf/tests/guess_ref.inc)

Extended Hueckel (water, H2S, KCl): the overlap S of the MINI basis
(scf/data, given to psi4 as a custom Cartesian basis), the Hueckel matrix H
built here by the rules of the guess (diagonal: atomic orbital energies;
off-diagonal K (Hmm + Hnn)/2 Smn with K = 1.75 valence-valence, 0.875
core-valence, the same-atom core-core factors, 0 core-core on different
atoms) and the orbital energies of H C = S C e (numpy, through the Cholesky
factor of S). Functions in the order of the guess basis: atom by atom,
shells 1s 2s 2p 3s 3p (3d) 4s (4p), p as x, y, z.

Projection (water): STO-3G and 6-31G from psi4's basis library, written
with the 7 decimals of the job's basis files and given to psi4 with exactly
those numbers; the RHF/STO-3G orbitals C1 of psi4, and C2 = S22^-1 S21 C1
(C1^T S12 S22^-1 S21 C1)^-1/2 with the psi4 overlaps. Matrices in the
order in which the SCF numbers the functions: shells sorted by type
(s, p, l), then falling primitive count, then falling atomic number, else
in file order.
"""
import os
import sys

sys.path.insert(0, "/usr/lib/x86_64-linux-gnu")
import numpy as np  # noqa: E402
import psi4  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "scf", "data")
SYM = {1: "H", 8: "O", 16: "S", 17: "Cl", 19: "K"}

# Orbital energies (hartree) of the guess by slot 1s 2s 2p 3s 3p 3d 4s 4p.
EPS = {
    1: [-0.465916],
    8: [-20.386997, -2.331496, -0.598205],
    16: [-91.12196, -15.65504, -6.547538, -1.694185, -0.723996],
    17: [-103.92151, -18.418398, -7.95622, -2.084615, -1.009493],
    19: [-132.33923, -24.839552, -11.397251, -3.347961, -1.991929, -0.254409],
}
SLOTNAMES = ["1s", "2s", "2p", "3s", "3p", "4s"]  # the slots these elements have, in order
NCORE = {1: 0, 8: 1, 16: 5, 17: 5, 19: 9}


def read_mini(z):
    path = "basis_mini_scaled.txt"
    shells, cur = [], None
    inside = False
    for raw in open(os.path.join(DATA, path)):
        line = raw.split("#")[0].strip()
        if not line:
            continue
        w = line.split()
        if w[0] == "element":
            inside = int(w[1]) == z
        elif not inside:
            continue
        elif w[0] == "shell":
            cur = (w[1], [])
            shells.append(cur)
        elif w[0] == "end":
            inside = False
        else:
            cur[1].append((w[0], w[1]))
    return shells


def gbs_block(sym, shells):
    out = ["%s 0" % sym]
    for label, prims in shells:
        out.append("%s %d 1.00" % (label, len(prims)))
        for p in prims:
            out.append("  " + "  ".join(p))
    out.append("****")
    return "\n".join(out)


def build_basis(mol, block, name):
    psi4.basis_helper("cartesian\n****\n" + "\n".join(block) + "\n", name=name)
    return psi4.core.BasisSet.build(mol, "BASIS", psi4.core.get_global_option("BASIS"))


def psi4_overlap(atoms, blocks, name, other=None):
    """S of basis `name` (and S with `other`): atoms [(Z, x, y, z)] in bohr."""
    psi4.core.clean()
    geo = "units bohr\nno_reorient\nno_com\nsymmetry c1\n" + "\n".join(
        "%s %.14f %.14f %.14f" % (SYM[z], x, y, zz) for z, x, y, zz in atoms)
    mol = psi4.geometry(geo)
    bs = build_basis(mol, blocks[name], name)
    mints = psi4.core.MintsHelper(bs)
    if other is None:
        return np.array(mints.ao_overlap()), mol, bs
    bs2 = build_basis(mol, blocks[other], other)
    return np.array(mints.ao_overlap(bs, bs2)), mol, bs


def huckel_case(name, atoms):
    blocks = {"mini": [gbs_block(SYM[z], read_mini(z)) for z in sorted({a[0] for a in atoms})]}
    S, _, _ = psi4_overlap(atoms, blocks, "mini")
    funcs = []  # (atom, slot name, position)
    for a, (z, *_r) in enumerate(atoms):
        pos = 0
        for slot, (label, _p) in zip(SLOTNAMES, read_mini(z)):
            for _ in range(1 if label == "S" else 3):
                pos += 1
                funcs.append((a, slot, pos))
    n = len(funcs)
    assert S.shape == (n, n)

    def diag(f):
        return EPS[atoms[f[0]][0]][SLOTNAMES.index(f[1])]

    def core(f):
        return f[2] <= NCORE[atoms[f[0]][0]]

    def kcore(z, sa, sb):
        pair = tuple(sorted((sa, sb), key=SLOTNAMES.index))
        if 11 <= z <= 18 and pair == ("1s", "2s"):
            return 1.98
        if z >= 19:
            return {("1s", "2s"): 1.88, ("1s", "3s"): 2.66, ("2s", "3s"): 1.12,
                    ("2p", "3p"): 1.77}.get(pair, 2.0)
        return 2.0

    H = np.zeros((n, n))
    for i, fi in enumerate(funcs):
        for j, fj in enumerate(funcs):
            if i == j:
                H[i, j] = diag(fi)
                continue
            if core(fi) and core(fj):
                k = kcore(atoms[fi[0]][0], fi[1], fj[1]) if fi[0] == fj[0] else 0.0
            elif core(fi) or core(fj):
                k = 0.875
            else:
                k = 1.75
            H[i, j] = k * 0.5 * (diag(fi) + diag(fj)) * S[i, j]
    L = np.linalg.cholesky(S)
    Li = np.linalg.inv(L)
    eps = np.linalg.eigvalsh(Li @ H @ Li.T)
    return name, atoms, S, H, eps


def parse_gbs(path, sym):
    """Shells [(label, [(exp, c...)])] of one element of a psi4 .gbs file."""
    lines = [l.strip() for l in open(path)]
    i = next(k for k, l in enumerate(lines) if l.split()[:2] == [sym, "0"])
    shells = []
    i += 1
    while lines[i] != "****":
        w = lines[i].split()
        label, nprim = w[0], int(w[1])
        prims = [tuple(float(x.replace("D", "E")) for x in lines[i + 1 + k].split()) for k in range(nprim)]
        shells.append((label, prims))
        i += 1 + nprim
    return shells


def f7(x):
    return "%.7f" % x


def basis_texts(atoms, lib):
    """The job's .basis text and the psi4 blocks, both with 7-decimal numbers."""
    labels = {1: "h", 8: "o"}
    per_el = {z: parse_gbs("/usr/share/psi4/basis/%s.gbs" % lib, SYM[z]) for z in (8, 1)}
    text, blocks, shells = [], [], []
    nf = {"S": 1, "P": 3, "SP": 4}
    for z in (8, 1):
        text.append("for       %-8s" % labels[z])
        block = ["%s 0" % SYM[z]]
        for label, prims in per_el[z]:
            word = {"S": "s", "P": "p", "SP": "l"}[label]
            block.append("%s %d 1.00" % (label, len(prims)))
            for k, p in enumerate(prims):
                nums = [f7(v) for v in p]
                head = ("%-3s   " % word) if k == 0 else "      "
                text.append(head + "%20s" % nums[0] + "".join("  %10s" % c for c in nums[1:]))
                block.append("  " + "  ".join(nums))
        block.append("****")
        blocks.append("\n".join(block))
    # Shells in psi4's order: atoms in order, each with its element's shells.
    for a, (z, *_r) in enumerate(atoms):
        for label, prims in per_el[z]:
            shells.append({"atom": a, "z": z, "type": {"S": 1, "P": 2, "SP": 3}[label],
                           "nprim": len(prims), "nf": nf[label]})
    nbasis = sum(s["nf"] for s in shells)
    nprim = sum(s["nprim"] for s in shells)
    head = ["$nbasis %6d" % nbasis, "$nshell %6d" % len(shells), "$nprim  %6d" % nprim, "$basis"]
    return "\n".join(head + text + ["$end"]) + "\n", blocks, shells


def scf_order(shells):
    """Permutation p: program function k = psi4 function p[k]."""
    first, off = [], 0
    for s in shells:
        first.append(off)
        off += s["nf"]
    # psi4 lists a shell's functions in the order s, then x, y, z for an sp shell
    order = sorted(range(len(shells)), key=lambda i: (shells[i]["type"], -shells[i]["nprim"],
                                                     -shells[i]["z"], i))
    perm = []
    for i in order:
        perm.extend(range(first[i], first[i] + shells[i]["nf"]))
    return perm


def projection_case():
    atoms = [(8, 0.0, 0.0, -0.14), (1, 0.0, 1.43, 1.1), (1, 0.0, -1.43, 1.1)]
    t_small, b_small, sh_small = basis_texts(atoms, "sto-3g")
    t_big, b_big, sh_big = basis_texts(atoms, "6-31g")
    blocks = {"small": b_small, "big": b_big}
    # psi4 gives sp shells of a .gbs as one SP shell: functions s, px, py, pz
    S11, mol, bs1 = psi4_overlap(atoms, blocks, "small")
    S22, _, _ = psi4_overlap(atoms, blocks, "big")
    S21, _, _ = psi4_overlap(atoms, blocks, "big", "small")
    psi4.set_options({"scf_type": "pk", "e_convergence": 1e-12, "d_convergence": 1e-10,
                      "puream": False})
    psi4.basis_helper("cartesian\n****\n" + "\n".join(b_small) + "\n", name="small")
    _, wfn = psi4.energy("scf", molecule=mol, return_wfn=True)
    C1 = np.array(wfn.Ca())[:, :5]
    p1, p2 = scf_order(sh_small), scf_order(sh_big)
    S11, S22, S21, C1 = S11[np.ix_(p1, p1)], S22[np.ix_(p2, p2)], S21[np.ix_(p2, p1)], C1[p1, :]
    assert np.allclose(C1.T @ S11 @ C1, np.eye(5), atol=1e-10)
    Y = np.linalg.solve(S22, S21 @ C1)
    M = (S21 @ C1).T @ Y
    w, V = np.linalg.eigh(M)
    C2 = Y @ (V @ np.diag(w ** -0.5) @ V.T)
    return atoms, t_small, t_big, C1, S22, C2


def arr(name, a):
    flat = np.asarray(a).flatten(order="F")
    body = ",\n    ".join(", ".join("%.17g" % v for v in flat[k:k + 4]) for k in range(0, len(flat), 4))
    return "inline constexpr double %s[] = {\n    %s};\n" % (name, body)


def cstr(name, text):
    lines = "".join('    "%s\\n"\n' % l for l in text.rstrip("\n").split("\n"))
    return "inline constexpr const char* %s =\n%s;\n" % (name, lines)


def main():
    out = [
        "// Generated by tools/make_guess_ref.py (psi4 1.3.2, numpy). Do not edit.",
        "#pragma once",
        "namespace guessref {",
    ]
    cases = [
        huckel_case("water", [(8, 0.0, 0.0, -0.14), (1, 0.0, 1.43, 1.1), (1, 0.0, -1.43, 1.1)]),
        huckel_case("h2s", [(16, 0.0, 0.0, 0.0), (1, 0.0, 1.83, 1.45), (1, 0.0, -1.83, 1.45)]),
        huckel_case("kcl", [(19, 0.0, 0.0, 0.0), (17, 0.0, 0.0, 5.1)]),
    ]
    for name, atoms, S, H, eps in cases:
        out.append("inline constexpr int %s_natoms = %d;" % (name, len(atoms)))
        out.append("inline constexpr int %s_iz[] = {%s};" % (name, ", ".join(str(a[0]) for a in atoms)))
        out.append(arr(name + "_xyz", [c for a in atoms for c in a[1:]]))
        out.append("inline constexpr int %s_nfun = %d;" % (name, S.shape[0]))
        out.append(arr(name + "_S", S))
        out.append(arr(name + "_H", H))
        out.append(arr(name + "_eps", eps))
    atoms, small, big, C1, S22, C2 = projection_case()
    out.append(arr("proj_xyz", [c for a in atoms for c in a[1:]]))
    out.append(cstr("proj_sto3g", small))
    out.append(cstr("proj_631g", big))
    out.append(arr("proj_C1", C1))
    out.append(arr("proj_S22", S22))
    out.append(arr("proj_C2", C2))
    out.append("}  // namespace guessref")
    with open(sys.argv[1], "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
