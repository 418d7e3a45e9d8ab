#!/usr/bin/python3
"""Writes viewer/convert/tests/data/caffeine.{pdb,hin} and caffeine_int.mop:
the caffeine of viewer/core/tests/data/caffeine.xyz written by Debian's Open
Babel in the PDB, HyperChem and MOPAC internal-coordinate formats. The
converter's tests read them and compare with the xyz file's atoms.

Run from anywhere: python3 tools/make_xalconv_caffeine.py
"""
import os
import subprocess

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
SRC = os.path.join(ROOT, "viewer", "core", "tests", "data", "caffeine.xyz")
OUT = os.path.join(ROOT, "viewer", "convert", "tests", "data")

for fmt, name in (("pdb", "caffeine.pdb"), ("hin", "caffeine.hin"), ("mopin", "caffeine_int.mop")):
    text = subprocess.run(["obabel", "-ixyz", SRC, "-o" + fmt], check=True,
                          capture_output=True, text=True).stdout
    with open(os.path.join(OUT, name), "w") as f:
        f.write(text)
