#!/bin/bash
# Whole force-field jobs, one thread: the deck "ffld=uff" on the all-trans
# alkane C333H668 (1001 atoms; geometry, typing, set-up, energy, gradient
# and the job's files) against Open Babel's `obenergy -ff UFF` on the same
# xyz file (its defaults), best of 5 whole runs each, and the ratio; then
# the time of "ffld=uff hess" on C66H134 (200 atoms).
#
# Usage: bench/ffld_deck.sh [build-dir]   (default build; needs XALv33)
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$src/build}"
exe="$build/XALv33"
work="$(mktemp -d "${TMPDIR:-/tmp}/xal-ffdeck-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
export OPENBLAS_NUM_THREADS=1 XAL_SCRDIR="$work/"

# deck <xyz> <card> <deck>: the xyz atoms (angstrom) as the geometry.
deck() {
  { echo "mem=10"; echo "titl"; echo "geom=xal noor nocm symm=0"; tail -n +3 "$1"; echo; echo "$2"; echo "stop"; } > "$3"
}
# best <command...>: the shortest wall time of five runs, in seconds.
best() {
  local b="" t0 t1 t
  for _ in 1 2 3 4 5; do
    t0=$(date +%s.%N)
    "$@" > /dev/null 2>&1
    t1=$(date +%s.%N)
    t=$(echo "$t1 - $t0" | bc -l)
    if [[ -z "$b" ]] || (( $(echo "$t < $b" | bc -l) )); then b=$t; fi
  done
  echo "$b"
}

cd "$work"
/usr/bin/python3 "$src/tools/make_alkane_xyz.py" 333 alkane.xyz
/usr/bin/python3 "$src/tools/make_alkane_xyz.py" 66 alkane200.xyz
deck alkane.xyz "ffld=uff" energy.inp
deck alkane200.xyz "ffld=uff hess" hess.inp

xal_time=$(best "$exe" energy.inp)
grep -q '^\$energy' energy.control || { echo "the ffld=uff deck failed"; exit 1; }
printf 'XALv33 ffld=uff (1001 atoms) %.4f s\n' "$xal_time"
if command -v obenergy > /dev/null; then
  ob_time=$(best obenergy -ff UFF alkane.xyz)
  printf 'obenergy -ff UFF             %.4f s\n' "$ob_time"
  printf 'ratio XALv33 / obenergy = %.3f\n' "$(echo "$xal_time / $ob_time" | bc -l)"
else
  echo "obenergy (Debian openbabel) not installed: no ratio"
fi
hess_time=$(best "$exe" hess.inp)
grep -q '^\$hessqual' hess.control || { echo "the ffld=uff hess deck failed"; exit 1; }
printf 'XALv33 ffld=uff hess (200 atoms) %.4f s\n' "$hess_time"
