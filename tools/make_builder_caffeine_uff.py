#!/usr/bin/python3
"""Writes builder/tests/data/caffeine.xyz (the viewer's caffeine geometry,
viewer/core/tests/data/caffeine.xyz) and caffeine_obabel_uff.txt: Open
Babel's UFF atom types of it ("index type" per line), from
`obenergy -ff UFF -v`. The builder's typing test compares with them.

Run from anywhere: python3 tools/make_builder_caffeine_uff.py
"""
import os
import shutil
import subprocess

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
SRC = os.path.join(ROOT, "viewer", "core", "tests", "data", "caffeine.xyz")
DATA = os.path.join(ROOT, "builder", "tests", "data")
XYZ = os.path.join(DATA, "caffeine.xyz")

shutil.copyfile(SRC, XYZ)
out = subprocess.run(["obenergy", "-ff", "UFF", "-v", XYZ], check=True, capture_output=True,
                     text=True).stdout
rows, on = [], False
for line in out.splitlines():
    if line.startswith("IDX"):
        on = True
        continue
    if on:
        if not line.strip():
            break
        idx, typ = line.split()[:2]
        rows.append(idx + " " + typ)
with open(os.path.join(DATA, "caffeine_obabel_uff.txt"), "w") as f:
    f.write("\n".join(rows) + "\n")
