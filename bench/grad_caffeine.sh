#!/bin/bash
# Wall time of one Hartree-Fock gradient step, HF/6-31G* (Cartesian d) of
# caffeine (24 atoms, bohr), with XALv33 and, when it is installed, psi4
# with exact direct integrals; both on one thread. The step's time is the
# time of an SCF followed by the gradient less the time of the same SCF
# alone, for each program. Prints the times, the largest force components
# and the ratio.
#
#   bench/grad_caffeine.sh [build-dir]      (default: build)
set -euo pipefail

src="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=bench/caffeine_common.sh
. "$src/bench/caffeine_common.sh" grad_caffeine "${1:-}"

# Runs XALv33 on a deck whose last step is $1; prints the wall seconds.
xal_run() {
  local dir="$work/xal-$1"
  mkdir -p "$dir/scratch"
  {
    echo "mem=20"
    echo "titl caffeine HF/6-31G*"
    echo "geom=xal bohr noor"
    echo "$geometry"
    echo "basis=6-31g*"
    echo "scf thre=8"
    [[ "$1" == grad ]] && echo "forc"
    echo "stop"
  } > "$dir/caffeine.inp"
  seconds_of bash -c "cd '$dir' && XAL_SCRDIR='$dir/scratch' '$exe' caffeine.inp > stdout.txt 2> stderr.txt" ||
    { echo "XALv33 failed:" >&2; cat "$dir/stderr.txt" >&2; exit 1; }
}

xal_scf=$(xal_run scf)
xal_all=$(xal_run grad)
xal_grad=$(echo "$xal_all - $xal_scf" | bc -l)
printf 'XALv33  gradient step %8.2f s  (SCF %.2f s)\n' "$xal_grad" "$xal_scf"
grep -E 'Master CPU time for (1e|2e) part|Maximum Cartesian' "$work/xal-grad/caffeine.out" | sed 's/^/        /'

if ! command -v psi4 > /dev/null; then
  echo "psi4 not installed: no ratio"
  exit 0
fi

# Runs psi4 with the call $1 (energy or gradient); prints the wall seconds.
psi4_run() {
  local dir="$work/psi4-$1"
  mkdir -p "$dir"
  cat > "$dir/input.dat" <<EOF
$(psi4_input 1e-10 1e-8)
g = $1('scf')
EOF
  seconds_of bash -c "cd '$dir' && psi4 -n 1 input.dat output.dat > /dev/null 2>&1" ||
    { echo "psi4 failed" >&2; exit 1; }
}

psi4_scf=$(psi4_run energy)
psi4_all=$(psi4_run gradient)
psi4_grad=$(echo "$psi4_all - $psi4_scf" | bc -l)
printf 'psi4    gradient step %8.2f s  (SCF %.2f s)\n' "$psi4_grad" "$psi4_scf"
printf 'ratio XALv33 / psi4 (gradient step) = %.2f\n' "$(echo "$xal_grad / $psi4_grad" | bc -l)"
