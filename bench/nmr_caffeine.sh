#!/bin/bash
# The NMR step for all atoms of caffeine (bench/caffeine_bohr.txt) in
# RHF/6-31G* (Cartesian d), XALv33 against NWChem 7.0.2 ("task scf
# property" with "shielding", its defaults, one process), one thread each.
# Each program's NMR time is its run's total less its SCF: XALv33 runs the
# deck with and without the "nmr" card (wall seconds), NWChem's CPU seconds
# from the end of its SCF (the time column of the last SCF iteration) to its
# total. The split into GIAO matrices, CPHF and shieldings comes from the
# timing lines: XALv33's "Master CPU time" lines (minutes), NWChem's SCF
# end, "Start time" of the linear equations and the time column of their
# last iteration.
#
#   bench/nmr_caffeine.sh [build folder]
set -euo pipefail
source "$(dirname "$0")/caffeine_run.sh"
command -v nwchem >/dev/null || { echo "nwchem is not installed" >&2; exit 1; }

run_xal "scf thre=10" "scf"
scf_time=$xal_time
run_xal $'scf thre=10\nnmr' "nmr"
nmr_time=$(echo "$xal_time - $scf_time" | bc -l)
out="$work/xal/caffeine.out"
mins() { grep "$1" "$out" | awk -F'=' '{split($2, a, " "); s += a[1]} END {printf "%.2f", s * 60}'; }
giao=$(echo "$(mins 'GIAO 1e integrals' | head -1) + $(mins 'GIAO 2e integrals')" | bc -l)
cphf=$(echo "$(mins 'D1 constant part') + $(mins 'CPHF  solver')" | bc -l)

mkdir -p "$work/nw"
{
  echo "start caf"
  echo "memory 1000 mb"
  echo "geometry units bohr nocenter noautosym noautoz"
  awk 'NF == 4 {printf "  %s %s %s %s\n", $1, $2, $3, $4}' "$src/bench/caffeine_bohr.txt"
  echo "end"
  echo "basis cartesian"
  echo "  * library 6-31g*"
  echo "end"
  echo "property"
  echo "  shielding"
  echo "end"
  echo "task scf property"
} > "$work/nw/caf.nw"
(cd "$work/nw" && nwchem caf.nw > caf.out 2>&1)
read -r nw_scf nw_start nw_cphf nw_total < <(awk '
  /iter       energy          gnorm     gmax       time/ { scf = 1; next }
  scf && NF == 5 && $1 ~ /^[0-9]+$/ { last = $5 }
  /Final RHF  results/ { scf = 0 }
  /Start time/ { start = $3; lin = 1; next }
  lin && NF == 4 && $1 ~ /^[0-9]+$/ { cphf = $4 }
  lin && /Wrote CPHF data|Parallel integral file/ { lin = 0 }
  /Total times  cpu:/ { total = $4; sub("s", "", total) }
  END { print last, start, cphf, total }
' "$work/nw/caf.out")
nw_nmr=$(echo "$nw_total - $nw_scf" | bc -l)
printf 'XALv33 NMR time %.1f s (GIAO matrices %.1f, CPHF %.1f, the rest %.1f; SCF %.1f s)\n' \
  "$nmr_time" "$giao" "$cphf" "$(echo "$nmr_time - $giao - $cphf" | bc -l)" "$scf_time"
printf 'NWChem NMR time %.1f s (GIAO matrices %.1f, CPHF %.1f, the rest %.1f; SCF %.1f s)\n' \
  "$nw_nmr" "$(echo "$nw_start - $nw_scf" | bc -l)" "$(echo "$nw_cphf - $nw_start" | bc -l)" \
  "$(echo "$nw_total - $nw_cphf" | bc -l)" "$nw_scf"
printf 'ratio %.3f\n' "$(echo "$nmr_time / $nw_nmr" | bc -l)"
