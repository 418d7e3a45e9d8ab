"""Three-vector helpers of the fixture generators: points as lists of three
floats, angles in degrees (the usual formulas: acos of the unit dot product,
the IUPAC atan2 dihedral)."""
import math


def sub(a, b):
    return [a[k] - b[k] for k in range(3)]


def dot(a, b):
    return sum(a[k] * b[k] for k in range(3))


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def norm(a):
    return math.sqrt(dot(a, a))


def bend(p1, p2, p3):
    u, v = sub(p1, p2), sub(p3, p2)
    return math.degrees(math.acos(max(-1.0, min(1.0, dot(u, v) / (norm(u) * norm(v))))))


def dihedral(p1, p2, p3, p4):
    b1, b2, b3 = sub(p2, p1), sub(p3, p2), sub(p4, p3)
    n1, n2 = cross(b1, b2), cross(b2, b3)
    u2 = [x / norm(b2) for x in b2]
    return math.degrees(math.atan2(dot(cross(n1, n2), u2), dot(n1, n2)))
