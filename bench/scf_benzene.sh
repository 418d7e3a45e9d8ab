#!/bin/bash
# Wall time of a closed-shell Hartree-Fock energy of benzene (D6h, C-C
# 1.39 A, C-H 1.09 A, bohr) in cc-pVTZ (spherical d and f, 264 functions),
# with XALv33 and, when it is installed, psi4 (scf_type direct, once with
# its defaults and once with df_scf_guess false), both on one thread,
# converged to a density change of 1e-6. Both read the same rounded
# numbers: bench/data/cc-pvtz.bas and its psi4 block cc-pvtz.psi4, from
# tools/make_bench_bases.py. Prints the times, the energies and the ratios.
#
#   bench/scf_benzene.sh [build-dir]      (default: build)
source "$(dirname "$0")/caffeine_run.sh"
source "$(dirname "$0")/scf_ratio.sh"

geometry="C    2.62671931    0.00000000    0.00000000
C    1.31335966    2.27480565    0.00000000
C   -1.31335966    2.27480565    0.00000000
C   -2.62671931    0.00000000    0.00000000
C   -1.31335966   -2.27480565    0.00000000
C    1.31335966   -2.27480565    0.00000000
H    4.68652079    0.00000000    0.00000000
H    2.34326039    4.05864606    0.00000000
H   -2.34326039    4.05864606    0.00000000
H   -4.68652079    0.00000000    0.00000000
H   -2.34326039   -4.05864606    0.00000000
H    2.34326039   -4.05864606    0.00000000"
xal_basis="cc-pvtz"
xal_basdir="$src/bench/data"
psi4_basis=""
psi4_block="$(cat "$src/bench/data/cc-pvtz.psi4")"

run_xal "scf thre=6" "HF/cc-pVTZ benzene"
scf_ratios
