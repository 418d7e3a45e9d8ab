# Sourced by the caffeine benchmarks with the script's name and its build
# folder argument: the program (exe), a work folder removed at exit (work),
# one thread for BLAS, the molecule in bohr (geometry), its psi4 input
# (psi4_input, in the input frame), the clock (now) and seconds_of,
# which runs a command and prints its wall seconds.
build="${2:-$src/build}"
exe="$build/XALv33"
[[ -x "$exe" ]] || { echo "no $exe: build the program first" >&2; exit 1; }

export OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1 MKL_NUM_THREADS=1
work="$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")"
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
seconds_of() {
  local t0 t1
  t0=$(now)
  "$@" || return 1
  t1=$(now)
  echo "$t1 - $t0" | bc -l
}

# Caffeine, planar heavy-atom frame (z = 0 mirror plane), bohr.
geometry='O  -1.35796495 -4.55968346  0.00000000
O   6.00359465  0.00000000  0.00000000
N  -4.34699530  0.40790868  0.00000000
N  -2.02147868  4.34704366  0.00000000
N   2.40166495  2.29891253  0.00000000
N   2.38963107 -2.32861610  0.00000000
C  -1.73514100  0.00806819  0.00000000
C  -0.39656652  2.28913440  0.00000000
C  -4.28628286  3.03178701  0.00000000
C  -0.23380597 -2.51268919  0.00000000
C   3.66630626 -0.01011647  0.00000000
C   3.91233427 -4.71649369  0.00000000
C   3.86899427  4.70507045  0.00000000
C  -6.50871497 -1.38799138  0.00000000
H  -6.04146873  4.08346573  0.00000000
H   5.15026261 -4.82916673  1.68145730
H   5.15026261 -4.82916673 -1.68145730
H   2.75182289 -6.45823288  0.00000000
H   5.10374160  4.83609896  1.68332379
H   5.10374160  4.83609896 -1.68332379
H   2.65878836  6.40983420  0.00000000
H  -8.34003564 -0.38023773  0.00000000
H  -6.44634525 -2.62051420  1.68782779
H  -6.44634525 -2.62051420 -1.68782779'

# psi4_input E D: the psi4 input up to the call, HF/6-31G* (Cartesian d)
# with exact direct integrals, energy and density convergence E and D.
psi4_input() {
  printf 'memory 2 gb\nmolecule {\n0 1\n%s\nunits bohr\nno_com\nno_reorient\n}\n' "$geometry"
  printf 'set {\n  basis 6-31g*\n  puream false\n  scf_type direct\n  df_scf_guess false\n'
  printf '  e_convergence %s\n  d_convergence %s\n}\n' "$1" "$2"
}
