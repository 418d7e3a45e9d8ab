#!/bin/bash
# The gradient "forc" after a BLYP/6-311G** SCF with the plane-wave (FTC)
# Coulomb method ("pwav") against the conventional "forc" after the same
# SCF without it, and against psi4 1.3.2's BLYP gradient (scf_type direct;
# its gradient run less its energy run), one thread, on the series of
# bench/pwav_series.sh (caffeine and water clusters). For each: functions,
# the CPU seconds of the gradient step of both XALv33 runs (its step line),
# of the FTC passes (smooth; sharp and mixed), the classical two-electron
# and the exchange-correlation parts, and psi4's gradient step (CPU of its
# gradient run less that of its energy run). CPU, not elapsed: the build
# machine is shared.
#
#   bench/ftcgrad_series.sh [build-dir] [case ...]
#   cases: w4 w8 w16 w32 caf-6311   (default: all)
set -euo pipefail

src="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$src/build}"
shift || true
exe="$(cd "$build" && pwd)/XALv33"
[[ -x "$exe" ]] || { echo "no $exe: build the program first" >&2; exit 1; }
export OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1 MKL_NUM_THREADS=1
work="$(mktemp -d "${TMPDIR:-/tmp}/ftcgrad-series.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# The geometries of the SCF series (bohr).
geometry() {
  case "$1" in
    caf*) cat "$src/bench/caffeine_bohr.txt" ;;
    w*) /usr/bin/python3 "$src/tools/water_cluster.py" "${1#w}" ;;
  esac
}

# run_xal <case> <scf options>: $nbf and the CPU seconds $grad (the forc
# step), $smooth, $mixed, $classical, $xc.
run_xal() {
  local dir="$work/xal-$1-$RANDOM"
  mkdir -p "$dir/scratch"
  { printf '%%mem=200\ntitl %s\ngeom=xal bohr noor\n' "$1"; geometry "$1"
    printf 'basis=6-311gdp\nscf thre=6 dft=blyp %s\nforc\nstop\n' "$2"; } > "$dir/job.inp"
  (cd "$dir" && XAL_SCRDIR="$dir/scratch" XAL_BASDIR="$src/bench/data" "$exe" job.inp > stdout.txt 2> stderr.txt) ||
    { echo "XALv33 failed in $dir" >&2; cat "$dir/stderr.txt" >&2; exit 1; }
  local out="$dir/job.out"
  nbf=$(awk '/contr. gaussians/ {print $5; exit}' "$out")
  # "Program step = forc Master CPU time =      0.09 Elapsed time =      0.19"
  grad=$(awk '/^Program step = forc/ {print $(NF - 4) * 60}' "$out")
  # "Master CPU time for ... =    0.01 Elapsed =     0.01 min"
  cpu() { awk -v t="$1" 'index($0, t) == 1 {print $(NF - 4) * 60}' "$out"; }
  smooth=$(cpu "Master CPU time for smooth FTC gradient")
  mixed=$(cpu "Master CPU time for mixed FTC gradient")
  classical=$(cpu "Master CPU time for 2e part of gradient")
  xc=$(cpu "Master CPU time for XC part of gradient")
  rm -rf "$dir"
}

# run_psi4 <case> <energy|gradient>: $psi4_time (CPU s)
run_psi4() {
  local dir="$work/psi4-$1-$RANDOM"
  mkdir -p "$dir"
  { printf 'memory 4 gb\nmolecule {\n0 1\n'; geometry "$1"
    printf 'units bohr\nno_com\nno_reorient\nsymmetry c1\n}\nset {\n  basis 6-311g**\n  puream true\n'
    printf '  scf_type direct\n  df_scf_guess false\n  e_convergence 1e-8\n  d_convergence 1e-6\n}\n'
    printf "%s('blyp')\n" "$2"; } > "$dir/input.dat"
  local TIMEFORMAT='%3U %3S'
  { time (cd "$dir" && psi4 -n 1 input.dat output.dat > /dev/null 2>&1); } 2> "$dir/cpu.txt" ||
    { echo "psi4 failed in $dir" >&2; exit 1; }
  psi4_time=$(awk '{print $1 + $2}' "$dir/cpu.txt")
  rm -rf "$dir"
}

cases=("$@")
[[ ${#cases[@]} -gt 0 ]] || cases=(w4 w8 w16 w32 caf-6311)
for c in "${cases[@]}"; do
  run_xal "$c" ""
  conv=$grad
  cclass=$classical
  run_xal "$c" "pwav"
  printf '%-9s %5s fn  forc CPU: conventional %8.2f s (2e %.2f s)  pwav %8.2f s (smooth %.2f s, sharp+mixed %.2f s, classical %.2f s, XC %.2f s)' \
    "$c" "$nbf" "$conv" "$cclass" "$grad" "$smooth" "$mixed" "$classical" "$xc"
  if command -v psi4 > /dev/null; then
    run_psi4 "$c" energy
    e=$psi4_time
    run_psi4 "$c" gradient
    printf '  psi4 gradient %8.2f s\n' "$(echo "$psi4_time - $e" | bc -l)"
  else
    printf '  (psi4 not installed)\n'
  fi
done
