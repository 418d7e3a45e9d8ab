#!/bin/bash
# Wall time of a closed-shell Hartree-Fock energy, HF/6-31G* (Cartesian d)
# of caffeine (24 atoms, bohr), with XALv33 and, when it is installed, psi4
# with exact direct integrals (scf_type direct), both on one thread,
# converged to a density change of 1e-6. psi4 runs twice: as users run it
# (its defaults, which start from a density-fitted guess) and with
# df_scf_guess false (every iteration exact). Prints the times, the
# energies and both ratios.
#
#   bench/scf_caffeine.sh [build-dir]      (default: build)
source "$(dirname "$0")/caffeine_run.sh"
source "$(dirname "$0")/scf_ratio.sh"

run_xal "scf thre=6" "HF/6-31G*"
scf_ratios
