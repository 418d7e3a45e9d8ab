#!/bin/bash
# One gradient step of caffeine (24 atoms, bohr, 6-31G* with Cartesian d)
# with XALv33 and, when it is installed, psi4 with exact direct integrals;
# both on one thread.
# - HF: XALv33's "forc" step (its step line, elapsed) against psi4's
#   gradient module (its "SCF GRAD" module time, wall); the 1e and 2e times
#   of the step; the ratio.
# - B3LYP (psi4 on its default grid): CPU seconds of XALv33's "forc" step
#   (its step line) and of psi4's gradient module (user + system of its
#   module time); the exchange-correlation part (XALv33: "Master CPU time
#   for XC part of gradient", CPU and elapsed; psi4: "Grad: XC" of
#   timer.dat); both ratios. The gradient run less an energy run is printed
#   beside: it swings with the machine by more than the step takes.
#
#   bench/grad_caffeine.sh [build-dir]      (default: build)
source "$(dirname "$0")/caffeine_run.sh"

# The "forc" step's CPU and elapsed seconds from its own step line
# ("Program step = forc Master CPU time =      0.63 Elapsed time =      0.63",
# minutes): a difference of two runs drowns in the noise of a loaded
# machine (it came out negative).
forc_step() {
  awk '/^Program step = forc/ {c = $(NF - 4); w = $NF} END {print c * 60, w * 60}' "$work/xal/caffeine.out"
}

run_xal $'scf thre=6\nforc' "HF/6-31G* gradient"
read -r xal_grad xal_gradw < <(forc_step)
printf 'XALv33  gradient step %8.2f s elapsed (%.2f s CPU)\n' "$xal_gradw" "$xal_grad"
grep -E 'Master CPU time for (1e|2e) part|Maximum Cartesian' "$work/xal/caffeine.out" | sed 's/^/        /'
xal_grad=$xal_gradw

# B3LYP: CPU and elapsed seconds of the "forc" step.
run_xal $'scf thre=6 dft=b3lyp\nforc' "B3LYP/6-31G* gradient"
out="$work/xal/caffeine.out"
read -r xal_forc xal_forcw < <(forc_step)
# "Master CPU time for XC part of gradient =    0.18 Elapsed =    0.18 min"
read -r xal_xc xal_xcw < <(awk '/^Master CPU time for XC part of gradient =/ {c = $(NF - 4); w = $(NF - 1)}
                                END {print c * 60, w * 60}' "$out")
printf 'XALv33  B3LYP forc step %8.2f s CPU, %.2f s elapsed; XC part %.2f s CPU, %.2f s elapsed\n' \
  "$xal_forc" "$xal_forcw" "$xal_xc" "$xal_xcw"
grep -E 'Master CPU time for (1e|2e|XC) part|Maximum Cartesian|Number of electrons over grid' "$out" |
  sed 's/^/        /'

# psi4's gradient module from its own timer: CPU (user + system) and wall
# (whole seconds) of the "Module time" after the "SCF GRAD" banner.
psi4_grad_module() {
  awk '/SCF GRAD/ {g = 1}
       g && /^Module time:/ {m = 1; next}
       m && /user time/ {u = $4} m && /system time/ {s = $4}
       m && /total time/ {print u + s, $4; exit}' "$work/psi4/output.dat"
}

if ! command -v psi4 > /dev/null; then
  echo "psi4 not installed: no ratio"
  exit 0
fi
run_psi4 direct scf
psi4_scf=$psi4_time
run_psi4 direct scf gradient
read -r psi4_gcpu psi4_grad < <(psi4_grad_module)
printf 'psi4    gradient step %8.2f s wall (%.2f s CPU; the gradient run less the energy run %.2f s, SCF %.2f s)\n' \
  "$psi4_grad" "$psi4_gcpu" "$(echo "$psi4_time - $psi4_scf" | bc -l)" "$psi4_scf"
printf 'ratio XALv33 / psi4 (gradient step) = %.2f\n' "$(echo "$xal_grad / $psi4_grad" | bc -l)"

run_psi4 direct b3lyp
psi4_dscf=$psi4_cpu
run_psi4 direct b3lyp gradient
read -r psi4_dgrad psi4_dgradw < <(psi4_grad_module)
psi4_ddiff=$(echo "$psi4_cpu - $psi4_dscf" | bc -l)
# "Grad: XC   :   <cpu>u   <sys>s   <wall>w   1 calls" (the first table).
read -r psi4_xc psi4_xcw < <(awk '/^Grad: XC/ && !n++ {for (i = 1; i <= NF; ++i) {if ($i ~ /u$/) u = $i + 0; if ($i ~ /w$/) w = $i + 0}}
                                  END {print u + 0, w + 0}' "$work/psi4/timer.dat")
printf 'psi4    B3LYP gradient step %8.2f s CPU, %.0f s wall (the gradient run less the energy run %.2f s CPU); XC part %.2f s wall (%.2f s user)\n' \
  "$psi4_dgrad" "$psi4_dgradw" "$psi4_ddiff" "$psi4_xcw" "$psi4_xc"
# The XC part by elapsed against psi4's wall: on one thread psi4 1.3.2's
# timer.dat user column runs above its wall column, while the run's own CPU
# seconds stay below its wall time.
printf 'ratio XALv33 / psi4 (B3LYP): gradient step %.2f (CPU), XC part %.2f (elapsed / wall)\n' \
  "$(echo "$xal_forc / $psi4_dgrad" | bc -l)" "$(echo "$xal_xcw / $psi4_xcw" | bc -l)"
