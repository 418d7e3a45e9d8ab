#!/usr/bin/python3
"""Writes framework/tests/fortfmt_ref.inc: reference output of Fortran edit
descriptors printed by gfortran with ROUND='COMPATIBLE' (ties away from zero
on the exact binary value, the rounding of the Intel run-time).

Usage: tools/gen_fortfmt_ref.py   (needs gfortran on PATH)

Each case is a format and its arguments (int, float or str). Cases that the
Intel run-time prints differently from gfortran (the sign of -0.0) are not
listed here; the unit tests state them separately.
"""
import os
import subprocess
import sys
import tempfile

# (format, [arguments])
CASES = [
    # F: rounding of exact ties and of near-ties
    ("(f5.2)", [0.125]), ("(f5.2)", [2.675]), ("(f4.1)", [0.25]), ("(f4.1)", [0.35]),
    ("(f5.2)", [-0.125]), ("(f6.1)", [0.05]), ("(f6.1)", [0.15]), ("(f8.3)", [1.0005]),
    ("(f8.3)", [2.5e-3]), ("(f6.0)", [2.5]), ("(f6.0)", [-3.5]), ("(f6.0)", [0.5]),
    ("(f12.6)", [1.0 / 3.0]), ("(f20.10)", [12345.678901234567]), ("(f10.4)", [9.99995]),
    ("(f8.2)", [999.995]), ("(f10.3)", [-0.0005]), ("(f25.0)", [1.0e23]),
    ("(f30.20)", [0.1]), ("(f9.4)", [2.0**-10]), ("(f12.5)", [4503599627370497.5]),
    # F: leading zero, minus sign, overflow
    ("(f5.3)", [0.5]), ("(f4.3)", [0.5]), ("(f3.3)", [0.5]), ("(f6.3)", [-0.5]),
    ("(f5.3)", [-0.5]), ("(f4.3)", [-0.5]), ("(f5.2)", [-0.001]), ("(f4.2)", [-0.001]),
    ("(f3.0)", [3.0]), ("(f2.0)", [0.0]), ("(f1.0)", [0.0]), ("(f4.1)", [99.95]),
    ("(f4.1)", [-9.95]), ("(f6.2)", [1.0e10]), ("(f10.4)", [-123456.0]), ("(f10.4)", [-12345.0]),
    ("(f0.3)", [1.5]), ("(f0.3)", [0.5]), ("(f0.3)", [-0.25]), ("(f0.1)", [100.04]),
    # E, D
    ("(e12.5)", [12.345]), ("(e11.5)", [12.345]), ("(e10.5)", [12.345]), ("(e9.5)", [12.345]),
    ("(e12.5)", [-12.345]), ("(e11.5)", [-12.345]), ("(e10.2)", [0.125]), ("(e10.2)", [0.995]),
    ("(e10.2)", [-0.995]), ("(e12.4)", [0.0]), ("(e12.4)", [1.5e200]), ("(e12.4)", [1.5e-120]),
    ("(e12.4)", [9.99995e99]), ("(e12.4)", [1.0e-100]), ("(e12.4)", [1.0e-99]),
    ("(e12.4e3)", [1.5e200]), ("(e12.4e3)", [1.5e-5]), ("(e12.4e1)", [1.5e-5]),
    ("(e12.4e1)", [1.5e-15]), ("(e14.4e4)", [2.5e-300]), ("(e25.17)", [0.1]),
    ("(e12.4)", [2.0**-1074]), ("(e12.4)", [1.7976931348623157e308]),
    ("(d12.4)", [1.5]), ("(d12.4)", [-2.5e-10]), ("(d10.2)", [1.0e150]),
    # scale factor
    ("(1pe11.4)", [1.0e-8]), ("(1p,e11.4)", [123.456]), ("(1pe15.4)", [-0.0009995]),
    ("(1pe11.4)", [0.0]), ("(2pe12.4)", [1.5]), ("(-1pe12.4)", [1.5]),
    ("(1pe11.4,f8.3)", [1.5, 1.5]), ("(1pe11.4,0pf8.3)", [1.5, 1.5]), ("(1pd12.4)", [9.99995]),
    ("(1pg12.4)", [1.5]), ("(1pg12.4)", [1.5e7]),
    # G
    ("(g12.4)", [0.0]), ("(g12.4)", [12345.6]), ("(g12.4)", [1234.56]), ("(g12.4)", [1.0]),
    ("(g10.3)", [0.09996]), ("(g10.3)", [0.0999]), ("(g10.3)", [0.1]), ("(g10.3)", [999.6]),
    ("(g10.3)", [999.4]), ("(g10.3)", [99.94]), ("(g10.3)", [99.96]), ("(g10.3)", [-0.5]),
    ("(g14.6)", [3.14159265358979]), ("(g14.6)", [1.0e-5]), ("(g14.6)", [-1.0e6]),
    ("(g14.6e3)", [1.0e-5]), ("(g14.6e3)", [1.5]), ("(g8.3)", [1.0e10]), ("(g5.1)", [0.25]),
    ("(g4.1)", [0.5]), ("(g5.1)", [0.5]), ("(g8.2)", [1.0e10]),
    # I
    ("(i5)", [42]), ("(i5)", [-42]), ("(i5.3)", [7]), ("(i5.3)", [-7]), ("(i3.0)", [0]),
    ("(i3)", [0]), ("(i2)", [123]), ("(i2)", [-1]), ("(i1)", [-1]), ("(i0)", [-42]),
    ("(i0)", [0]), ("(i20)", [-9223372036854775807 - 1]), ("(i12)", [2147483648]),
    ("(i4.4)", [12345]), ("(g6.2)", [17]),
    # A
    ("(a)", ["abc"]), ("(a5)", ["abc"]), ("(a2)", ["abc"]), ("(a3)", ["abc"]), ("(a,a)", ["x ", " y"]),
    # literals, positioning, records
    ("('it''s',1x,\"q\"\"q\",i2)", [5]), ("(a,5x)", ["ab"]), ("(a,5x,a)", ["ab", "c"]),
    ("(a,t10,a,tl3,a)", ["ab", "cd", "X"]), ("(a,tr4,a)", ["ab", "cd"]), ("(t5,a,t2,a)", ["abc", "Z"]),
    ("(a,/,a)", ["one", "two"]), ("(a,//,a)", ["one", "two"]), ("(/,a,/)", ["x"]), ("(a,2/,a)", ["p", "q"]),
    ("(2hab,i3)", [1]),
    # repeat, groups, reversion, running out of items
    ("(2i3)", [1, 2, 3, 4, 5]), ("(i3,(2i3))", [1, 2, 3, 4, 5, 6, 7]), ("(3(i2))", [1]),
    ("(i2,' lit',i2,' end')", [1]), ("(i2,' lit',:,i2,' end')", [1]), ("(i2,2(' <',i1,'>'))", [1, 2, 3]),
    ("(a,2(i2,1x),/,f5.2)", ["x", 1, 2, 3.14159]), ("(1x,2(a,i2),f6.2)", ["a", 1, "b", 2, 0.5]),
    ("(2(1x,i1,2(1x,f4.1)))", [1, 1.0, 2.0, 2, 3.0, 4.0, 3, 5.0]),
    ("(1x,'v',(3f6.2))", [1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0]), ("(a,i3/(2x,3i3))", ["n", 1, 2, 3, 4, 5, 6]),
    ("('x=',i3,' y=',i3)", [1, 2, 3]), ("(1x,'header')", []), ("('a',i2,'b')", []),
    ("(5f8.3)", [1.0, -2.0, 3.0]), ("(2(i2,','),i2)", [1, 2, 3, 4, 5, 6, 7]),
]



