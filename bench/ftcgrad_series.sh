#!/bin/bash
# The gradient "forc" after a BLYP/6-311G** SCF with the plane-wave (FTC)
# Coulomb method ("pwav") against the conventional "forc" after the same
# SCF without it, and against psi4 1.3.2's BLYP gradient (scf_type direct;
# its gradient run less its energy run), one thread, on the series of
# bench/pwav_series.sh (caffeine and water clusters). For each: functions,
# the gradient step of both XALv33 runs (the job's elapsed time less that
# of its SCF step), the shares of the FTC passes (smooth; sharp and mixed)
# and of the classical two-electron part, psi4's gradient step.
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
now() { date +%s.%N; }

# The geometries of the SCF series (bohr).
geometry() {
  case "$1" in
    caf*) cat "$src/bench/caffeine_bohr.txt" ;;
    w*) /usr/bin/python3 - "${1#w}" <<'EOF'
import math, sys
n = int(sys.argv[1])
m = math.ceil(n ** (1 / 3) - 1e-9)
w = [("O", 0.0, 0.0, -0.2214257965), ("H", 0.0, 1.4303925532, 0.8857031859),
     ("H", 0.0, -1.4303925532, 0.8857031859)]
k = 0
for i in range(m):
    for j in range(m):
        for l in range(m):
            if k == n:
                break
            a, b = 0.7 * k + 0.3, 1.1 * k + 0.5
            for s, x, y, z in w:
                x1, y1 = x * math.cos(a) - y * math.sin(a), x * math.sin(a) + y * math.cos(a)
                y2, z2 = y1 * math.cos(b) - z * math.sin(b), y1 * math.sin(b) + z * math.cos(b)
                print("%s %.8f %.8f %.8f" % (s, x1 + 5.4 * i, y2 + 5.4 * j, z2 + 5.4 * l))
            k += 1
EOF
    ;;
  esac
}

# run_xal <case> <scf options>: $grad (s), $nbf, and the pass minutes
# $smooth, $mixed, $classical (elapsed).
run_xal() {
  local dir="$work/xal-$1-$RANDOM"
  mkdir -p "$dir/scratch"
  { printf '%%mem=200\ntitl %s\ngeom=xal bohr noor\n' "$1"; geometry "$1"
    printf 'basis=6-311gdp\nscf thre=6 dft=blyp %s\nforc\nstop\n' "$2"; } > "$dir/job.inp"
  (cd "$dir" && XAL_SCRDIR="$dir/scratch" XAL_BASDIR="$src/bench/data" "$exe" job.inp > stdout.txt 2> stderr.txt) ||
    { echo "XALv33 failed in $dir" >&2; cat "$dir/stderr.txt" >&2; exit 1; }
  local out="$dir/job.out"
  nbf=$(awk '/contr. gaussians/ {print $5; exit}' "$out")
  # "Program step = scf  Master CPU time = 0.19 Elapsed time = 0.19" and
  # "Total master CPU time = 0.21 Elapsed = 0.20 min".
  grad=$(awk '/^Program step = scf/ {s = $NF} /^Total master CPU time/ {t = $(NF - 1)} END {print (t - s) * 60}' "$out")
  smooth=$(awk '/^Master CPU time for smooth FTC gradient/ {print $(NF - 1) * 60}' "$out")
  mixed=$(awk '/^Master CPU time for mixed FTC gradient/ {print $(NF - 1) * 60}' "$out")
  classical=$(awk '/^Master CPU time for 2e part of gradient/ {print $(NF - 1) * 60}' "$out")
  rm -rf "$dir"
}

# run_psi4 <case> <energy|gradient>: $psi4_time (s)
run_psi4() {
  local dir="$work/psi4-$1-$RANDOM"
  mkdir -p "$dir"
  { printf 'memory 4 gb\nmolecule {\n0 1\n'; geometry "$1"
    printf 'units bohr\nno_com\nno_reorient\nsymmetry c1\n}\nset {\n  basis 6-311g**\n  puream true\n'
    printf '  scf_type direct\n  df_scf_guess false\n  e_convergence 1e-8\n  d_convergence 1e-6\n}\n'
    printf "%s('blyp')\n" "$2"; } > "$dir/input.dat"
  local t0 t1
  t0=$(now)
  (cd "$dir" && psi4 -n 1 input.dat output.dat > /dev/null 2>&1) || { echo "psi4 failed in $dir" >&2; exit 1; }
  t1=$(now)
  psi4_time=$(echo "$t1 - $t0" | bc -l)
  rm -rf "$dir"
}

cases=("$@")
[[ ${#cases[@]} -gt 0 ]] || cases=(w4 w8 w16 w32 caf-6311)
for c in "${cases[@]}"; do
  run_xal "$c" ""
  conv=$grad
  run_xal "$c" "pwav"
  printf '%-9s %5s fn  forc: conventional %8.2f s  pwav %8.2f s (smooth %.2f s, sharp+mixed %.2f s, classical %.2f s)' \
    "$c" "$nbf" "$conv" "$grad" "$smooth" "$mixed" "$classical"
  if command -v psi4 > /dev/null; then
    run_psi4 "$c" energy
    e=$psi4_time
    run_psi4 "$c" gradient
    printf '  psi4 gradient %8.2f s\n' "$(echo "$psi4_time - $e" | bc -l)"
  else
    printf '  (psi4 not installed)\n'
  fi
done
