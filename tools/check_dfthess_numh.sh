#!/bin/bash
# Hand check of the analytic Kohn-Sham Hessian against the program's own
# finite differences, for the jobs too long for the test suite: "hess"
# against "numh fdst=0.001" on "forc wght" gradients ("noor", SCF thre 10,
# the default grid), one job pair a case, four jobs at a time. Prints per case
# the largest |H(hess) - H(numh)| (limit 1e-5 Eh/bohr^2), the largest
# frequency difference (0.5 cm-1) and the largest relative IR difference
# above 1 km/mol (2e-3), and "ok" or "FAIL". At SCF thre 9 numh's own
# noise reaches 1.1e-5 for methanol/6-31G* (its rows sum to 3.5e-6; with
# fdst 0.002 the difference halves); "hess" is the same at 9 and 10.
#
#   tools/check_dfthess_numh.sh [build-dir] [case ...]
#
# Cases: methanol_b3lyp (6-31G*, about 1.5 min), methanol_sto (B3LYP/STO-3G,
# about 30 s), water_blyp, water_b3lyp, ch2_b3lyp (triplet, UKS), oh_b3lyp
# (UKS), all 6-31G*; default all. numh displaces a diatomic along its axis
# only (1.0 on the other diagonal entries): there the z-z entries are
# compared.
set -euo pipefail

src="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$src/build}" && pwd)"
shift || true
exe="$build/XALv33"
[[ -x "$exe" ]] || { echo "no $exe: build the program first" >&2; exit 1; }
export OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1 XAL_SEED=1
work="$(mktemp -d "${TMPDIR:-/tmp}/dfthessnumh.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Bohr, the frames of tools/psi4job.py.
water="O 0.0 0.0 -0.2214257965
H 0.0 1.4303925532 0.8857031859
H 0.0 -1.4303925532 0.8857031859"
methanol="C 0.0 0.0 0.0
O 2.6966391810 0.0 0.0
H 3.2698748484 1.7132208192 0.0
H -0.6022276691 -1.9697979486 0.0
H -0.7716152143 0.9549073364 1.6539480232
H -0.7716152143 0.9549073364 -1.6539480232"
ch2="C 0.0 0.0 0.0
H 0.0 1.8756839836 -0.7952353434
H 0.0 -1.8756839836 -0.7952353434"
oh="O 0.0 0.0 0.0
H 0.0 0.0 1.8324"

# case -> atoms, geometry options, basis, functional
declare -A atoms=([methanol_b3lyp]="$methanol" [methanol_sto]="$methanol" [water_blyp]="$water"
                  [water_b3lyp]="$water" [ch2_b3lyp]="$ch2" [oh_b3lyp]="$oh")
declare -A geom=([methanol_b3lyp]=" noor" [methanol_sto]=" noor" [water_blyp]=" noor"
                 [water_b3lyp]=" noor" [ch2_b3lyp]=" noor mult=3" [oh_b3lyp]=" noor mult=2")
declare -A basis=([methanol_b3lyp]="6-31g*" [methanol_sto]="sto-3g" [water_blyp]="6-31g*"
                  [water_b3lyp]="6-31g*" [ch2_b3lyp]="6-31g*" [oh_b3lyp]="6-31g*")
declare -A func=([methanol_b3lyp]=b3lyp [methanol_sto]=b3lyp [water_blyp]=blyp
                 [water_b3lyp]=b3lyp [ch2_b3lyp]=b3lyp [oh_b3lyp]=b3lyp)

cases=("$@")
((${#cases[@]})) || cases=(methanol_b3lyp methanol_sto water_blyp water_b3lyp ch2_b3lyp oh_b3lyp)

run() {  # folder, cards after the SCF
  local d="$work/$1" scf="scf dft=${func[$c]} thre=10"
  mkdir -p "$d/scr"
  printf '%%mem=8\ntitl %s\ngeom=xal bohr%s\n%s\nbasis=%s\n%s\n%s\nfreq\nstop\n' \
    "$1" "${geom[$c]}" "${atoms[$c]}" "${basis[$c]}" "$scf" "$2" >"$d/job.inp"
  (cd "$d" && XAL_ROOT="$d" XAL_SCRDIR="$d/scr" "$exe" job.inp >run.log 2>&1) ||
    echo "$1: XALv33 ended with status $?" >&2
}

slot() { while (($(jobs -rp | wc -l) >= 4)); do wait -n || true; done; }
for c in "${cases[@]}"; do
  [[ -n "${atoms[$c]:-}" ]] || { echo "unknown case $c" >&2; exit 1; }
  slot
  run "$c.an" hess &
  slot
  run "$c.fd" "forc wght
numh fdst=0.001
scf dft=${func[$c]} thre=10 iter=100
forc wght
jump" &
done
wait

status=0
for c in "${cases[@]}"; do
  /usr/bin/python3 - "$work/$c.an" "$work/$c.fd" "$c" <<'EOF' || status=1
import sys

def read(d):
    H, on = [], False
    for l in open(d + "/job.hess"):
        if l.startswith("$end"):
            break
        if on and not l.startswith("Dimension"):
            H += [float(x) for x in l.split()]
        on = on or l.startswith("$hessian")
    out = open(d + "/job.out").read().splitlines()
    nu = [float(x) for l in out if l.startswith(" Frequency:") for x in l.split()[1:]]
    ir = [float(x) for l in out if l.startswith(" IR Intens:") for x in l.split()[2:]]
    return H, nu, ir

(ha, na, ia), (hf, nf, jf) = read(sys.argv[1]), read(sys.argv[2])
assert len(ha) == len(hf) and len(na) == len(nf) and len(ia) == len(jf) and na
# Lower triangle by rows; a diatomic's z-z entries only.
n = int(round(((8 * len(ha) + 1) ** 0.5 - 1) / 2))
keep = [n != 6 or (i % 3 == 2 and j % 3 == 2) for i in range(n) for j in range(i + 1)]
dh = max(abs(a - b) for a, b, k in zip(ha, hf, keep) if k)
dn = max(abs(a - b) for a, b in zip(na, nf))
di = max([abs(a - b) / b for a, b in zip(ia, jf) if b > 1.0] or [0.0])
ok = dh <= 1e-5 and dn <= 0.5 and di <= 2e-3
print("%-15s dH %.2e  dnu %.2f cm-1  dIR %.1e  %s" % (sys.argv[3], dh, dn, di, "ok" if ok else "FAIL"))
sys.exit(0 if ok else 1)
EOF
done
exit "$status"
