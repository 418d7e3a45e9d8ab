#!/bin/bash
# The plane-wave (FTC) Coulomb method ("pwav") against the full-direct
# Coulomb build of XALv33 and against psi4 1.3.2, BLYP, one thread:
#   (a) 6-311G** on caffeine and water clusters of 8, 16, 32 and 48
#       molecules (240 to 1440 functions);
#   (b) caffeine in 6-31G* (Cartesian d), 6-311G** and def2-TZVP (the
#       library file bench/data/def2-tzvp.bas of tools/make_bench_bases.py).
# For each: functions, iterations, the Coulomb time per iteration (XALv33:
# the "2-el" account, which with pwav holds the quartets left to the
# integral package, plus the "ftc" account, over the passes; psi4: "JK: JK"
# of timer.dat per call, J only for a pure functional) and the whole run,
# for XALv33 full-direct, XALv33 pwav, psi4 scf_type direct and df; the
# energies of both XALv33 runs. Converged to a Brillouin measure (XALv33)
# and a density change (psi4) of 1e-6.
#
#   bench/pwav_series.sh [build-dir] [case ...]
#   cases: caf-6311 w8 w16 w32 w48 caf-631 caf-tzvp   (default: all)
# PSI4_DIRECT_MAX=n leaves out psi4's direct run above n functions;
# PSI4_CAP_ABOVE=n (600) stops psi4's direct run after 4 iterations above n
# functions; XAL_ITER=n stops every run after n iterations (the Coulomb
# times per iteration then compare the same passes, the SCF times do not).
set -euo pipefail

src="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$src/build}"
shift || true
exe="$(cd "$build" && pwd)/XALv33"
[[ -x "$exe" ]] || { echo "no $exe: build the program first" >&2; exit 1; }
export OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1 MKL_NUM_THREADS=1
work="$(mktemp -d "${TMPDIR:-/tmp}/pwav-series.XXXXXX")"
trap 'rm -rf "$work"' EXIT
now() { date +%s.%N; }

# Water clusters (bohr): tools/water_cluster.py.
geometry() {
  case "$1" in
    caf*) cat "$src/bench/caffeine_bohr.txt" ;;
    w*) /usr/bin/python3 "$src/tools/water_cluster.py" "${1#w}" ;;
  esac
}

# run_xal <case> <basis word> <scf options>: $xal_time, $xal_coul, $xal_iter, $xal_energy, $xal_nbf
run_xal() {
  local dir="$work/xal-$1-$RANDOM"
  mkdir -p "$dir/scratch"
  { printf '%%mem=120\ntitl %s\ngeom=xal bohr noor\n' "$1"; geometry "$1"
    printf 'basis=%s\nscf thre=6 dft=blyp %s%s\nstop\n' "$2" "$3" "${XAL_ITER:+ iter=$XAL_ITER}"; } > "$dir/job.inp"
  local t0 t1
  t0=$(now)
  (cd "$dir" && XAL_SCRDIR="$dir/scratch" XAL_BASDIR="$src/bench/data" "$exe" job.inp > stdout.txt 2> stderr.txt) ||
    { echo "XALv33 failed in $dir" >&2; cat "$dir/stderr.txt" >&2; exit 1; }
  t1=$(now)
  xal_time=$(echo "$t1 - $t0" | bc -l)
  xal_iter=$(awk '/SCF Energy:/ {print $5}' "$dir/job.log")
  xal_energy=$(awk '$1 == "$energy" {print $2}' "$dir/job.control")
  xal_nbf=$(awk '/contr. gaussians/ {print $5; exit}' "$dir/job.out")
  local el ftc
  el=$(awk '/ 2-el= / {for (i = 1; i <= NF; ++i) if ($i == "2-el=") print $(i + 1)}' "$dir/job.out")
  ftc=$(awk '/ ftc= / {print $2}' "$dir/job.out")
  xal_coul=$(echo "($el + $ftc) * 60 / $xal_iter" | bc -l)
  rm -rf "$dir"
}

