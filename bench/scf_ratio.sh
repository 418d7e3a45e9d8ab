# Shared by the SCF timings (sourced after caffeine_run.sh, run_xal done):
# prints XALv33's time and passes, then runs psi4 with its defaults and
# with df_scf_guess false and prints each time and ratio; warns when an
# energy differs from XALv33's by more than 1e-5 Eh.
scf_ratios() {
  local xal_iter diff line
  xal_iter=$(grep -c -E '^ *[0-9]+ +-[0-9]+\.[0-9]{9} ' "$work/xal/caffeine.out" || true)
  printf 'XALv33  %8.2f s  E = %s  (%s passes)\n' "$xal_time" "$xal_energy" "$xal_iter"
  grep -E '^ (1-el|ftc|diis)=' "$work/xal/caffeine.out" | sed 's/^/        /'
  if ! command -v psi4 > /dev/null; then
    echo "psi4 not installed: no ratio"
    return 0
  fi
  for line in "" "df_scf_guess false"; do
    psi4_extra="$line"
    run_psi4 direct scf
    printf 'psi4 (%s) %8.2f s  E = %s\n' "${line:-defaults}" "$psi4_time" "$psi4_energy"
    printf 'ratio XALv33 / psi4 (%s) = %.2f\n' "${line:-defaults}" "$(echo "$xal_time / $psi4_time" | bc -l)"
    diff=$(echo "$xal_energy - ($psi4_energy)" | bc -l | tr -d -)
    if [[ -z "$xal_energy" ]] || (( $(echo "$diff > 0.00001" | bc -l) )); then
      echo "WARNING: the energies differ by more than 1e-5 Eh; the times compare different work" >&2
    fi
  done
}
