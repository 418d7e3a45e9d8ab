#!/bin/bash
# The analytic Hessian step of benzene RHF/6-31G* (Cartesian d, the
# geometry of hess_benzene.nw) on one thread: for each program the time of
# the SCF followed by the Hessian less the SCF alone (wall seconds), then
# the ratios. XALv33 "hess"; psi4 1.3.2 hessian('scf') with scf_type
# direct and its defaults; NWChem 7.0.2 "task scf hessian" (direct SCF),
# when they are installed. With "b3lyp" the same for B3LYP (XALv33 "scf
# dft=b3lyp" on its default grid, with its "XC part of Hessian" line;
# NWChem "task dft hessian", xc b3lyp, grid fine; psi4 1.3.2 has no
# analytic Kohn-Sham Hessian and is left out).
#
#   bench/hess_benzene.sh [build-dir] [b3lyp]      (default: build, RHF)
set -euo pipefail

src="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$src/build}" && pwd)"
dft="${2:-}"
[[ -z "$dft" || "$dft" == b3lyp ]] || { echo "unknown method $dft" >&2; exit 1; }
scf_card=scf
[[ -n "$dft" ]] && scf_card="scf dft=$dft"
exe="$build/XALv33"
[[ -x "$exe" ]] || { echo "no $exe: build the program first" >&2; exit 1; }

export OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1 MKL_NUM_THREADS=1
work="$(mktemp -d "${TMPDIR:-/tmp}/hessbenz.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# The atoms of hess_benzene.nw (angstrom).
geometry="$(awk '/^geometry/ {on = 1; next} /^end/ {on = 0} on' "$src/bench/hess_benzene.nw")"

now() { date +%s.%N; }
elapsed() {  # command... -> $took (wall seconds), the command's status
  local t0 t1 rc=0
  t0=$(now)
  "$@" || rc=$?
  t1=$(now)
  took=$(echo "$t1 - $t0" | bc -l)
  return $rc
}

xal_run() {  # cards -> $took
  rm -rf "$work/xal" && mkdir -p "$work/xal/scratch"
  printf 'mem=40\ntitl benzene\ngeom=xal noor\n%s\nbasis=6-31g*\n%s\nstop\n' "$geometry" "$1" \
    > "$work/xal/benz.inp"
  elapsed bash -c "cd '$work/xal' && XAL_SCRDIR='$work/xal/scratch' '$exe' benz.inp > stdout.txt 2> stderr.txt" ||
    { echo "XALv33 failed:" >&2; cat "$work/xal/stderr.txt" >&2; exit 1; }
}

xal_run "$scf_card"
xal_scf=$took
xal_run "$scf_card"$'\nhess'
xal_hess=$(echo "$took - $xal_scf" | bc -l)
printf 'XALv33   hess %8.2f s  (SCF %.2f s)\n' "$xal_hess" "$xal_scf"
[[ -n "$dft" ]] && grep -h "XC part of Hessian" "$work/xal/benz.out"

psi4_run() {  # call -> $took
  rm -rf "$work/psi4" && mkdir -p "$work/psi4"
  cat > "$work/psi4/input.dat" <<EOF2
memory 2 gb
molecule {
0 1
$geometry
units angstrom
no_com
no_reorient
}
set {
  basis 6-31g*
  puream false
  scf_type direct
}
$1
EOF2
  elapsed bash -c "cd '$work/psi4' && psi4 -n 1 input.dat output.dat > /dev/null 2>&1" ||
    { echo "psi4 failed" >&2; exit 1; }
}

if [[ -n "$dft" ]]; then
  :
elif command -v psi4 > /dev/null; then
  psi4_run "energy('scf')"
  psi4_scf=$took
  psi4_run "hessian('scf')"
  psi4_hess=$(echo "$took - $psi4_scf" | bc -l)
  printf 'psi4     hess %8.2f s  (SCF %.2f s)\n' "$psi4_hess" "$psi4_scf"
  printf 'ratio XALv33 / psi4   = %.2f\n' "$(echo "$xal_hess / $psi4_hess" | bc -l)"
else
  echo "psi4 not installed: no ratio"
fi

nwchem_run() {  # task -> $took
  rm -rf "$work/nw" && mkdir -p "$work/nw"
  if [[ -n "$dft" ]]; then
    awk -v task="$1" -v xc="$dft" '/^scf$/ {print "dft\n xc " xc "\n grid fine\n direct\nend"; skip = 1; next}
      skip && /^end$/ {skip = 0; next} skip {next}
      /^task/ {print "task dft " task; next} {print}' "$src/bench/hess_benzene.nw" > "$work/nw/benz.nw"
  else
    sed "s/^task scf hessian/task scf $1/" "$src/bench/hess_benzene.nw" > "$work/nw/benz.nw"
  fi
  OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 elapsed bash -c "cd '$work/nw' && mpirun -np 1 nwchem benz.nw > benz.out 2>&1" ||
    { echo "nwchem failed" >&2; exit 1; }
}

if command -v nwchem > /dev/null; then
  nwchem_run energy
  nw_scf=$took
  nwchem_run hessian
  nw_hess=$(echo "$took - $nw_scf" | bc -l)
  printf 'NWChem   hess %8.2f s  (SCF %.2f s)\n' "$nw_hess" "$nw_scf"
  printf 'ratio XALv33 / NWChem = %.2f\n' "$(echo "$xal_hess / $nw_hess" | bc -l)"
else
  echo "nwchem not installed: no ratio"
fi
