#!/usr/bin/python3
"""The methyl radical's UHF/6-31G* orbitals as a viewer file, for the
surface tests: viewer/surf/tests/data/ch3_uhf_631gs.xlr.

XALv33 runs the deck below (planar CH3, C-H 1.079 A, in the xy plane) in a
scratch folder, and xalconv writes the viewer file of the finished job;
both are taken from the build folder given (default build/).

Usage: /usr/bin/python3 tools/make_orvane_ch3.py [build-dir]
"""
import math
import os
import subprocess
import sys
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "viewer", "surf", "tests", "data", "ch3_uhf_631gs.xlr")
RCH = 1.079


def deck():
    lines = ["titl methyl radical: UHF/6-31G*", "geom=xal mult=2", "C   0.0   0.0   0.0"]
    for k in range(3):
        a = 2.0 * math.pi * k / 3.0
        lines.append("H   %.10f   %.10f   0.0" % (RCH * math.cos(a), RCH * math.sin(a)))
    lines += ["basis=6-31g*", "scf", "stop"]
    return "\n".join(lines) + "\n"


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    xal = os.path.join(build, "XALv33")
    conv = os.path.join(build, "viewer", "convert", "xalconv")
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "ch3.inp"), "w") as f:
            f.write(deck())
        scr = os.path.join(work, "scr")
        os.mkdir(scr)
        env = dict(os.environ, XAL_SCRDIR=scr + "/", OPENBLAS_NUM_THREADS="1")
        subprocess.run([xal, "ch3.inp"], cwd=work, env=env, check=True, stdout=subprocess.DEVNULL)
        text = subprocess.run([conv, "ch3.out", "out"], cwd=work, check=True,
                              capture_output=True, text=True).stdout
    if "$betamo" not in text:
        sys.exit("no beta orbitals in the viewer file")
    with open(OUT, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
