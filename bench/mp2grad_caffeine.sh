#!/bin/bash
# The MP2/6-31G* (Cartesian d) frozen-core gradient step of caffeine
# (bench/caffeine_bohr.txt), one thread: the time of the "forc" step after
# "mp2" (the run with it less the run of "mp2 grad" alone, which writes the
# same amplitude files) of XALv33, against nwchem 7.0.2's default "task mp2
# gradient" (only "freeze atomic" set) less its "task mp2" run; psi4
# 1.3.2's default density-fitted MP2 gradient less its energy is printed for
# information (an approximate method). Ends with the ratio XALv33 / nwchem
# of the gradient steps.
#
#   bench/mp2grad_caffeine.sh [build-dir]      (default: build)
source "$(dirname "$0")/caffeine_run.sh"

run_xal $'scf loca=boys\nmp2 grad' "MP2/6-31G* energy"
xal_energy_run=$xal_time
run_xal $'scf loca=boys\nmp2\nforc' "MP2/6-31G* gradient"
xal_grad=$(echo "$xal_time - $xal_energy_run" | bc -l)
printf 'XALv33       MP2 gradient step %8.2f s  (SCF and MP2 %8.2f s)\n' "$xal_grad" "$xal_energy_run"

nw_grad=""
if command -v nwchem > /dev/null; then
  run_nwchem_mp2 "task mp2"
  nw_energy_run=$nw_time
  run_nwchem_mp2 "task mp2 gradient"
  nw_grad=$(echo "$nw_time - $nw_energy_run" | bc -l)
  printf 'nwchem       MP2 gradient step %8.2f s  (SCF and MP2 %8.2f s)\n' "$nw_grad" "$nw_energy_run"
fi

if command -v psi4 > /dev/null; then
  psi4_extra=$'df_scf_guess false\n  freeze_core true'
  # psi4's density-fitted MP2 gradient needs a density-fitted SCF
  run_psi4 df mp2
  p4_energy=$psi4_time
  run_psi4 df mp2 gradient
  printf 'psi4 DF      MP2 gradient step %8.2f s  (density fitted, for information)\n' \
    "$(echo "$psi4_time - $p4_energy" | bc -l)"
fi
[[ -n "$nw_grad" ]] && printf 'ratio XALv33 / nwchem MP2 gradient step: %.2f\n' "$(echo "$xal_grad / $nw_grad" | bc -l)"
exit 0
