#!/usr/bin/python3
"""Open Babel's connectivity and UFF types of twelve small organic molecules,
for the bond and type detection tests of the viewer core.

Usage: make_connect_fixtures.py   (writes viewer/core/tests/data/connect/)

For each molecule: <name>.xyz, a geometry in angstrom made by Debian's Open
Babel 3.1.1 from its SMILES (obabel --gen3d); then Open Babel reads that xyz
file back, finds the bonds from the geometry alone (its mol2 output gives
the bonded pairs) and types the atoms for UFF (obenergy -ff UFF -v). The
file openbabel.txt gets per molecule

  molecule <name>
  bonds <n>   then n lines "<atom> <atom>" (1-based, lower first, sorted)
  uff <Open Babel's UFF type of atom 1> ... <of atom N>
  differ <atom> <our type> <rule>   (zero or more)
  end

"differ" lines name the atoms where the typing rules of the builder give
another UFF type than Open Babel's, with the rule that decides ours; they
are written here from the rules, by hand, not from a run of our code.
"""
import os
import re
import subprocess

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "viewer", "core", "tests", "data", "connect")

MOLECULES = [
    ("ethane", "CC"),
    ("ethylene", "C=C"),
    ("acetylene", "C#C"),
    ("benzene", "c1ccccc1"),
    ("pyridine", "c1ccncc1"),
    ("formaldehyde", "C=O"),
    ("acetonitrile", "CC#N"),
    ("methanol", "CO"),
    ("methylamine", "CN"),
    ("acetic_acid", "CC(=O)O"),
    ("acetamide", "CC(=O)N"),
    ("dimethyl_sulfide", "CSC"),
]

# Atoms (1-based, in the order of the xyz file) whose UFF type by our rules
# differs from Open Babel's, with our type and the rule.
DIFFER = {
    "acetonitrile": [
        (2, "C_1", "terminal rule: the nitrogen's valence 3 goes to its only bond, a triple "
                   "bond, so h = 3 gives C_1 (Open Babel reads the 1.26 A bond as single)"),
        (3, "N_1", "terminal rule: triple bond, h = 3 gives N_1"),
    ],
    "acetic_acid": [
        (4, "O_3", "terminal rule: the hydroxyl O-H and C-O bonds are single, h = 1 gives O_3 "
                   "(Open Babel types both carboxyl oxygens O_2)"),
    ],
    "acetamide": [
        (4, "N_3", "valence rules settle every bond: C-N single, so h = 1 gives N_3 "
                   "(the amide rule runs only when some order is left undecided)"),
    ],
}


def run(args):
    # One thread: Open Babel's threaded set-up is slow on a loaded machine.
    env = dict(os.environ, OMP_NUM_THREADS="1")
    return subprocess.run(args, check=True, capture_output=True, text=True, env=env).stdout


def bonds_of(xyz_path):
    mol2 = run(["obabel", xyz_path, "-omol2"])
    section, pairs = None, []
    for line in mol2.splitlines():
        if line.startswith("@<TRIPOS>"):
            section = line[9:].strip()
            continue
        if section == "BOND" and line.split():
            _, a, b, _ = line.split()[:4]
            a, b = int(a), int(b)
            pairs.append((min(a, b), max(a, b)))
    return sorted(pairs)


def uff_types_of(xyz_path, natoms):
    text = run(["obenergy", "-ff", "UFF", "-v", xyz_path])
    block = text.split("A T O M   T Y P E S", 1)[1]
    types = {}
    for line in block.splitlines():
        m = re.match(r"^(\d+)\s+(\S+)\s+(\S+)", line)
        if m:
            types[int(m.group(1))] = m.group(2)
    return [types[i] for i in range(1, natoms + 1)]


def main():
    os.makedirs(OUT, exist_ok=True)
    version = run(["obabel", "-V"]).split(" -- ")[0]
    out = ["# " + version + ": bonds from the xyz geometry (mol2 output), UFF types "
           "(obenergy -ff UFF -v); tools/make_connect_fixtures.py"]
    for name, smiles in MOLECULES:
        path = os.path.join(OUT, name + ".xyz")
        xyz = run(["obabel", "-:" + smiles, "--gen3d", "-oxyz"]).splitlines()
        xyz[1] = name + ", obabel --gen3d from " + smiles
        with open(path, "w") as f:
            f.write("\n".join(xyz) + "\n")
        natoms = int(xyz[0])
        pairs = bonds_of(path)
        out.append("molecule " + name)
        out.append("bonds %d" % len(pairs))
        out += ["%d %d" % p for p in pairs]
        out.append("uff " + " ".join(uff_types_of(path, natoms)))
        for atom, ours, rule in DIFFER.get(name, []):
            out.append("differ %d %s %s" % (atom, ours, rule))
        out.append("end")
    with open(os.path.join(OUT, "openbabel.txt"), "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
