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
set -euo pipefail

src="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$src/build}"
exe="$build/XALv33"
[[ -x "$exe" ]] || { echo "no $exe: build the program first" >&2; exit 1; }

export OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1 MKL_NUM_THREADS=1
work="$(mktemp -d "${TMPDIR:-/tmp}/dft_caffeine.XXXXXX")"
trap 'rm -rf "$work"' EXIT
geometry="$(cat "$src/bench/caffeine_bohr.txt")"
now() { date +%s.%N; }

mkdir -p "$work/xal/scratch"
cat > "$work/xal/caffeine.inp" <<EOF
mem=20
titl caffeine B3LYP/6-31G*
geom=xal bohr noor
$geometry
basis=6-31g*
scf thre=6 dft=b3lyp prin=2
stop
EOF
t0=$(now)
(cd "$work/xal" && XAL_SCRDIR="$work/xal/scratch" "$exe" caffeine.inp > stdout.txt 2> stderr.txt) ||
  { echo "XALv33 failed:" >&2; cat "$work/xal/stderr.txt" >&2; exit 1; }
t1=$(now)
xal_scf=$(echo "$t1 - $t0" | bc -l)
out="$work/xal/caffeine.out"
xal_energy=$(awk '$1 == "$energy" {print $2}' "$work/xal/caffeine.control")
# The last summary: six step times, then the point count.
xal_xc=$(awk '/^ Time (taken to calculate grid|to calculate|to evaluate|numerical)/ {t[++n] = $NF}
              END {s = 0; for (i = n - 5; i <= n; ++i) s += t[i]; print s}' "$out")
xal_pts=$(awk '/^ Total number of grid points:/ {p = $NF} END {print p}' "$out")
printf 'XALv33  XC build %8.2f s  %9s points   SCF %8.2f s  E = %s\n' \
  "$xal_xc" "$xal_pts" "$xal_scf" "$xal_energy"

if ! command -v psi4 > /dev/null; then
  echo "psi4 not installed: no ratio"
  exit 0
fi
mkdir -p "$work/psi4"
cat > "$work/psi4/input.dat" <<EOF
memory 2 gb
molecule {
0 1
$geometry
units bohr
no_com
no_reorient
}
set {
  basis 6-31g*
  puream false
  scf_type pk
  df_scf_guess false
  e_convergence 1e-8
  d_convergence 1e-6
}
energy('b3lyp')
EOF
t0=$(now)
(cd "$work/psi4" && psi4 -n 1 input.dat output.dat > /dev/null 2>&1) ||
  { echo "psi4 failed" >&2; exit 1; }
t1=$(now)
psi4_scf=$(echo "$t1 - $t0" | bc -l)
psi4_energy=$(awk '/Total Energy =/ {e = $4} END {print e}' "$work/psi4/output.dat")
psi4_pts=$(awk '/Total Points/ {p = $NF} END {print p}' "$work/psi4/output.dat")
# "RV: Form V   :   <cpu>u   <sys>s   <wall>w   <n> calls": wall per call.
psi4_xc=$(awk '/^RV: Form V/ {for (i = 1; i <= NF; ++i) {if ($i ~ /w$/) w = $i + 0; if ($i == "calls") c = $(i - 1)}}
               END {if (c > 0) print w / c; else print 0}' "$work/psi4/timer.dat")
printf 'psi4    XC build %8.2f s  %9s points   SCF %8.2f s  E = %s\n' \
  "$psi4_xc" "$psi4_pts" "$psi4_scf" "$psi4_energy"
printf 'ratio XALv33 / psi4: XC build %.2f, SCF %.2f\n' \
  "$(echo "$xal_xc / $psi4_xc" | bc -l)" "$(echo "$xal_scf / $psi4_scf" | bc -l)"
