#!/usr/bin/python3
"""Triangle-strip tables of Orvane's surface walk.

Writes viewer/surf/cubetables.cpp: `count` (256 starts) and `corner` (the
strip lists of cases 1..254, corner pairs with -1 between strips).

Corners: 0 (0,0,0) 1 (1,0,0) 2 (1,1,0) 3 (0,1,0) 4 (0,0,1) 5 (1,0,1)
6 (1,1,1) 7 (0,1,1). Case bit x + 2y + 4z of a corner is set when the
corner is below the level.

The rules:
- a crossed edge joins a below corner to an at-or-above one; each carries
  one strip vertex;
- on a face with the two below corners on a diagonal, the below corners
  are kept apart (each cut off by its own segment);
- the eight cases with exactly three at-or-above corners, each two on a
  face diagonal: the highest-numbered of the three is cut off on its own,
  so on its two faces shared with the others the at-or-above corners are
  kept apart;
- the segments close into loops; each loop is one strip (a loop of seven
  is cut from its first to its fourth vertex into two strips), the zig-zag
  p0 p1 p(n-1) p2 p(n-2) ... of the loop taken counter-clockwise seen from
  the at-or-above side, started where every triangle of the strip winds
  that way;
- a pair is written with the corner of the smaller side first (the below
  corner when at most four corners are below, else the at-or-above one).
The rows listed in TELLING are given; the generator checks that each of
them is one of the strip sets the rules allow and writes it as given.

Run from anywhere: python3 tools/make_orvane_cubes.py
"""
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "viewer", "surf", "cubetables.cpp")

POS = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0),
       (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)]
EXCEPTIONS = (107, 109, 121, 151, 158, 182, 214, 233)

TELLING = {
    1: "0-1 0-3 0-4",
    2: "1-5 1-2 1-0",
    3: "0-3 0-4 1-2 1-5",
    6: "1-2 1-0 1-5 | 3-2 3-7 3-0",
    7: "0-4 1-5 3-7 1-2 3-2",
    15: "1-5 2-6 0-4 3-7",
    60: "2-6 3-7 2-1 3-0 | 4-0 4-7 5-1 5-6",
    105: "0-1 0-3 0-4 | 2-3 2-1 2-6 | 5-4 5-6 5-1 | 7-6 7-4 7-3",
    107: "3-0 4-0 3-2 4-5 3-7 4-7 | 6-7 6-5 6-2",
    128: "6-7 6-2 6-5",
    254: "0-1 0-4 0-3",
}


def bit(c):
    x, y, z = POS[c]
    return x + 2 * y + 4 * z


def below(case, c):
    return (case >> bit(c)) & 1 == 1


def adjacent(a, b):
    return sum(abs(p - q) for p, q in zip(POS[a], POS[b])) == 1


def faces():
    """The six faces, each as its four corners in cyclic order."""
    out = []
    for axis in range(3):
        for side in (0, 1):
            cs = [c for c in range(8) if POS[c][axis] == side]
            ring = [cs[0]]
            while len(ring) < 4:
                for c in cs:
                    if c not in ring and adjacent(ring[-1], c):
                        ring.append(c)
                        break
            out.append(ring)
    return out


FACES = faces()


def edge(a, b):
    return (a, b) if a < b else (b, a)


def segments(case):
    above = [c for c in range(8) if not below(case, c)]
    cut = None
    if case in EXCEPTIONS:
        cut = max(above)
    segs = []
    for ring in FACES:
        flags = [below(case, c) for c in ring]
        crossed = [edge(ring[i], ring[(i + 1) % 4]) for i in range(4)
                   if flags[i] != flags[(i + 1) % 4]]
        if len(crossed) == 2:
            segs.append(tuple(crossed))
        elif len(crossed) == 4:
            # two below corners on a diagonal: keep apart the below ones,
            # or on the cut-off corner's faces the at-or-above ones
            apart_above = cut is not None and cut in ring
            for i in range(4):
                if flags[i] == apart_above:
                    continue
                segs.append((edge(ring[i], ring[(i + 3) % 4]),
                             edge(ring[i], ring[(i + 1) % 4])))
    return segs


def loops(case):
    segs = segments(case)
    nbr = {}
    for a, b in segs:
        nbr.setdefault(a, []).append(b)
        nbr.setdefault(b, []).append(a)
    for e, ns in nbr.items():
        assert len(ns) == 2, (case, e, ns)
    seen = set()
    out = []
    for start in sorted(nbr):
        if start in seen:
            continue
        loop = [start]
        seen.add(start)
        prev, cur = None, start
        while True:
            a, b = nbr[cur]
            nxt = b if a == prev else a
            if nxt == start and len(loop) > 2:
                break
            if nxt in seen:
                break
            loop.append(nxt)
            seen.add(nxt)
            prev, cur = cur, nxt
        out.append(loop)
    return out


def mid(e):
    a, b = e
    return [(p + q) / 2.0 for p, q in zip(POS[a], POS[b])]


def updir(case, e):
    """Unit direction along edge e from its below corner to the other."""
    a, b = e
    lo, hi = (a, b) if below(case, a) else (b, a)
    return [q - p for p, q in zip(POS[lo], POS[hi])]


