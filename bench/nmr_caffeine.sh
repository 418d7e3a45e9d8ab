#!/bin/bash
# The NMR step for all atoms of caffeine (bench/caffeine_bohr.txt) in
# RHF/6-31G* (Cartesian d), XALv33 against NWChem 7.0.2 ("task scf
# property" with "shielding", its defaults, one process), one thread each,
# all times elapsed seconds. XALv33's NMR time is the elapsed time of its
# "nmr" step (the "Program step = nmr" line), split by its "Master CPU
# time" lines into the GIAO matrices (1e, 2e), the CPHF (D1 constant part
# and solver) and the shieldings (the second "GIAO 1e integrals" line).
# NWChem's is its total wall time less the end of its SCF (the time column
# of the last SCF iteration), split at the "Start time" of its linear
# equations and the time column of their last iteration.
#
#   bench/nmr_caffeine.sh [build folder]
set -euo pipefail
source "$(dirname "$0")/caffeine_run.sh"
command -v nwchem >/dev/null || { echo "nwchem is not installed" >&2; exit 1; }

run_xal $'scf thre=10\nnmr' "nmr"
out="$work/xal/caffeine.out"
nmr_time=$(awk '/Program step = nmr/ {print $NF * 60}' "$out")
# secs TEXT [N]: the elapsed minutes of the Nth (default first) timing line
# holding TEXT, in seconds (the shielding step reuses the GIAO 1e text).
secs() {
  grep "$1" "$out" | awk -v n="${2:-1}" 'NR == n {printf "%.1f", $(NF - 1) * 60}'
}
giao=$(echo "$(secs 'GIAO 1e integrals') + $(secs 'GIAO 2e integrals')" | bc -l)
cphf=$(echo "$(secs 'D1 constant part') + $(secs 'CPHF  solver')" | bc -l)
shield=$(secs 'GIAO 1e integrals' 2)

mkdir -p "$work/nw"
source "$src/bench/nwchem_caffeine.sh"
nwchem_caffeine_deck "$work/nw/caf.nw"
(cd "$work/nw" && nwchem caf.nw > caf.out 2>&1)
read -r nw_scf nw_start nw_cphf nw_total < <(awk '
  /iter       energy          gnorm     gmax       time/ { scf = 1; next }
  scf && NF == 5 && $1 ~ /^[0-9]+$/ { last = $5 }
  /Final RHF  results/ { scf = 0 }
  /Start time/ { start = $3; lin = 1; next }
  lin && NF == 4 && $1 ~ /^[0-9]+$/ { cphf = $4 }
  lin && /Wrote CPHF data|Parallel integral file/ { lin = 0 }
  /Total times  cpu:/ { total = $6; sub("s", "", total) }
  END { print last, start, cphf, total }
' "$work/nw/caf.out")
nw_nmr=$(echo "$nw_total - $nw_scf" | bc -l)
printf 'XALv33 NMR time %.1f s (GIAO matrices %.1f, CPHF %.1f, shieldings %.1f)\n' \
  "$nmr_time" "$giao" "$cphf" "$shield"
printf 'NWChem NMR time %.1f s (GIAO matrices %.1f, CPHF %.1f, shieldings %.1f; SCF %.1f s)\n' \
  "$nw_nmr" "$(echo "$nw_start - $nw_scf" | bc -l)" "$(echo "$nw_cphf - $nw_start" | bc -l)" \
  "$(echo "$nw_total - $nw_cphf" | bc -l)" "$nw_scf"
printf 'ratio %.3f\n' "$(echo "$nmr_time / $nw_nmr" | bc -l)"
