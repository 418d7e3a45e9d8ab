#!/bin/bash
# PM3 "semi" step with its gradient on the all-trans alkane C100H202 (302
# atoms), one thread: the whole XALv33 run against Debian's `mopac`
# (MOPAC 22.0.6) "PM3 1SCF GRADIENTS THREADS=1" with its default criteria on
# the same coordinates, both with OPENBLAS_NUM_THREADS=1 (without it
# OpenBLAS threads make MOPAC's run many times slower). Best of 3 whole runs
# each, every run without earlier orbitals; prints both heats, times and
# the ratio.
#
# Usage: bench/semi_alkane.sh [build-dir]   (default build; it builds XALv33)
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$src/build}"
ninja -C "$build" XALv33 > /dev/null
work="$(mktemp -d "${TMPDIR:-/tmp}/xal-semi-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$src/tools/make_alkane_xyz.py" 100 "$work/alkane.xyz"
export OPENBLAS_NUM_THREADS=1

{
  echo "mem=10"
  echo "titl C100H202 PM3 with gradient"
  echo "geom=xal noor"
  tail -n +3 "$work/alkane.xyz"
  echo "semi"
  echo "stop"
} > "$work/c100.inp"
{
  echo "PM3 1SCF GRADIENTS THREADS=1"
  echo "C100H202"
  echo ""
  tail -n +3 "$work/alkane.xyz" | awk '{printf "%s %s 1 %s 1 %s 1\n", $1, $2, $3, $4}'
} > "$work/m100.mop"

best() {  # best wall time of 3 runs of "$@" in $work
  local b="" t0 t1 t
  for _ in 1 2 3; do
    rm -f "$work"/c100.mos "$work"/c100.mob
    t0=$(date +%s.%N)
    (cd "$work" && "$@" > /dev/null 2>&1)
    t1=$(date +%s.%N)
    t=$(echo "$t1 - $t0" | bc -l)
    if [[ -z "$b" ]] || (( $(echo "$t < $b" | bc -l) )); then b=$t; fi
  done
  echo "$b"
}

xal_time=$(XAL_SCRDIR="$work/" best "$build/XALv33" c100.inp)
printf 'XALv33 semi    %.3f s  %s\n' "$xal_time" "$(grep 'Heat of Formation' "$work/c100.out")"
if ! command -v mopac > /dev/null; then
  echo "mopac (Debian mopac) not installed: no ratio"
  exit 0
fi
mopac_time=$(best mopac m100.mop)
printf 'MOPAC 22 PM3   %.3f s  %s\n' "$mopac_time" "$(grep 'FINAL HEAT OF FORMATION' "$work/m100.out" | head -1)"
printf 'ratio XALv33 / MOPAC = %.3f\n' "$(echo "$xal_time / $mopac_time" | bc -l)"
