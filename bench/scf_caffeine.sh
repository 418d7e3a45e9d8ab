#!/bin/bash
# Wall time of a closed-shell Hartree-Fock energy, HF/6-31G* (Cartesian d)
# of caffeine (24 atoms, bohr), with XALv33 and, when it is installed, psi4
# with exact direct integrals; both on one thread, converged to a density
# change of 1e-6. Prints both times, both energies and the ratio.
#
#   bench/scf_caffeine.sh [build-dir]      (default: build)
source "$(dirname "$0")/caffeine_run.sh"

run_xal "scf thre=6" "HF/6-31G*"
xal_iter=$(grep -c -E '^ *[0-9]+ +-[0-9]+\.[0-9]{9} ' "$work/xal/caffeine.out" || true)
printf 'XALv33  %8.2f s  E = %s  (%s passes)\n' "$xal_time" "$xal_energy" "$xal_iter"
grep -E '^ (1-el|ftc|diis)=' "$work/xal/caffeine.out" | sed 's/^/        /'

if ! command -v psi4 > /dev/null; then
  echo "psi4 not installed: no ratio"
  exit 0
fi
run_psi4 direct scf
printf 'psi4    %8.2f s  E = %s\n' "$psi4_time" "$psi4_energy"
printf 'ratio XALv33 / psi4 = %.2f\n' "$(echo "$xal_time / $psi4_time" | bc -l)"
diff=$(echo "$xal_energy - ($psi4_energy)" | bc -l | tr -d -)
if [[ -z "$xal_energy" ]] || (( $(echo "$diff > 0.00001" | bc -l) )); then
  echo "WARNING: the energies differ by more than 1e-5 Eh; the times compare different work" >&2
fi
