# Shared by the caffeine timings (sourced): the build folder from the first
# argument, one thread, a work folder removed at exit, the geometry, and
#   run_xal "<scf card>" "<title>"   -> $xal_time, $xal_energy, $work/xal/caffeine.out
#                                    (each run in a fresh $work/xal, as a
#                                    first run)
#   run_nwchem_mp2 "<task line>"     -> $nw_time, $work/nw/out.txt (MP2 block: freeze atomic)
#   run_psi4 "<scf_type>" "<method>" [call] [line] -> $psi4_time, $psi4_cpu (user +
#                                    system seconds), $psi4_energy, $work/psi4 (timer.dat
#                                    and output.dat of this run) (call: energy, the
#                                    default, or gradient; line: a whole call line
#                                    in place of call('method'))
# A script may set after sourcing: geometry (bohr), xal_basis (the basis
# word), xal_basdir (a library folder), psi4_basis (set lines; empty when
# psi4_block, a basis block before the set block, gives the basis) and
# psi4_extra (set lines; default "df_scf_guess false", empty for psi4's own
# defaults).
set -euo pipefail

src="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$src/build}"
[[ -d "$build" ]] || { echo "no build folder $build" >&2; exit 1; }
build="$(cd "$build" && pwd)"  # the runs cd into their own folders
exe="$build/XALv33"
[[ -x "$exe" ]] || { echo "no $exe: build the program first" >&2; exit 1; }

export OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1 MKL_NUM_THREADS=1
work="$(mktemp -d "${TMPDIR:-/tmp}/caffeine.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Caffeine, planar heavy-atom frame (z = 0 mirror plane), bohr.
geometry="$(cat "$src/bench/caffeine_bohr.txt")"
xal_basis="6-31g*"
xal_basdir=""
psi4_basis=$'basis 6-31g*\n  puream false'
psi4_block=""
psi4_extra="df_scf_guess false"

now() { date +%s.%N; }

run_xal() {
  # A fresh folder each run: a later run would otherwise start its SCF from
  # the orbitals an earlier one left ("SCF Guess from Previous
  # Calculation"), and a difference of two runs would lose that SCF time.
  rm -rf "$work/xal"
  mkdir -p "$work/xal/scratch"
  printf 'mem=20\ntitl caffeine %s\ngeom=xal bohr noor\n%s\nbasis=%s\n%s\nstop\n' \
    "$2" "$geometry" "$xal_basis" "$1" > "$work/xal/caffeine.inp"
  local t0 t1
  t0=$(now)
  (cd "$work/xal" && env XAL_SCRDIR="$work/xal/scratch" ${xal_basdir:+XAL_BASDIR="$xal_basdir"} \
     "$exe" caffeine.inp > stdout.txt 2> stderr.txt) ||
    { echo "XALv33 failed:" >&2; cat "$work/xal/stderr.txt" >&2; exit 1; }
  t1=$(now)
  xal_time=$(echo "$t1 - $t0" | bc -l)
  xal_energy=$(awk '$1 == "$energy" {print $2}' "$work/xal/caffeine.control")
}

run_psi4() {
  mkdir -p "$work/psi4"
  cat > "$work/psi4/input.dat" <<EOF
memory 2 gb
molecule {
0 1
$geometry
units bohr
no_com
no_reorient
}
$psi4_block
set {
  $psi4_basis
  scf_type $1
  $psi4_extra
  e_convergence 1e-8
  d_convergence 1e-6
}
${4:-${3:-energy}('$2')}
EOF
  local t0 t1 TIMEFORMAT='%3U %3S'
  rm -f "$work/psi4/timer.dat"  # psi4 appends to it
  t0=$(now)
  { time (cd "$work/psi4" && psi4 -n 1 input.dat output.dat > /dev/null 2>&1); } 2> "$work/psi4/cpu.txt" ||
    { echo "psi4 failed" >&2; exit 1; }
  t1=$(now)
  psi4_time=$(echo "$t1 - $t0" | bc -l)
  psi4_cpu=$(awk '{print $1 + $2}' "$work/psi4/cpu.txt")
  psi4_energy=$(awk '/Total Energy =/ {e = $4} END {print e}' "$work/psi4/output.dat")
}

# run_nwchem_mp2 "<task line>" -> $nw_time, $work/nw/out.txt: caffeine
# 6-31G* (Cartesian) with only "freeze atomic" in the mp2 block.
run_nwchem_mp2() {
  rm -rf "$work/nw"
  mkdir -p "$work/nw"
  printf 'start caffeine\ngeometry units bohr nocenter noautoz noautosym\n%s\nend\n' "$geometry" > "$work/nw/caffeine.nw"
  printf 'basis cartesian\n * library 6-31g*\nend\nmp2\n freeze atomic\nend\n%s\n' "$1" >> "$work/nw/caffeine.nw"
  local t0 t1
  t0=$(now)
  (cd "$work/nw" && nwchem caffeine.nw > out.txt 2>&1) || { echo "nwchem failed" >&2; exit 1; }
  t1=$(now)
  nw_time=$(echo "$t1 - $t0" | bc -l)
}
