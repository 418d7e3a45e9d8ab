#!/bin/bash
# NWChem 7.0.2's time for the first-order Fock matrices of a GIAO
# shielding run of caffeine (bench/caffeine_bohr.txt) in 6-31G* (Cartesian
# d), RHF, "task scf property" with "shielding", its defaults, one
# process: the CPU seconds from the end of its SCF (the time column of the
# last SCF iteration) to the start of its CPHF ("Start time" of the linear
# equations). The run is stopped once the CPHF has started. Prints the
# seconds; bench_giao2e takes them as NWCHEM_GIAO_SECONDS.
#
#   bench/giao_caffeine_nwchem.sh
set -euo pipefail

src="$(cd "$(dirname "$0")/.." && pwd)"
command -v nwchem >/dev/null || { echo "nwchem is not installed" >&2; exit 1; }
export OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1
work="$(mktemp -d "${TMPDIR:-/tmp}/giaocaf.XXXXXX")"
pid=""
cleanup() {
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

source "$src/bench/nwchem_caffeine.sh"
nwchem_caffeine_deck "$work/caf.nw"

(cd "$work" && exec nwchem caf.nw > caf.out 2>&1) &
pid=$!
while kill -0 "$pid" 2>/dev/null && ! grep -q "Start time" "$work/caf.out"; do sleep 2; done
grep -q "Start time" "$work/caf.out" || { echo "nwchem ended before its CPHF:" >&2; tail -20 "$work/caf.out" >&2; exit 1; }
awk '
  /iter       energy          gnorm     gmax       time/ { scf = 1; next }
  scf && NF == 5 && $1 ~ /^[0-9]+$/ { last = $5 }
  /Final RHF  results/ { scf = 0 }
  /Start time/ { start = $3 }
  END { if (last == "" || start == "") exit 1; printf "%.1f\n", start - last }
' "$work/caf.out"