# run_psi4 <case> <basis> <puream> <scf_type> [maxiter]: $psi4_time, $psi4_coul, $psi4_energy
run_psi4() {
  local dir="$work/psi4-$1-$RANDOM"
  mkdir -p "$dir"
  { printf 'memory 4 gb\nmolecule {\n0 1\n'; geometry "$1"
    printf 'units bohr\nno_com\nno_reorient\nsymmetry c1\n}\nset {\n  basis %s\n  puream %s\n' "$2" "$3"
    printf '  scf_type %s\n  df_scf_guess false\n  e_convergence 1e-8\n  d_convergence 1e-6\n' "$4"
    [[ -z "${5:-}" ]] || printf '  maxiter %s\n  fail_on_maxiter false\n' "$5"
    printf '}\n'
    printf "energy('blyp')\n"; } > "$dir/input.dat"
  local t0 t1
  t0=$(now)
  (cd "$dir" && psi4 -n 1 input.dat output.dat > /dev/null 2>&1) || { echo "psi4 failed in $dir" >&2; exit 1; }
  t1=$(now)
  psi4_time=$(echo "$t1 - $t0" | bc -l)
  psi4_energy=$(awk '/Total Energy =/ {e = $4} END {print e}' "$dir/output.dat")
  psi4_coul=$(awk '/^JK: JK / {for (i = 1; i <= NF; ++i) {if ($i ~ /w$/) w = $i + 0; if ($i == "calls") c = $(i - 1)}; exit}
                   END {if (c > 0) print w / c; else print 0}' "$dir/timer.dat")
  rm -rf "$dir"
}

series() {
  local name="$1" ours="$2" theirs="$3" pure="$4"
  run_xal "$name" "$ours" ""
  local d_time=$xal_time d_coul=$xal_coul d_iter=$xal_iter d_e=$xal_energy
  run_xal "$name" "$ours" "pwav"
  printf '%-9s %-9s %5s fn  iter %3s/%3s  Coulomb/iter: direct %8.2f s  pwav %8.2f s' \
    "$name" "$ours" "$xal_nbf" "$d_iter" "$xal_iter" "$d_coul" "$xal_coul"
  local line
  line=$(printf '  SCF: direct %8.1f s  pwav %8.1f s  dE(pwav) %.2e' "$d_time" "$xal_time" \
         "$(echo "$xal_energy - $d_e" | bc -l)")
  if command -v psi4 > /dev/null; then
    # Above 600 functions psi4's direct run stops after 4 iterations: its
    # J build per call is measured, its whole SCF is not.
    local cap="${XAL_ITER:-}"
    [[ -n "$cap" || "$xal_nbf" -le "${PSI4_CAP_ABOVE:-600}" ]] || cap=4
    local p_time=0 p_coul=0
    if [[ "$xal_nbf" -le "${PSI4_DIRECT_MAX:-1000000}" ]]; then
      run_psi4 "$name" "$theirs" "$pure" direct $cap
      p_time=$psi4_time p_coul=$psi4_coul
    fi
    run_psi4 "$name" "$theirs" "$pure" df "${XAL_ITER:-}"
    printf '  psi4 direct %8.2f s  df %8.2f s%s  psi4 SCF: direct %8.1f s%s  df %8.1f s\n' \
      "$p_coul" "$psi4_coul" "$line" "$p_time" "${cap:+ ($cap iterations)}" "$psi4_time"
  else
    printf '%s  (psi4 not installed)\n' "$line"
  fi
}

cases=("$@")
[[ ${#cases[@]} -gt 0 ]] || cases=(caf-6311 w8 w16 w32 w48 caf-631 caf-tzvp)
for c in "${cases[@]}"; do
  case "$c" in
    caf-6311) series caffeine 6-311gdp 6-311g** true ;;
    caf-631) series caffeine 6-31g* 6-31g* false ;;
    caf-tzvp) series caffeine def2-tzvp def2-tzvp true ;;
    w*) series "$c" 6-311gdp 6-311g** true ;;
  esac
done
