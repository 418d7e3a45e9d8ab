#!/bin/bash
# Wall time of one Hartree-Fock gradient step, HF/6-31G* (Cartesian d) of
# caffeine (24 atoms, bohr), with XALv33 and, when it is installed, psi4
# with exact direct integrals; both on one thread. The step's time is the
# time of the SCF followed by the gradient less the time of the SCF alone,
# for each program. Prints the times, the 1e and 2e times of the step and
# the ratio.
#
#   bench/grad_caffeine.sh [build-dir]      (default: build)
source "$(dirname "$0")/caffeine_run.sh"

run_xal "scf thre=6" "HF/6-31G*"
xal_scf=$xal_time
run_xal $'scf thre=6\nforc' "HF/6-31G* gradient"
xal_grad=$(echo "$xal_time - $xal_scf" | bc -l)
printf 'XALv33  gradient step %8.2f s  (SCF %.2f s)\n' "$xal_grad" "$xal_scf"
grep -E 'Master CPU time for (1e|2e) part|Maximum Cartesian' "$work/xal/caffeine.out" | sed 's/^/        /'

if ! command -v psi4 > /dev/null; then
  echo "psi4 not installed: no ratio"
  exit 0
fi
run_psi4 direct scf
psi4_scf=$psi4_time
run_psi4 direct scf gradient
psi4_grad=$(echo "$psi4_time - $psi4_scf" | bc -l)
printf 'psi4    gradient step %8.2f s  (SCF %.2f s)\n' "$psi4_grad" "$psi4_scf"
printf 'ratio XALv33 / psi4 (gradient step) = %.2f\n' "$(echo "$xal_grad / $psi4_grad" | bc -l)"
