#!/bin/bash
# The field gradients at the nuclei ("prop efg", the card's defaults) of
# caffeine (24 atoms, bohr, HF/6-31G* with Cartesian d) with XALv33 and,
# when it is installed, NWChem's property efieldgrad with its defaults; both
# on one thread (process). XALv33's time is the SCF followed by the card
# less the SCF alone, in CPU seconds of the process (user + system: the
# SCF's wall time varies with the machine's load more than the step
# takes); NWChem's a restart's "task scf property" wall time less its
# "Time for solution" (the SCF of the restart), and the same in CPU
# seconds. Then the ratios.
#
#   bench/prop_caffeine.sh [build-dir]      (default: build)
source "$(dirname "$0")/caffeine_run.sh"

# CPU seconds (user + system) of one run_xal.
xal_cpu_of() {
  local TIMEFORMAT="%3U %3S"
  rm -rf "$work/xal"
  { time run_xal "$1" "$2"; } 2> "$work/cpu.txt"
  awk '{print $1 + $2}' "$work/cpu.txt"
}
xal_scf=$(xal_cpu_of "scf thre=6" "HF/6-31G*")
xal_all=$(xal_cpu_of $'scf thre=6\nprop efg' "HF/6-31G* field gradients")
xal_prop=$(echo "$xal_all - $xal_scf" | bc -l)
printf 'XALv33  prop efg %8.2f s CPU  (SCF %.2f s)\n' "$xal_prop" "$xal_scf"
grep -A3 'INVARIANT EIGENVALUES OF THE EFG TENSOR' "$work/xal/caffeine.out" | tail -1 | sed 's/^/        /'

if ! command -v nwchem > /dev/null; then
  echo "nwchem not installed: no ratio"
  exit 0
fi
mkdir -p "$work/nwchem"
nw_geometry=$(echo "$geometry" | sed 's/^/  /')
nw_deck() {
  printf '%s job\nmemory 1000 mb\ngeometry units bohr nocenter noautosym noautoz\n%s\nend\n' "$1" "$nw_geometry"
  printf 'basis cartesian\n  * library 6-31g*\nend\nscf\n  thresh 1e-6\nend\n'
  printf '%s\n' "$2"
}
nw_deck start "task scf energy" > "$work/nwchem/scf.nw"
nw_deck restart $'property\n  efieldgrad\nend\ntask scf property' > "$work/nwchem/prop.nw"
(cd "$work/nwchem" && nwchem scf.nw > scf.out 2>&1) || { echo "nwchem failed" >&2; exit 1; }
t0=$(now)
TIMEFORMAT='%3U %3S'
{ time (cd "$work/nwchem" && nwchem prop.nw > prop.out 2>&1); } 2> "$work/nwcpu.txt" ||
  { echo "nwchem failed" >&2; exit 1; }
t1=$(now)
nw_cpu=$(awk '{print $1 + $2}' "$work/nwcpu.txt")
solution=$(awk '/Time for solution =/ {t = $5} END {sub("s", "", t); print t + 0}' "$work/nwchem/prop.out")
nw_prop=$(echo "$t1 - $t0 - $solution" | bc -l)
printf 'NWChem  property %8.2f s  (restart %.2f s, solution %.2f s)\n' "$nw_prop" "$(echo "$t1 - $t0" | bc -l)" "$solution"
nw_cpu_prop=$(echo "$nw_cpu - $solution" | bc -l)
printf 'NWChem  property %8.2f s CPU less the solution time\n' "$nw_cpu_prop"
printf 'ratio XALv33 / NWChem (field gradients) = %.2f (wall), %.2f (CPU)\n' \
  "$(echo "$xal_prop / $nw_prop" | bc -l)" "$(echo "$xal_prop / $nw_cpu_prop" | bc -l)"