def random_cases():
    """Rounding sweep: random values, exact binary ties and near-ties."""
    import random
    rnd = random.Random(20240611)
    out = []
    for _ in range(60):
        d = rnd.randint(0, 6)
        v = rnd.uniform(-1, 1) * 10.0 ** rnd.randint(-4, 5)
        out.append((f"(f14.{d})", [v]))
    for _ in range(40):
        d = rnd.randint(1, 8)
        v = rnd.uniform(-1, 1) * 10.0 ** rnd.randint(-30, 30)
        out.append((f"(e16.{d})", [v]))
    for _ in range(30):  # k / 2^n: many are exact decimal ties
        n = rnd.randint(1, 12)
        v = rnd.randint(-5000, 5000) / 2.0 ** n
        d = rnd.randint(0, n)
        out.append((f"(f14.{d})", [v]))
        out.append((f"(g16.{max(d, 1)})", [v]))
    return out


CASES += random_cases()


def fortran_literal(v):
    if isinstance(v, bool):
        raise ValueError(v)
    if isinstance(v, int):
        return f"({v + 1}_8 - 1_8)" if v < 0 else f"{v}_8"
    if isinstance(v, float):
        return repr(v).replace("e", "d") + ("" if "e" in repr(v) else "d0")
    return "'" + v.replace("'", "''") + "'"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "framework", "tests", "fortfmt_ref.inc")
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "ref.f90")
        res = os.path.join(tmp, "ref.txt")
        lines = ["program ref", "  implicit none",
                 f"  open(10, file='{res}', status='replace', round='compatible')"]
        for n, (f, args) in enumerate(CASES):
            lines.append(f"  write(10,'(a)') '#case {n}'")
            ftext = f.replace("'", "''")
            alist = ", ".join(fortran_literal(a) for a in args)
            lines.append(f"  write(10,'{ftext}') {alist}")
        lines += ["  close(10)", "end program"]
        with open(src, "w") as fh:
            fh.write("\n".join(lines) + "\n")
        subprocess.run(["gfortran", "-ffree-line-length-none", "-o", os.path.join(tmp, "ref"), src],
                       check=True)
        subprocess.run([os.path.join(tmp, "ref")], check=True)
        with open(res) as fh:
            text = fh.read().split("\n")
    blocks = {}
    cur = None
    for line in text[:-1]:
        if line.startswith("#case "):
            cur = int(line[6:])
            blocks[cur] = []
        else:
            blocks[cur].append(line)

    def cstr(s):
        return '"' + s.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'

    def carg(a):
        if isinstance(a, int):
            return f"i:{a}"
        if isinstance(a, float):
            return f"r:{a.hex()}"
        return f"s:{a}"

    with open(out, "w") as fh:
        fh.write("// Generated by tools/gen_fortfmt_ref.py from gfortran output with\n"
                 "// ROUND='COMPATIBLE'. Do not edit. {format, arguments, expected}:\n"
                 "// arguments separated by '\\x1f', each i:<int>, r:<hex float>, s:<text>.\n")
        for n, (f, args) in enumerate(CASES):
            expected = "\n".join(blocks[n])
            a = "\x1f".join(carg(x) for x in args).replace("\x1f", "\\x1f\" \"")
            fh.write(f"{{{cstr(f)}, \"{a}\", {cstr(expected)}}},\n")
    print(f"wrote {len(CASES)} cases to {os.path.normpath(out)}")


if __name__ == "__main__":
    sys.exit(main())
