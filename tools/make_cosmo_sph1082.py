#!/usr/bin/python3
"""Writes properties/cosmo/sph1082_data.inc: the fixed set of 1082 unit
directions of the COSMO basis grid (`cosmo_sph1082`).

The set is the icosahedral construction for n = 1082 (k = 3, l = 1, M = 6:
vertices, edge points, face points and the two shifted sub-grids, in that
order), relaxed on the unit sphere by Coulomb repulsion so that its
spacing is more even, then turned as a whole onto the orientation of the
reference rows below. The relaxation keeps the row order (every point moves
a little from its constructed place) and the centrosymmetric pairing of the
construction: only one point of each opposite pair is free, its partner is
its negative.

Checks before writing (the script stops when one fails):
  - 1082 rows of unit length (1e-12);
  - row 1 opposite row 12, rows 2..6 opposite rows 9, 10, 11, 7, 8, every
    row with an opposite row, |p + q| <= 1e-12;
  - nearest-neighbour angles between 6.10 and 6.49 degrees;
  - after one rotation of the construction (least squares over all rows),
    every row within 2.5 degrees of its constructed row;
  - the reference rows within 2.5 degrees of the rows of the same number.

Run:  /usr/bin/python3 tools/make_cosmo_sph1082.py > properties/cosmo/sph1082_data.inc
Needs python3-numpy. Deterministic: the same run gives the same file.
"""
import sys

import numpy as np

# Rows 1, 2, 3, 12, 13 and 1082 of the orientation to reach (1-based).
REFERENCE_ROWS = {
    1: (-0.954912781715393, 0.296886593103409, 0.00008450000314),
    2: (-0.593343913555145, -0.409820109605789, 0.692813515663147),
    3: (-0.672271013259888, -0.66449248790741, -0.326345413923264),
    12: (0.954448103904724, -0.298376888036728, -0.000033500000427),
    13: (-0.973186671733856, 0.183344498276711, 0.138897001743317),
    1082: (0.117036201059818, -0.894675195217133, 0.431113392114639),
}

EDGES = [(1, 2), (1, 3), (1, 4), (1, 5), (1, 6), (12, 11), (12, 10), (12, 9), (12, 8), (12, 7),
         (2, 3), (3, 4), (4, 5), (5, 6), (6, 2), (7, 8), (8, 9), (9, 10), (10, 11), (11, 7),
         (2, 7), (7, 3), (3, 8), (8, 4), (4, 9), (9, 5), (5, 10), (10, 6), (6, 11), (11, 2)]
FACES = [(1, 2, 3), (1, 3, 4), (1, 4, 5), (1, 5, 6), (1, 6, 2), (12, 11, 10), (12, 10, 9),
         (12, 9, 8), (12, 8, 7), (12, 7, 11), (2, 3, 7), (3, 4, 8), (4, 5, 9), (5, 6, 10),
         (6, 2, 11), (7, 8, 3), (8, 9, 4), (9, 10, 5), (10, 11, 6), (11, 7, 2)]


def construct_1082():
    """The icosahedral set for k = 3, l = 1 (M = 2 * 3 = 6), normalised."""
    h, r = 0.4472135954999579, 0.8944271909999159
    c = [2.25663706, 3.51327412, 4.76991118, 6.02654824, 7.2831853]
    v = [None] * 13
    v[1] = np.array([-1.0, 0.0, 0.0])
    v[12] = np.array([1.0, 0.0, 0.0])
    for ring, s in ((0, -1), (1, 1)):
        for j in range(5):
            beta = c[j] + (s + 1) * 0.3141593
            v[2 + 5 * ring + j] = np.array([s * h, r * np.cos(beta), r * np.sin(beta)])
    m = 6
    pts = [v[i] for i in range(1, 13)]
    for a, b in EDGES:
        for j in range(1, m):
            pts.append((m - j) * v[a] + j * v[b])
    for a, b, cc in FACES:
        for j1 in range(1, m):
            for j2 in range(1, m - j1):
                pts.append((m - j1 - j2) * v[a] + j1 * v[b] + j2 * v[cc])
    for a, b, cc in FACES:
        for j1 in range(0, m):
            for j2 in range(0, m - j1):
                pts.append((m - j1 - j2 - 2.0 / 3.0) * v[a] + (j1 + 1.0 / 3.0) * v[b] +
                           (j2 + 1.0 / 3.0) * v[cc])
    for a, b, cc in FACES:
        for j1 in range(0, m - 1):
            for j2 in range(0, m - j1 - 1):
                pts.append((m - j1 - j2 - 4.0 / 3.0) * v[a] + (j1 + 2.0 / 3.0) * v[b] +
                           (j2 + 2.0 / 3.0) * v[cc])
    p = np.array(pts)
    assert p.shape == (1082, 3)
    return p / np.linalg.norm(p, axis=1)[:, None]


