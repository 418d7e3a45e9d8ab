#!/bin/bash
# Local MP2 of a (H2O)16 cluster (tools/water_cluster.py 16), 6-31G*
# (Cartesian d), frozen core, one thread: the CPU seconds of the "lmp2"
# step (its "Program step = lmp2" line; the set-up, "Total CPU and elapsed
# time through sort and projection", beside it) at the default card and
# with each `thre` given, against the program's own canonical "mp2" step
# on the same cluster, and, when nwchem is installed and NWCHEM=1, nwchem
# 7.0.2's default "task mp2" (exact, only "freeze atomic" set) MP2 step
# (the run with it less the SCF run without it). Prints the correlation
# energies and their difference from the canonical one.
#
#   bench/lmp2_cluster.sh [build-dir] [thre ...]   (default: build; e.g. "(5.0e-9,7,3)")
set -euo pipefail

src="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$src/build}" && pwd)"
shift || true
exe="$build/XALv33"
[[ -x "$exe" ]] || { echo "no $exe: build the program first" >&2; exit 1; }
export OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1 MKL_NUM_THREADS=1
work="$(mktemp -d "${TMPDIR:-/tmp}/lmp2cluster.XXXXXX")"
trap 'rm -rf "$work"' EXIT
now() { date +%s.%N; }

geometry="$(/usr/bin/python3 "$src/tools/water_cluster.py" 16)"

# $1: the card after the SCF, $2: a folder name -> $step (CPU s), $ecorr
run_xal() {
  local d="$work/$2"
  mkdir -p "$d/scratch"
  printf 'mem=40\ntitl water16\ngeom=xal bohr noor\n%s\nbasis=6-31g*\nscf loca=boys\n%s\nstop\n' \
    "$geometry" "$1" > "$d/w16.inp"
  (cd "$d" && env XAL_SCRDIR="$d/scratch" "$exe" w16.inp > stdout.txt 2> stderr.txt) ||
    { echo "XALv33 failed on '$1'" >&2; tail -20 "$d/w16.out" >&2; exit 1; }
  step=$(awk '/^Program step = (lmp2|mp2) / {print $9 * 60; exit}' "$d/w16.out")
  ecorr=$(awk '/MP2 correlation (E|e)nergy/ {e = $NF} END {print e}' "$d/w16.out")
  setup=$(awk '/Total CPU and elapsed time through sort and projection/ {getline; print $4 * 60; exit}' "$d/w16.out")
}

run_xal "mp2" canonical
canon=$step
ecanon=$ecorr
printf 'XALv33 mp2                  %8.2f s CPU  E_corr %s\n' "$canon" "$ecanon"
cards=("lmp2")
for t in "$@"; do cards+=("lmp2 thre=$t"); done
k=0
for card in "${cards[@]}"; do
  k=$((k + 1))
  run_xal "$card" "lmp2_$k"
  printf 'XALv33 %-20s %8.2f s CPU  (set-up %7.2f s)  E_corr %s  (%+.2f mEh)  ratio to mp2 %.2f\n' "$card" "$step" \
    "$setup" "$ecorr" "$(echo "($ecorr - $ecanon) * 1000" | bc -l)" "$(echo "$step / $canon" | bc -l)"
done

if [[ "${NWCHEM:-0}" == 1 ]] && command -v nwchem > /dev/null; then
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
  printf 'nwchem task mp2              %8.2f s  (SCF %8.2f s)\n' "$(echo "$nw_time - $nw_scf" | bc -l)" "$nw_scf"
fi
exit 0
