#!/bin/bash
# The analytic polarizability ("pola") of caffeine (24 atoms, bohr,
# HF/6-31G* with Cartesian d) with XALv33 and, when it is installed, psi4
# 1.3.2's properties() polarizability with exact direct integrals; both on
# one thread. For each program the CPHF time (the SCF followed by the
# polarizability less the SCF alone, wall seconds) and the CPHF iteration
# count, then the ratio.
#
#   bench/pola_caffeine.sh [build-dir]      (default: build)
source "$(dirname "$0")/caffeine_run.sh"

run_xal "scf thre=6" "HF/6-31G*"
xal_scf=$xal_time
run_xal $'scf thre=6\npola' "HF/6-31G* polarizability"
xal_cphf=$(echo "$xal_time - $xal_scf" | bc -l)
out="$work/xal/caffeine.out"
# Iteration lines: "  1     0.1325E+00  0.1147E+00 ..." after the solver's header.
xal_iter=$(awk '/^CPHF iter/ {on = 1; next} on && /^ *[0-9]+ +[0-9.]+E/ {n++} /^Master CPU time for   CPHF/ {on = 0}
                END {print n + 0}' "$out")
printf 'XALv33  CPHF %8.2f s  (SCF %.2f s), %d iterations\n' "$xal_cphf" "$xal_scf" "$xal_iter"
grep -A4 'POLARIZABILITY TENSOR' "$out" | tail -1 | sed 's/^/        alpha /'

if ! command -v psi4 > /dev/null; then
  echo "psi4 not installed: no ratio"
  exit 0
fi
run_psi4 direct scf
psi4_scf=$psi4_time
run_psi4 direct scf energy "properties('scf', properties=['dipole_polarizabilities'])"
psi4_cphf=$(echo "$psi4_time - $psi4_scf" | bc -l)
# psi4 1.3.2's solver table: the rows (an iteration number first, so not
# the "Guess" row) under the header "Iter   Residual RMS      Max RMS
# Remain  Time [s]" (blanks as printed, matched as runs) up to the
# closing rule (none: 0).
psi4_iter=$(awk '/Iter +Residual RMS +Max RMS +Remain +Time \[s\]/ {on = 1; next}
                 on && /^ *[0-9]+ +[0-9]/ {n++; next}
                 on && n > 0 && /^ *-+ *$/ {on = 0}
                 END {print n + 0}' "$work/psi4/output.dat" 2>/dev/null || echo 0)
printf 'psi4    CPHF %8.2f s  (SCF %.2f s), %s iterations\n' "$psi4_cphf" "$psi4_scf" "$psi4_iter"
grep -A4 'Dipole Polarizability' "$work/psi4/output.dat" | head -6 | sed 's/^/        /' || true
printf 'ratio XALv33 / psi4 (CPHF) = %.2f\n' "$(echo "$xal_cphf / $psi4_cphf" | bc -l)"