def opposite_index(p):
    """opp[i] = the row nearest to -p[i] (0-based)."""
    d = np.linalg.norm(p[:, None, :] + p[None, :, :], axis=2)
    opp = np.argmin(d, axis=1)
    worst = d[np.arange(len(p)), opp].max()
    if worst > 1e-6:
        sys.exit("construction is not centrosymmetric: %g" % worst)
    if not np.array_equal(opp[opp], np.arange(len(p))):
        sys.exit("opposite map is not an involution")
    return opp


def nn_angles(p):
    g = np.clip(p @ p.T, -1.0, 1.0)
    np.fill_diagonal(g, -2.0)
    return np.degrees(np.arccos(g.max(axis=1)))


def best_rotation(a, b):
    """R minimising sum |R a_i - b_i|^2 (rows of a and b)."""
    u, _, vt = np.linalg.svd(b.T @ a)
    dmat = np.diag([1.0, 1.0, np.sign(np.linalg.det(u @ vt))])
    return u @ dmat @ vt


def angle_deg(a, b):
    return np.degrees(np.arccos(np.clip(np.sum(a * b, axis=1), -1.0, 1.0)))


def coulomb(p):
    """Energy sum_{i<j} 1/|p_i - p_j| and its tangential force on each point."""
    diff = p[:, None, :] - p[None, :, :]
    d2 = np.sum(diff * diff, axis=2)
    np.fill_diagonal(d2, np.inf)
    inv = d2 ** -0.5
    e = 0.5 * np.sum(inv)
    f = np.sum((inv ** 3)[:, :, None] * diff, axis=1)
    f -= np.sum(f * p, axis=1)[:, None] * p
    return e, f


def relax(p0, opp):
    """Steepest descent of the Coulomb energy of the points on the sphere,
    the pairing kept exactly (p[opp[i]] = -p[i]); a step that lowers the
    energy is taken and the next one tried 1.2 times longer, otherwise the
    step is halved, until it falls below 1e-20."""
    p = p0.copy()
    e, f = coulomb(p)
    step = 1e-4 / np.linalg.norm(f, axis=1).max()
    while step > 1e-20:
        q = p + step * f
        q = 0.5 * (q - q[opp])
        q /= np.linalg.norm(q, axis=1)[:, None]
        e2, f2 = coulomb(q)
        if e2 < e:
            p, e, f = q, e2, f2
            step *= 1.2
        else:
            step *= 0.5
    return p


def main():
    c = construct_1082()
    opp = opposite_index(c)
    p = relax(c, opp)

    nn = nn_angles(p)
    nn0 = nn_angles(c)
    rows = sorted(REFERENCE_ROWS)
    ref = np.array([REFERENCE_ROWS[r] for r in rows])
    ref /= np.linalg.norm(ref, axis=1)[:, None]
    rot = best_rotation(p[[r - 1 for r in rows]], ref)
    out = p @ rot.T

    # Checks.
    fail = []
    if np.abs(np.linalg.norm(out, axis=1) - 1.0).max() > 1e-12:
        fail.append("unit length")
    opp_expect = {0: 11, 1: 8, 2: 9, 3: 10, 4: 6, 5: 7}
    for i, j in opp_expect.items():
        if opp[i] != j:
            fail.append("row %d not opposite row %d" % (i + 1, j + 1))
    if np.abs(out + out[opp]).max() > 1e-12:
        fail.append("pairing")
    nn = nn_angles(out)
    if nn.min() < 6.10 or nn.max() > 6.49:
        fail.append("nearest-neighbour angles %.4f .. %.4f" % (nn.min(), nn.max()))
    rc = best_rotation(c, out)
    dev = angle_deg(c @ rc.T, out)
    if dev.max() > 2.5:
        fail.append("deviation from the rotated construction %.3f" % dev.max())
    devref = angle_deg(out[[r - 1 for r in rows]], ref)
    if devref.max() > 2.5:
        fail.append("reference rows %.3f" % devref.max())
    sys.stderr.write("construction nn %.4f .. %.4f mean %.4f\n" % (nn0.min(), nn0.max(), nn0.mean()))
    sys.stderr.write("relaxed      nn %.4f .. %.4f mean %.4f\n" % (nn.min(), nn.max(), nn.mean()))
    sys.stderr.write("deviation from the rotated construction: max %.3f mean %.3f deg\n" %
                     (dev.max(), dev.mean()))
    sys.stderr.write("reference rows: max %.3f deg\n" % devref.max())
    if fail:
        sys.exit("checks failed: " + "; ".join(fail))

    print("// The fixed set of 1082 unit directions, rows x, y, z in the order of the")
    print("// icosahedral construction for n = 1082. Written by")
    print("// tools/make_cosmo_sph1082.py; do not edit.")
    for x, y, z in out:
        print("{%.16e, %.16e, %.16e}," % (x, y, z))


if __name__ == "__main__":
    main()
