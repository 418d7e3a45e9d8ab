#!/bin/bash
# Canonical MP2/6-31G* (Cartesian d), frozen core, of caffeine
# (bench/caffeine_bohr.txt), one thread: the time of the "mp2" step (the
# run with it less the SCF run without it) of XALv33, against nwchem 7.0.2's
# default "task mp2" (exact semi-direct, only "freeze atomic" set) and psi4
# 1.3.2's mp2_type conv step (each also less its SCF), when they are
# installed; psi4's default density-fitted MP2 step (an approximate method)
# is printed for information. Ends with the ratios XALv33 / nwchem and
# XALv33 / psi4 conv of the MP2 steps.
#
#   bench/mp2_caffeine.sh [build-dir]      (default: build)
source "$(dirname "$0")/caffeine_run.sh"

run_xal "scf loca=boys" "RHF/6-31G*"
xal_scf=$xal_time
run_xal $'scf loca=boys\nmp2' "MP2/6-31G*"
xal_mp2=$(echo "$xal_time - $xal_scf" | bc -l)
xal_ecorr=$(awk '/MP2 correlation energy   =/ {print $NF}' "$work/xal/caffeine.out")
printf 'XALv33       MP2 step %8.2f s  (SCF %8.2f s)  E_corr = %s\n' "$xal_mp2" "$xal_scf" "$xal_ecorr"

nw_mp2=""
if command -v nwchem > /dev/null; then
  run_nwchem_mp2 "task scf"
  nw_scf=$nw_time
  run_nwchem_mp2 "task mp2"
  nw_mp2=$(echo "$nw_time - $nw_scf" | bc -l)
  nw_ecorr=$(awk '/Total MP2 energy/ {e = $NF} /Correlation energy/ {c = $NF} END {print c}' "$work/nw/out.txt")
  printf 'nwchem       MP2 step %8.2f s  (SCF %8.2f s)  E_corr = %s\n' "$nw_mp2" "$nw_scf" "$nw_ecorr"
fi

p4_conv=""
if command -v psi4 > /dev/null; then
  psi4_extra=$'df_scf_guess false\n  freeze_core true'
  run_psi4 pk scf
  p4_scf=$psi4_time
  psi4_extra=$'df_scf_guess false\n  freeze_core true\n  mp2_type conv'
  run_psi4 pk mp2
  p4_conv=$(echo "$psi4_time - $p4_scf" | bc -l)
  printf 'psi4 conv    MP2 step %8.2f s  (SCF %8.2f s)\n' "$p4_conv" "$p4_scf"
  psi4_extra=$'df_scf_guess false\n  freeze_core true'
  run_psi4 pk mp2
  printf 'psi4 DF      MP2 step %8.2f s  (density fitted, for information)\n' "$(echo "$psi4_time - $p4_scf" | bc -l)"
fi
[[ -n "$nw_mp2" ]] && printf 'ratio XALv33 / nwchem MP2 step: %.2f\n' "$(echo "$xal_mp2 / $nw_mp2" | bc -l)"
[[ -n "$p4_conv" ]] && printf 'ratio XALv33 / psi4 conv MP2 step: %.2f\n' "$(echo "$xal_mp2 / $p4_conv" | bc -l)"
exit 0
