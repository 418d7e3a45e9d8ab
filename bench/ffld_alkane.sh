#!/bin/bash
# UFF set-up and one energy of the all-trans alkane C333H668 (1001 atoms):
# bench_ffld (ufftype, uffparam, eguff; best of 5, one thread) against
# Open Babel's `obenergy -ff UFF` on the same xyz file (its defaults:
# typing, set-up and one energy; the best of 3 whole runs). Prints both
# times and the ratio.
#
# Usage: bench/ffld_alkane.sh [build-dir]   (default build-bench, configured
# with -DXAL_BENCH=ON; the script builds bench/bench_ffld in it)
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$src/build-bench}"
ninja -C "$build" bench/bench_ffld > /dev/null
work="$(mktemp -d "${TMPDIR:-/tmp}/xal-ffld-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$src/tools/make_alkane_xyz.py" 333 "$work/alkane.xyz"

export OPENBLAS_NUM_THREADS=1
"$build/bench/bench_ffld" "$work/alkane.xyz" 5 | tee "$work/xal.txt"
xal_time=$(sed -n 's/^set-up and energy \([0-9.]*\) s.*/\1/p' "$work/xal.txt")

if ! command -v obenergy > /dev/null; then
  echo "obenergy (Debian openbabel) not installed: no ratio"
  exit 0
fi
ob_time=""
for _ in 1 2 3; do
  t0=$(date +%s.%N)
  obenergy -ff UFF "$work/alkane.xyz" > "$work/ob.txt" 2> /dev/null
  t1=$(date +%s.%N)
  t=$(echo "$t1 - $t0" | bc -l)
  if [[ -z "$ob_time" ]] || (( $(echo "$t < $ob_time" | bc -l) )); then ob_time=$t; fi
done
printf 'obenergy -ff UFF %.4f s  %s\n' "$ob_time" "$(grep 'TOTAL ENERGY' "$work/ob.txt")"
printf 'ratio bench_ffld / obenergy = %.3f\n' "$(echo "$xal_time / $ob_time" | bc -l)"
