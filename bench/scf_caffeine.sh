#!/bin/bash
# Wall time of a closed-shell Hartree-Fock energy, HF/6-31G* (Cartesian d)
# of caffeine (24 atoms, bohr), with XALv33 and, when it is installed, psi4
# with exact direct integrals; both on one thread, converged to a density
# change of 1e-6. Prints both times, both energies and the ratio.
#
#   bench/scf_caffeine.sh [build-dir]      (default: build)
set -euo pipefail

src="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$src/build}"
exe="$build/XALv33"
[[ -x "$exe" ]] || { echo "no $exe: build the program first" >&2; exit 1; }

export OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1 MKL_NUM_THREADS=1
work="$(mktemp -d "${TMPDIR:-/tmp}/scf_caffeine.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Caffeine, planar heavy-atom frame (z = 0 mirror plane), bohr.
geometry='O  -1.35796495 -4.55968346  0.00000000
O   6.00359465  0.00000000  0.00000000
N  -4.34699530  0.40790868  0.00000000
N  -2.02147868  4.34704366  0.00000000
N   2.40166495  2.29891253  0.00000000
N   2.38963107 -2.32861610  0.00000000
C  -1.73514100  0.00806819  0.00000000
C  -0.39656652  2.28913440  0.00000000
C  -4.28628286  3.03178701  0.00000000
C  -0.23380597 -2.51268919  0.00000000
C   3.66630626 -0.01011647  0.00000000
C   3.91233427 -4.71649369  0.00000000
C   3.86899427  4.70507045  0.00000000
C  -6.50871497 -1.38799138  0.00000000
H  -6.04146873  4.08346573  0.00000000
H   5.15026261 -4.82916673  1.68145730
H   5.15026261 -4.82916673 -1.68145730
H   2.75182289 -6.45823288  0.00000000
H   5.10374160  4.83609896  1.68332379
H   5.10374160  4.83609896 -1.68332379
H   2.65878836  6.40983420  0.00000000
H  -8.34003564 -0.38023773  0.00000000
H  -6.44634525 -2.62051420  1.68782779
H  -6.44634525 -2.62051420 -1.68782779'

now() { date +%s.%N; }

mkdir -p "$work/xal/scratch"
cat > "$work/xal/caffeine.inp" <<EOF
mem=20
titl caffeine HF/6-31G*
geom=xal bohr noor
$geometry
basis=6-31g*
scf thre=6
stop
EOF
t0=$(now)
(cd "$work/xal" && XAL_SCRDIR="$work/xal/scratch" "$exe" caffeine.inp > stdout.txt 2> stderr.txt) ||
  { echo "XALv33 failed:" >&2; cat "$work/xal/stderr.txt" >&2; exit 1; }
t1=$(now)
xal_time=$(echo "$t1 - $t0" | bc -l)
xal_energy=$(awk '$1 == "$energy" {print $2}' "$work/xal/caffeine.control")
xal_iter=$(grep -c -E '^ *[0-9]+ +-[0-9]+\.[0-9]{9} ' "$work/xal/caffeine.out" || true)
printf 'XALv33  %8.2f s  E = %s  (%s passes)\n' "$xal_time" "$xal_energy" "$xal_iter"
grep -E '^ (1-el|ftc|diis)=' "$work/xal/caffeine.out" | sed 's/^/        /'

if ! command -v psi4 > /dev/null; then
  echo "psi4 not installed: no ratio"
  exit 0
fi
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
set {
  basis 6-31g*
  puream false
  scf_type direct
  df_scf_guess false
  e_convergence 1e-8
  d_convergence 1e-6
}
energy('scf')
EOF
t0=$(now)
(cd "$work/psi4" && psi4 -n 1 input.dat output.dat > /dev/null 2>&1) ||
  { echo "psi4 failed" >&2; exit 1; }
t1=$(now)
psi4_time=$(echo "$t1 - $t0" | bc -l)
psi4_energy=$(awk '/Total Energy =/ {e = $4} END {print e}' "$work/psi4/output.dat")
printf 'psi4    %8.2f s  E = %s\n' "$psi4_time" "$psi4_energy"
printf 'ratio XALv33 / psi4 = %.2f\n' "$(echo "$xal_time / $psi4_time" | bc -l)"
diff=$(echo "$xal_energy - ($psi4_energy)" | bc -l | tr -d -)
if [[ -z "$xal_energy" ]] || (( $(echo "$diff > 0.00001" | bc -l) )); then
  echo "WARNING: the energies differ by more than 1e-5 Eh; the times compare different work" >&2
fi
