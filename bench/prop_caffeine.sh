#!/bin/bash
# The field gradients at the nuclei ("prop efg", the card's defaults) of
# caffeine (24 atoms, bohr, HF/6-31G* with Cartesian d) with XALv33 and,
# when it is installed, NWChem's property efieldgrad with its defaults; both
# on one thread (process). XALv33's time is the SCF followed by the card
# less the SCF alone (wall seconds); NWChem's a restart's "task scf
# property" wall time less its "Time for solution" (the SCF of the
# restart). Then the ratio.
#
#   bench/prop_caffeine.sh [build-dir]      (default: build)
source "$(dirname "$0")/caffeine_run.sh"

run_xal "scf thre=6" "HF/6-31G*"
xal_scf=$xal_time
run_xal $'scf thre=6\nprop efg' "HF/6-31G* field gradients"
xal_prop=$(echo "$xal_time - $xal_scf" | bc -l)
printf 'XALv33  prop efg %8.2f s  (SCF %.2f s)\n' "$xal_prop" "$xal_scf"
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
(cd "$work/nwchem" && nwchem prop.nw > prop.out 2>&1) || { echo "nwchem failed" >&2; exit 1; }
t1=$(now)
solution=$(awk '/Time for solution =/ {t = $5} END {sub("s", "", t); print t + 0}' "$work/nwchem/prop.out")
nw_prop=$(echo "$t1 - $t0 - $solution" | bc -l)
printf 'NWChem  property %8.2f s  (restart %.2f s, solution %.2f s)\n' "$nw_prop" "$(echo "$t1 - $t0" | bc -l)" "$solution"
printf 'ratio XALv33 / NWChem (field gradients) = %.2f\n' "$(echo "$xal_prop / $nw_prop" | bc -l)"
