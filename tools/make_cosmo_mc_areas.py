#!/usr/bin/python3
"""Writes properties/cosmo/tests/data/cosmo_mc_areas.txt: Monte-Carlo
references of the open COSMO cavity of three overlapping atoms.

Each atom has an inner radius R (bohr) and a solvent sphere of radius
R + rsolv. The open cavity's area is sum_i 4 pi R_i^2 f_i, where f_i is the
fraction of solvent sphere i that lies outside every other solvent sphere.
f_i is estimated from N points drawn uniformly on sphere i (normal
deviates, normalised), with its standard error sqrt(f (1 - f) / N).

Layout, one block per case:
  case <name>
  rsolv <bohr>
  atom <x> <y> <z> <R>        (bohr, one line per atom)
  fraction <f_1> ... <f_n>
  stderr <e_1> ... <e_n>
  end

Run:  /usr/bin/python3 tools/make_cosmo_mc_areas.py > properties/cosmo/tests/data/cosmo_mc_areas.txt
Needs python3-numpy. Deterministic (fixed seed).
"""
import numpy as np

SEED = 20240629
N = 4_000_000        # points per sphere
CHUNK = 500_000
ANGS = 1.889725991249198  # bohr per angstrom

CASES = [
    # Three carbon-like atoms in a triangle, solvent radius 1.3 angstrom.
    ("triangle", 1.3 * ANGS,
     [(0.0, 0.0, 0.0, 2.0 * ANGS), (2.85, 0.0, 0.0, 2.0 * ANGS), (1.425, 2.468, 0.0, 2.0 * ANGS)]),
    # A bent water-like molecule, unequal radii.
    ("water", 1.3 * ANGS,
     [(0.0, 0.0, 0.2217, 1.72 * ANGS), (0.0, 1.4309, -0.8867, 1.3 * ANGS),
      (0.0, -1.4309, -0.8867, 1.3 * ANGS)]),
    # Three spheres in a bent row that only the neighbours overlap, no
    # solvent radius: burial tested on the inner spheres themselves.
    ("row_rsol0", 0.0,
     [(-3.0, 0.0, 0.0, 2.5), (0.0, 0.5, 0.0, 2.0), (3.2, 0.0, 0.3, 2.2)]),
    # One small sphere mostly inside two large ones.
    ("buried", 0.8,
     [(0.0, 0.0, 0.0, 3.0), (3.5, 0.0, 0.0, 3.0), (1.75, 1.2, 0.0, 1.5)]),
]


def outside_fraction(rng, centres, radii, i):
    n_out = 0
    done = 0
    while done < N:
        m = min(CHUNK, N - done)
        p = rng.standard_normal((m, 3))
        p /= np.linalg.norm(p, axis=1)[:, None]
        x = centres[i] + radii[i] * p
        free = np.ones(m, dtype=bool)
        for j in range(len(radii)):
            if j != i:
                free &= np.linalg.norm(x - centres[j], axis=1) >= radii[j]
        n_out += int(np.count_nonzero(free))
        done += m
    f = n_out / N
    return f, np.sqrt(f * (1.0 - f) / N)


def main():
    rng = np.random.default_rng(SEED)
    print("# Open-cavity references of three overlapping atoms (bohr), from")
    print("# tools/make_cosmo_mc_areas.py: the fraction of each solvent sphere")
    print("# (radius R + rsolv) outside the others, %d points per sphere, seed %d." % (N, SEED))
    for name, rsolv, atoms in CASES:
        centres = np.array([a[:3] for a in atoms])
        radii = np.array([a[3] + rsolv for a in atoms])
        fs, es = [], []
        for i in range(len(atoms)):
            f, e = outside_fraction(rng, centres, radii, i)
            fs.append(f)
            es.append(e)
        print("case %s" % name)
        print("rsolv %.16g" % rsolv)
        for a in atoms:
            print("atom %.16g %.16g %.16g %.16g" % a)
        print("fraction " + " ".join("%.7f" % f for f in fs))
        print("stderr " + " ".join("%.2e" % e for e in es))
        print("end")


if __name__ == "__main__":
    main()
