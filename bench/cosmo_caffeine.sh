#!/bin/bash
# Caffeine (24 atoms, bohr, 6-31G* with Cartesian d) HF SCF and gradient in
# COSMO at the default card, on one thread, against the same job in the gas
# phase and against NWChem's "task scf gradient" with "cosmo" at its
# defaults (one process), when NWChem is installed.
# - the COSMO share: the SCF's cosmo account plus the COSMO gradient line,
#   as a share of the whole gas-phase job;
# - the ratio of the whole COSMO job to NWChem's.
#
#   bench/cosmo_caffeine.sh [build-dir]      (default: build)
source "$(dirname "$0")/caffeine_run.sh"

run_xal $'scf thre=6\nforc' "HF/6-31G* gradient, gas phase"
gas=$xal_time
printf 'XALv33  gas phase   %8.2f s elapsed  (E = %s)\n' "$gas" "$xal_energy"

run_xal $'cosm\nscf thre=6\nforc' "HF/6-31G* gradient, COSMO"
cos=$xal_time
out="$work/xal/caffeine.out"
# " cosmo=  0.05  diag= ..." (minutes) and "Master CPU time for COSMO
# gradient =    0.02 Elapsed =     0.02 min".
scf_cos=$(awk '{for (i = 1; i < NF; ++i) if ($i == "cosmo=") c = $(i + 1)} END {print c * 60}' "$out")
grad_cos=$(awk '/^Master CPU time for COSMO +gradient =/ {w = $(NF - 1)} END {print w * 60}' "$out")
printf 'XALv33  COSMO       %8.2f s elapsed  (E = %s)\n' "$cos" "$xal_energy"
printf '        cosmo account %.2f s, COSMO gradient %.2f s\n' "$scf_cos" "$grad_cos"
printf 'COSMO share of the gas-phase job = %.3f\n' "$(echo "($scf_cos + $grad_cos) / $gas" | bc -l)"

if ! command -v nwchem > /dev/null; then
  echo "nwchem not installed: no ratio"
  exit 0
fi
mkdir -p "$work/nw"
{
  echo "start caffeine"
  echo "geometry units bohr noautosym nocenter noautoz"
  echo "$geometry"
  echo "end"
  printf 'basis cartesian\n * library 6-31G*\nend\nscf\n thresh 1e-6\nend\ncosmo\nend\ntask scf gradient\n'
} > "$work/nw/caffeine.nw"
t0=$(now)
(cd "$work/nw" && nwchem caffeine.nw > caffeine.out 2>&1) || { echo "nwchem failed" >&2; exit 1; }
t1=$(now)
nw=$(echo "$t1 - $t0" | bc -l)
printf 'NWChem  COSMO       %8.2f s elapsed\n' "$nw"
printf 'ratio XALv33 / NWChem (whole COSMO job) = %.2f\n' "$(echo "$cos / $nw" | bc -l)"
