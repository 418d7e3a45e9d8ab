"""Shared pieces of the psi4 reference generators of scf/tests."""
import os
import subprocess
import tempfile


def psi4_input(atoms, settings, body, mult=1, charge=0):
    """A psi4 input: the molecule in bohr as given (no centre-of-mass shift,
    no reorientation, no symmetry), a set block from (keyword, value)
    pairs, then the Python body."""
    geom = "\n".join("%s %.10f %.10f %.10f" % a for a in atoms)
    return ("memory 500 mb\nmolecule {\n%d %d\n%s\nunits bohr\nno_com\nno_reorient\n"
            "symmetry c1\n}\nset {\n%s}\n%s"
            % (charge, mult, geom, "".join("  %s %s\n" % kv for kv in settings), body))


def run_psi4(text, work=None, files=("output.dat",)):
    """Runs psi4 (one thread) on the input text in a fresh folder under
    work (default the system temporary folder); returns the texts of the
    files asked for."""
    with tempfile.TemporaryDirectory(dir=work) as tmp:
        with open(os.path.join(tmp, "input.dat"), "w") as f:
            f.write(text)
        env = dict(os.environ, OMP_NUM_THREADS="1")
        subprocess.run(["psi4", "-n", "1", "input.dat", "output.dat"], cwd=tmp, env=env,
                       check=True, stdout=subprocess.DEVNULL)
        return [open(os.path.join(tmp, name)).read() for name in files]
