#!/usr/bin/python3
"""Writes viewer/core/tests/data/caffeine.xyz: a caffeine geometry in
angstrom, built from its SMILES by Debian's Open Babel (obabel --gen3d).
The viewer's Z-matrix test reads it, writes the Z-matrix and has Open
Babel turn that back into Cartesians; any sound geometry serves, so the
file is made once and committed.

Run from anywhere: python3 tools/make_orvane_caffeine.py
"""
import os
import subprocess

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "viewer", "core", "tests", "data", "caffeine.xyz")
SMILES = "CN1C=NC2=C1C(=O)N(C(=O)N2C)C"

xyz = subprocess.run(["obabel", "-:" + SMILES, "--gen3d", "-oxyz"], check=True,
                     capture_output=True, text=True).stdout
lines = xyz.splitlines()
lines[1] = "caffeine, obabel --gen3d from " + SMILES
with open(OUT, "w") as f:
    f.write("\n".join(lines) + "\n")
