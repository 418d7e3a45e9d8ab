#!/bin/bash
# The field gradients at the nuclei ("prop efg", the card's defaults) of
# caffeine (24 atoms, bohr, HF/6-31G* with Cartesian d) with XALv33 and,
# when it is installed, NWChem's property efieldgrad with its defaults; both
# on one thread (process), both from a restart of the converged SCF.
# XALv33: the restart "geom=read", "basi", "prop efg" less the same
# restart without the card (wall seconds, the best of three); NWChem: a
# restart's "task scf property" wall time less its "Time for solution"
# (the SCF of the restart). Then the ratio.
#
#   bench/prop_caffeine.sh [build-dir]      (default: build)
source "$(dirname "$0")/caffeine_run.sh"

run_xal "scf thre=6" "HF/6-31G*"
# Best wall time of three runs of a restart deck in the job's folder.
xal_restart() {
  printf 'mem=20\ntitl caffeine restart\ngeom=read\nbasis=%s\n%s\nstop\n' "$xal_basis" "$1" \
    > "$work/xal/caffeine.inp"
  local best="" t0 t1 t
  for _ in 1 2 3; do
    t0=$(now)
    (cd "$work/xal" && env XAL_SCRDIR="$work/xal/scratch" "$exe" caffeine.inp > stdout.txt 2> stderr.txt) ||
      { echo "XALv33 failed:" >&2; cat "$work/xal/stderr.txt" >&2; exit 1; }
    t1=$(now)
    t=$(echo "$t1 - $t0" | bc -l)
    if [[ -z "$best" ]] || (( $(echo "$t < $best" | bc -l) )); then best=$t; fi
  done
  echo "$best"
}
xal_base=$(xal_restart "")
xal_all=$(xal_restart "prop efg")
xal_prop=$(echo "$xal_all - $xal_base" | bc -l)
printf 'XALv33  prop efg %8.2f s  (restart without the card %.2f s)\n' "$xal_prop" "$xal_base"
grep -A3 'INVARIANT EIGENVALUES OF THE EFG TENSOR' "$work/xal/caffeine.out" | tail -1 | sed 's/^/        /'

if ! command -v nwchem > /dev/null; then
  echo "nwchem not installed: no ratio"
  exit 0
fi
mkdir -p "$work/nwchem"
nw_geometry=$(echo "$geometry" | sed 's/^/  /')
nw_deck() {
  printf '%s job\nmemory 1000 mb\ngeometry units bohr nocenter noautosym noautoz\n%s\nend\n' "$1" "$nw_geometry"
  printf 'basis cartesian\n  * library 6-31g*\nend\n'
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
