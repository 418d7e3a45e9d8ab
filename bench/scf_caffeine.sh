#!/bin/bash
# Wall time of a closed-shell Hartree-Fock energy, HF/6-31G* (Cartesian d)
# of caffeine (24 atoms, bohr), with XALv33 and, when it is installed, psi4
# with exact direct integrals; both on one thread, converged to a density
# change of 1e-6. Prints both times, both energies and the ratio.
#
#   bench/scf_caffeine.sh [build-dir]      (default: build)
set -euo pipefail

src="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=bench/caffeine_common.sh
. "$src/bench/caffeine_common.sh" scf_caffeine "${1:-}"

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
$(psi4_input 1e-8 1e-6)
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
