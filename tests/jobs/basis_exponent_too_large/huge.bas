Hydrogen s shells, the first with an exponent of 1e300.
for       h
s            1.0e3000.03349460
          2.825393700.23472695
s         0.16127780
for       o
s         5484.671700.00183110
          825.2349500.01395010
