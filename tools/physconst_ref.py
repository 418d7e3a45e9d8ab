#!/usr/bin/python3
"""Recomputes the derived unit factors and physical constants at 50 digits.

Inputs are the decimal constants the program starts from; the output is the
fixture framework/tests/data/physconst_ref.txt, one line per value:
  store <key> <value>        a real of the named-value store
  physconst <i> <value>      element i (from 1) of the physconst block
Run:  /usr/bin/python3 tools/physconst_ref.py > framework/tests/data/physconst_ref.txt
"""
from mpmath import mp, mpf

mp.dps = 50

pi = mpf("3.141592653589793")      # the program's pi (a decimal, not mp.pi)
hbar = mpf("1.05457266e-34")
c = mpf("299792458.0")
e = mpf("1.60217733e-19")
me = mpf("9.1093897e-31")
amu = mpf("1.6605402e-27")
eps0 = mpf("8.854187816e-12")
avog = mpf("6.0221367e23")
bolt = mpf("1.380658e-23")
e2 = mpf("2.5669721967659287e-38")     # e squared as the program keeps it
hbar2 = mpf("1.1121234952194757e-68")  # hbar squared as the program keeps it
four_pi_eps0 = mpf("1.1126500558499942e-10")

# Unit factors of the store.
a0 = (4 * pi * eps0 * hbar2) / (me * e2)
eh = e2 / (4 * pi * eps0 * a0)
store = [
    ("angs", mpf("1.0e-10") / a0),
    ("ajou", mpf("1.0e-18") / eh),
    ("kcal/mol", mpf("4.184") * 1000 / (avog * eh)),
    ("kJ/mol", 1000 / (avog * eh)),
    ("dkel", bolt / eh),
    ("cmm1", 200 * pi * hbar * c / eh),
    ("Hertz", 2 * pi * hbar / eh),
]

# The physconst block (its own a0 and Eh, from the stored 4 pi eps0).
a0p = hbar2 * four_pi_eps0 / (me * e2)
ehp = e2 / (eps0 * 4 * pi * a0p)
physconst = [(2, mpf("1.0e-10") / a0p), (11, ehp)]

print("# derived constants at 50 digits: tools/physconst_ref.py")
for key, v in store:
    print("store", key, mp.nstr(v, 25, min_fixed=1, max_fixed=0))
for i, v in physconst:
    print("physconst", i, mp.nstr(v, 25, min_fixed=1, max_fixed=0))