def sub(u, v):
    return [p - q for p, q in zip(u, v)]


def cross(u, v):
    return [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]


def dot(u, v):
    return sum(p * q for p, q in zip(u, v))


def triangle_ok(case, t):
    """t: three edges in counter-clockwise order."""
    p = [mid(e) for e in t]
    n = cross(sub(p[1], p[0]), sub(p[2], p[0]))
    up = [0.0, 0.0, 0.0]
    for e in t:
        up = [u + d for u, d in zip(up, updir(case, e))]
    return dot(n, up) > 1e-12


def strip_triangles(strip):
    """Triangles of an OpenGL strip, each in its drawing order."""
    out = []
    for i in range(len(strip) - 2):
        if i % 2 == 0:
            out.append((strip[i], strip[i + 1], strip[i + 2]))
        else:
            out.append((strip[i + 1], strip[i], strip[i + 2]))
    return out


def zigzag(loop):
    n = len(loop)
    out = [loop[0], loop[1]]
    lo, hi = 2, n - 1
    take_hi = True
    while lo <= hi:
        if take_hi:
            out.append(loop[hi])
            hi -= 1
        else:
            out.append(loop[lo])
            lo += 1
        take_hi = not take_hi
    return out


def orient(case, loop):
    """The loop counter-clockwise seen from the at-or-above side (Newell)."""
    p = [mid(e) for e in loop]
    n = [0.0, 0.0, 0.0]
    for i in range(len(p)):
        n = [a + b for a, b in zip(n, cross(p[i], p[(i + 1) % len(p)]))]
    up = [0.0, 0.0, 0.0]
    for e in loop:
        up = [u + d for u, d in zip(up, updir(case, e))]
    return loop if dot(n, up) > 0 else [loop[0]] + loop[:0:-1]


def strips(case):
    out = []
    for loop in loops(case):
        loop = orient(case, loop)
        for r in range(len(loop)):
            turned = loop[r:] + loop[:r]
            # a seven-vertex loop is drawn as a four- and a five-vertex strip
            parts = [turned] if len(loop) < 7 else [turned[:4], turned[3:] + turned[:1]]
            ss = [zigzag(q) for q in parts]
            if all(triangle_ok(case, t) for s in ss for t in strip_triangles(s)):
                out += ss
                break
        else:
            raise SystemExit("case %d: no winding start for loop %s" % (case, loop))
    return out


def canonical(strip):
    """Loop of a strip as a set of cyclic edge sequences (either start)."""
    n = len(strip)
    loop = [None] * n
    # invert the zig-zag
    lo, hi = 2, n - 1
    loop[0], loop[1] = strip[0], strip[1]
    take_hi = True
    for v in strip[2:]:
        if take_hi:
            loop[hi] = v
            hi -= 1
        else:
            loop[lo] = v
            lo += 1
        take_hi = not take_hi
    k = loop.index(min(loop))
    return tuple(loop[k:] + loop[:k])


def parse(text):
    out = []
    for part in text.split("|"):
        s = []
        for pair in part.split():
            a, b = (int(x) for x in pair.split("-"))
            s.append((a, b))
        out.append(s)
    return out


def write_pair(case, e):
    a, b = e
    nbelow = bin(case).count("1")
    first_below = nbelow <= 4
    if below(case, a) != first_below:
        a, b = b, a
    return (a, b)


def main():
    count = [0] * 256
    corner = []
    for case in range(256):
        count[case] = len(corner)
        if case in (0, 255):
            continue
        built = strips(case)
        if case in TELLING:
            given = parse(TELLING[case])
            for s in given:
                for a, b in s:
                    assert adjacent(a, b) and below(case, a) != below(case, b), (case, a, b)
                assert all(triangle_ok(case, t)
                           for t in strip_triangles([edge(a, b) for a, b in s])), case
            want = sorted(canonical(s) for s in built)  # no telling row has a loop of seven
            got = sorted(canonical([edge(a, b) for a, b in s]) for s in given)
            assert want == got, (case, want, got)
            rows = given
        else:
            rows = [[write_pair(case, e) for e in s] for s in built]
        for n, s in enumerate(rows):
            if n:
                corner.append(-1)
            for a, b in s:
                corner += [a, b]
    assert count[255] == len(corner) == 3296, len(corner)

    lines = [
        "// Generated by tools/make_orvane_cubes.py; do not edit.",
        "#include \"viewer/surf/cubetables.h\"",
        "",
        "namespace orvane::mc {",
        "",
        "const std::int32_t count[256] = {",
    ]
    for i in range(0, 256, 12):
        lines.append("    " + ", ".join(str(v) for v in count[i:i + 12]) + ",")
    lines.append("};")
    lines.append("")
    lines.append("const std::int32_t corner[%d] = {" % len(corner))
    for c in range(1, 255):
        row = corner[count[c]:count[c + 1]]
        lines.append("    " + ", ".join(str(v) for v in row) + ",  // %d" % c)
    lines.append("};")
    lines.append("")
    lines.append("}  // namespace orvane::mc")
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
