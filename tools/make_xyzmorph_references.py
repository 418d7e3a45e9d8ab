#!/usr/bin/python3
"""Writes the geometry fixtures of xyzmorph/tests/data and, from Debian's
Open Babel 3.1.1, the reference coordinates the converter's output is
compared with: obabel_<fixture>.xyz (PDB, car, HyperChem: Open Babel's
Cartesian coordinates) and the Z-matrix and MOPAC fixtures through Open
Babel's Z-matrix input (gzmat) and MOPAC input (mopin) readers.

Run from the source tree: tools/make_xyzmorph_references.py
"""
import os
import subprocess

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "xyzmorph", "tests", "data")


def write(name, text):
    with open(os.path.join(DATA, name), "w") as f:
        f.write(text)


def car_line(name, x, y, z, elem):
    head = "%-5s%15.9f%15.9f%15.9f" % (name, x, y, z)
    mid = (" MOL  1     " + elem.lower()).ljust(21)
    return head + mid + ("%-2s" % elem) + "  0.000\n"


def fixtures():
    write("peptide.pdb",
          "HEADER    TEST MOLECULE\n"
          "ATOM      1  N   GLY A   1      -0.966   0.493   1.500  1.00  0.00           N\n"
          "ATOM      2  CA  GLY A   1       0.257   0.418   0.692  1.00  0.00           C\n"
          "ATOM      3  C   GLY A   1      -0.094   0.017  -0.716  1.00  0.00           C\n"
          "ATOM      4  O   GLY A   1      -1.056  -0.682  -0.923  1.00  0.00           O\n"
          "HETATM    5 CA   CA  B   2       3.100  -2.200   4.050  1.00  0.00          CA\n"
          "END\n")
    atoms1 = [("O1", 0.0, 0.0, 0.1173, "O"), ("H1", 0.0, 0.7572, -0.4692, "H"),
              ("H2", 0.0, -0.7572, -0.4692, "H")]
    atoms2 = [("N1", 3.0, 0.0, 0.0, "N"), ("H3", 3.0, 0.9377, 0.3816, "H"),
              ("H4", 3.8121, -0.4689, 0.3816, "H"), ("H5", 2.1879, -0.4689, 0.3816, "H")]
    write("two.car",
          "!BIOSYM archive 3\nPBC=OFF\nwater and ammonia\n!DATE Wed Dec 30 07:00:00 2026\n" +
          "".join(car_line(*a) for a in atoms1) + "end\n" +
          "".join(car_line(*a) for a in atoms2) + "end\nend\n")
    write("methanol.hin",
          "forcefield mm+\nsys 0 0 1\nmol 1 \"methanol\"\n"
          "atom 1 - C CT - 0.0 -0.046 0.663 0.000 4 2 s 3 s 4 s 5 s\n"
          "atom 2 - O OH - 0.0 -0.046 -0.758 0.000 2 1 s 6 s\n"
          "atom 3 - H HC - 0.0 -1.086 0.975 0.000 1 1 s\n"
          "atom 4 - H HC - 0.0 0.436 1.077 0.889 1 1 s\n"
          "atom 5 - H HC - 0.0 0.436 1.077 -0.889 1 1 s\n"
          "atom 6 - H HO - 0.0 0.865 -1.066 0.000 1 2 s\n"
          "endmol 1\n")
    # Hydrogen peroxide: two bends and a dihedral.
    write("peroxide.mop",
          "PM3\nhydrogen peroxide\n\n"
          "O   0.00 0   0.0 0   0.0 0 0 0 0\n"
          "O   1.45 1   0.0 0   0.0 0 1 0 0\n"
          "H   0.97 1 100.0 1   0.0 0 2 1 0\n"
          "H   0.97 1 100.0 1 120.0 1 1 2 3\n")
    write("peroxide.zmat",
          "O\nO 1 roo\nH 2 roh 1 a\nH 1 roh 2 a 3 d\nVariables:\nroo=1.45\nroh=0.97\na=100.0\nd=120.0\n")
    write("peroxide.gzmat",
          "#\n\nhydrogen peroxide\n\n0 1\n"
          "O\nO 1 roo\nH 2 roh 1 a\nH 1 roh 2 a 3 d\nVariables:\nroo=1.45\nroh=0.97\na=100.0\nd=120.0\n\n")


def obabel(src, fmt, out):
    xyz = subprocess.run(["obabel", "-i" + fmt, src, "-oxyz"], cwd=DATA,
                         check=True, capture_output=True, text=True).stdout
    write(out, xyz)


def main():
    fixtures()
    obabel("peptide.pdb", "pdb", "obabel_peptide.xyz")
    obabel("two.car", "car", "obabel_two.xyz")
    obabel("methanol.hin", "hin", "obabel_methanol.xyz")
    obabel("peroxide.mop", "mopin", "obabel_peroxide_mop.xyz")
    obabel("peroxide.gzmat", "gzmat", "obabel_peroxide_zmat.xyz")


if __name__ == "__main__":
    main()
