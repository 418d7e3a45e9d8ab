#!/bin/bash
# Kohn-Sham B3LYP/6-31G* (Cartesian d) of caffeine (bench/caffeine_bohr.txt)
# with XALv33 and, when it is installed, psi4 (exact PK integrals, its
# default 75 x 302 grid); both on one thread, converged to a density change
# of 1e-6. Prints for each the grid points and seconds of one
# exchange-correlation build (XALv33: the last pass's summary, the sum of
# its step times; psi4: "RV: Form V" of timer.dat per call) and the whole
# SCF, then both ratios.
#
#   bench/dft_caffeine.sh [build-dir]      (default: build)
source "$(dirname "$0")/caffeine_run.sh"

run_xal "scf thre=6 dft=b3lyp prin=2" "B3LYP/6-31G*"
out="$work/xal/caffeine.out"
# The last summary: six step times, then the point count.
xal_xc=$(awk '/^ Time (taken to calculate grid|to calculate|to evaluate|numerical)/ {t[++n] = $NF}
              END {s = 0; for (i = n - 5; i <= n; ++i) s += t[i]; print s}' "$out")
xal_pts=$(awk '/^ Total number of grid points:/ {p = $NF} END {print p}' "$out")
printf 'XALv33  XC build %8.2f s  %9s points   SCF %8.2f s  E = %s\n' \
  "$xal_xc" "$xal_pts" "$xal_time" "$xal_energy"

if ! command -v psi4 > /dev/null; then
  echo "psi4 not installed: no ratio"
  exit 0
fi
run_psi4 pk b3lyp
psi4_pts=$(awk '/Total Points/ {p = $NF} END {print p}' "$work/psi4/output.dat")
# "RV: Form V   :   <cpu>u   <sys>s   <wall>w   <n> calls": wall per call.
psi4_xc=$(awk '/^RV: Form V/ {for (i = 1; i <= NF; ++i) {if ($i ~ /w$/) w = $i + 0; if ($i == "calls") c = $(i - 1)}}
               END {if (c > 0) print w / c; else print 0}' "$work/psi4/timer.dat")
printf 'psi4    XC build %8.2f s  %9s points   SCF %8.2f s  E = %s\n' \
  "$psi4_xc" "$psi4_pts" "$psi4_time" "$psi4_energy"
printf 'ratio XALv33 / psi4: XC build %.2f, SCF %.2f\n' \
  "$(echo "$xal_xc / $psi4_xc" | bc -l)" "$(echo "$xal_time / $psi4_time" | bc -l)"
