"""Shared pieces of the psi4 reference generators of scf/tests."""
import glob
import os
import re
import subprocess
import sys
import tempfile

# The small molecules of the generators: name -> (multiplicity, atoms with
# bohr coordinates in symmetric frames). water R(OH) 1.8088, HOH 104.52 deg,
# C2 axis z, plane yz; ammonia R(NH) 1.9124, HNH 106.67 deg, C3 axis z;
# methane R(CH) 2.0541, tetrahedral; OH R 1.8324 along z; CH2 R(CH) 2.0372,
# HCH 133.93 deg, C2 axis z, plane yz; methanol R(CO) 1.427 A, R(OH) 0.956 A,
# R(CH) 1.09 A, COH 108.5 deg, OCH 107 and 112 deg, mirror plane xy.
MOLECULES = {
    "water": (1, [("O", 0.0, 0.0, -0.2214257965),
                  ("H", 0.0, 1.4303925532, 0.8857031859),
                  ("H", 0.0, -1.4303925532, 0.8857031859)]),
    "ammonia": (1, [("N", 0.0, 0.0, 0.2162658241),
                    ("H", 1.7713263446, 0.0, -0.5046202563),
                    ("H", -0.8856631723, 1.5340136128, -0.5046202563),
                    ("H", -0.8856631723, -1.5340136128, -0.5046202563)]),
    "methane": (1, [("C", 0.0, 0.0, 0.0),
                    ("H", 1.1859351879, 1.1859351879, 1.1859351879),
                    ("H", -1.1859351879, -1.1859351879, 1.1859351879),
                    ("H", -1.1859351879, 1.1859351879, -1.1859351879),
                    ("H", 1.1859351879, -1.1859351879, -1.1859351879)]),
    "oh": (2, [("O", 0.0, 0.0, 0.0), ("H", 0.0, 0.0, 1.8324)]),
    "ch2": (3, [("C", 0.0, 0.0, 0.0),
                ("H", 0.0, 1.8756839836, -0.7952353434),
                ("H", 0.0, -1.8756839836, -0.7952353434)]),
    "methanol": (1, [("C", 0.0, 0.0, 0.0),
                     ("O", 2.6966391810, 0.0, 0.0),
                     ("H", 3.2698748484, 1.7132208192, 0.0),
                     ("H", -0.6022276691, -1.9697979486, 0.0),
                     ("H", -0.7716152143, 0.9549073364, 1.6539480232),
                     ("H", -0.7716152143, 0.9549073364, -1.6539480232)]),
}


def atom_lines(atoms):
    """The "natoms" record of a fixture case with its atom lines (bohr)."""
    return ["natoms %d" % len(atoms)] + ["%s %.10f %.10f %.10f" % a for a in atoms]


def psi4_input(atoms, settings, body, mult=1, charge=0):
    """A psi4 input: the molecule in bohr as given (no centre-of-mass shift,
    no reorientation, no symmetry), a set block from (keyword, value)
    pairs, then the Python body."""
    geom = "\n".join("%s %.10f %.10f %.10f" % a for a in atoms)
    return ("memory 500 mb\nmolecule {\n%d %d\n%s\nunits bohr\nno_com\nno_reorient\n"
            "symmetry c1\n}\nset {\n%s}\n%s"
            % (charge, mult, geom, "".join("  %s %s\n" % kv for kv in settings), body))


def psi4_version():
    """psi4's version string (asked in a temporary folder: psi4 leaves
    timer.dat behind)."""
    with tempfile.TemporaryDirectory() as tmp:
        return subprocess.run(["psi4", "--version"], capture_output=True, text=True,
                              cwd=tmp).stdout.strip()


def run_psi4(text, work=None, files=("output.dat",)):
    """Runs psi4 (one thread) on the input text in a fresh folder under
    work (default the system temporary folder); returns the texts of the
    files asked for (a name with "*" is a pattern that must match one file,
    for the files psi4 names after its process)."""
    with tempfile.TemporaryDirectory(dir=work) as tmp:
        with open(os.path.join(tmp, "input.dat"), "w") as f:
            f.write(text)
        env = dict(os.environ, OMP_NUM_THREADS="1")
        subprocess.run(["psi4", "-n", "1", "input.dat", "output.dat"], cwd=tmp, env=env,
                       check=True, stdout=subprocess.DEVNULL)
        paths = []
        for name in files:
            found = glob.glob(os.path.join(tmp, name)) if "*" in name else [os.path.join(tmp, name)]
            if len(found) != 1:
                raise RuntimeError("psi4 left %d files %s" % (len(found), name))
            paths.append(found[0])
        return [open(path).read() for path in paths]


def run_case(mol, settings, body, head, refs=("rhf", "uhf")):
    """Runs psi4 on molecule mol with the set block settings(ref) (ref
    refs[0] for a singlet, else refs[1]) and the body, which prints
    "FIX etot <energy>" (temporary folder under $PSI4_TMP when set). Returns
    the output and the first lines of the case record: "case " + head(ref),
    the atoms, "mult" and "etot"."""
    mult, atoms = MOLECULES[mol]
    ref = refs[0] if mult == 1 else refs[1]
    out, = run_psi4(psi4_input(atoms, settings(ref), body, mult=mult),
                    work=os.environ.get("PSI4_TMP"))
    etot = re.search(r"^FIX etot (\S+)$", out, re.M).group(1)
    return out, ["case " + head(ref)] + atom_lines(atoms) + ["mult %d" % mult, "etot %s" % etot]


def write_fixture(default, header, cases, run):
    """Writes the header lines and the lines run(*case) gives for every case
    to the file named on the command line, else to default (a path in the
    source tree)."""
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, default)
    lines = list(header)
    for case in cases:
        lines += run(*case)
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def run_nwchem(deck):
    """Runs nwchem (one thread) on the deck text in a temporary folder;
    returns its standard output."""
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, "job.nw"), "w") as f:
            f.write(deck)
        env = dict(os.environ, OMP_NUM_THREADS="1")
        return subprocess.run(["nwchem", "job.nw"], cwd=tmp, env=env, check=True, capture_output=True,
                              text=True).stdout
