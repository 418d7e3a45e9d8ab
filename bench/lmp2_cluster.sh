#!/bin/bash
# Local MP2 set-up of a (H2O)16 cluster (tools/water_cluster.py 16),
# 6-31G* (Cartesian d), frozen core, one thread: the CPU minutes of the
# set-up ("Total CPU and elapsed time through sort and projection", the
# module's start to the end of the domain check) against nwchem 7.0.2's
# default "task mp2" (exact, only "freeze atomic" set) MP2 step (the run
# with it less the SCF run without it), when nwchem is installed. The
# iterations are not built yet, so the XALv33 run ends in their stand-in
# (exit 1); the set-up's line must be there. Ends with the ratio
# XALv33 set-up / nwchem MP2 step.
#
#   bench/lmp2_cluster.sh [build-dir]      (default: build)
set -euo pipefail

src="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$src/build}" && pwd)"
exe="$build/XALv33"
[[ -x "$exe" ]] || { echo "no $exe: build the program first" >&2; exit 1; }
export OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1 MKL_NUM_THREADS=1
work="$(mktemp -d "${TMPDIR:-/tmp}/lmp2cluster.XXXXXX")"
trap 'rm -rf "$work"' EXIT
now() { date +%s.%N; }

geometry="$(/usr/bin/python3 "$src/tools/water_cluster.py" 16)"

mkdir -p "$work/xal/scratch"
printf 'mem=40\ntitl water16 lmp2\ngeom=xal bohr noor\n%s\nbasis=6-31g*\nscf loca=boys\nlmp2\nstop\n' \
  "$geometry" > "$work/xal/w16.inp"
t0=$(now)
(cd "$work/xal" && env XAL_SCRDIR="$work/xal/scratch" "$exe" w16.inp > stdout.txt 2> stderr.txt) || true
t1=$(now)
line=$(awk '/Total CPU and elapsed time through sort and projection/ {getline; print; exit}' "$work/xal/w16.out")
[[ -n "$line" ]] || { echo "XALv33: no set-up time line" >&2; tail -20 "$work/xal/w16.out" >&2; exit 1; }
xal_setup=$(echo "$line" | awk '{for (k = 1; k <= NF; ++k) if ($k == ":") {print $(k + 1) * 60; exit}}')
printf 'XALv33       LMP2 set-up %8.2f s CPU  (whole run %8.2f s)\n' "$xal_setup" "$(echo "$t1 - $t0" | bc -l)"

if command -v nwchem > /dev/null; then
  run_nwchem() {  # $1: the task line -> $nw_time
    rm -rf "$work/nw"
    mkdir -p "$work/nw"
    { printf 'start w16\ngeometry units bohr nocenter noautoz noautosym\n%s\nend\n' "$geometry"
      printf 'basis cartesian\n * library 6-31g*\nend\nmp2\n freeze atomic\nend\n%s\n' "$1"; } > "$work/nw/w16.nw"
    local a b
    a=$(now)
    (cd "$work/nw" && nwchem w16.nw > out.txt 2>&1) || { echo "nwchem failed" >&2; exit 1; }
    b=$(now)
    nw_time=$(echo "$b - $a" | bc -l)
  }
  run_nwchem "task scf"
  nw_scf=$nw_time
  run_nwchem "task mp2"
  nw_mp2=$(echo "$nw_time - $nw_scf" | bc -l)
  printf 'nwchem       MP2 step    %8.2f s  (SCF %8.2f s)\n' "$nw_mp2" "$nw_scf"
  printf 'ratio XALv33 set-up / nwchem MP2 step: %.2f (target at most 0.4)\n' "$(echo "$xal_setup / $nw_mp2" | bc -l)"
fi
exit 0
