#!/bin/bash
# zazar_uff with the builder's defaults ($gtol 3e-4, $etol 1e-6, $nsteps 501,
# $jobtype 0; $vdwc 100, as Open Babel cuts nothing) against
# `obminimize -ff UFF` (its defaults) on the same distorted all-trans
# alkanes C30H62, C100H202, C160H322 (92, 302, 482 atoms; every coordinate
# moved by a fixed pseudo-random shift of up to 0.1 A). Prints both wall
# times, their ratio and Open Babel's energy (`obenergy -ff UFF`) of both
# end geometries; then zazar_sybyl on the same inputs and one zazar_uff run
# with $jobtype 1 at 482 atoms.
#
# Usage: bench/zazar_alkane.sh [build-dir]   (default build; builds
# zazar_uff and zazar_sybyl there)
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$src/build}"
ninja -C "$build" zazar_uff zazar_sybyl > /dev/null
work="$(mktemp -d "${TMPDIR:-/tmp}/xal-zazar-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT

# xyz and ffdata files of one distorted alkane; $2 the UFF or Sybyl types.
make_inputs() {
  /usr/bin/python3 - "$src/tools" "$1" "$work" <<'PY'
import math, random, sys
sys.path.insert(0, sys.argv[1])
from make_alkane_xyz import alkane
nc, work = int(sys.argv[2]), sys.argv[3]
rng = random.Random(nc)
atoms = [(s, x + rng.uniform(-0.1, 0.1), y + rng.uniform(-0.1, 0.1), z + rng.uniform(-0.1, 0.1))
         for s, x, y, z in alkane(nc)]
bonds = []
for i in range(len(atoms)):
    for j in range(i + 1, len(atoms)):
        d = math.dist(atoms[i][1:], atoms[j][1:])
        cc = atoms[i][0] == "C" and atoms[j][0] == "C"
        if (cc and d < 1.8) or (not cc and "C" in (atoms[i][0], atoms[j][0]) and d < 1.3):
            bonds.append((i + 1, j + 1))
with open("%s/a%d.xyz" % (work, nc), "w") as f:
    f.write("%d\n\n" % len(atoms))
    for s, x, y, z in atoms:
        f.write("%s %.10f %.10f %.10f\n" % (s, x, y, z))
for ff, types, job in (("uff", {"C": 8, "H": 1}, 0), ("syb", {"C": 1, "H": 13}, 0),
                       ("uffhess", {"C": 8, "H": 1}, 1)):
    with open("%s/a%d.%s" % (work, nc, ff), "w") as f:
        f.write("$natoms %d\n$fftype %s\n$jobtype %d\n$vdwc 100.000000\n$print 0\n"
                "$gtol 0.000300\n$etol 0.000001\n$nsteps 501\n$coordinates\n"
                % (len(atoms), "UFF" if ff != "syb" else "SYBYL5.2", job))
        for s, x, y, z in atoms:
            f.write("%16.10f%16.10f%16.10f    %-2s %d\n" % (x, y, z, s, types[s]))
        f.write("$end\n$connectivity\n")
        for i, j in bonds:
            f.write("%d %d 1\n" % (i, j))
        f.write("$end\n")
PY
}

# The "!" block of a run as an xyz file.
final_xyz() {
  awk -v n="$2" 'BEGIN { print n; print "" }
       /^!/ { s = (NR % 2 ? "C" : "C"); print substr($0, 2, 16), substr($0, 18, 16), substr($0, 34, 16) }' \
    "$1" > "$work/tmp.coords"
  paste -d' ' <(tail -n +3 "$3" | awk '{print $1}') <(tail -n +3 "$work/tmp.coords") |
    { echo "$2"; echo ""; cat; }
}

wall() {  # wall time of a command, seconds
  local t0 t1
  t0=$(date +%s.%N)
  "$@"
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc -l
}

for nc in 30 100 160; do
  make_inputs "$nc"
  n=$((3 * nc + 2))
  tz=$(wall sh -c "'$build/zazar/zazar_uff' < '$work/a$nc.uff' > '$work/z$nc.out'")
  cycles=$(grep -c '^\*\*' "$work/z$nc.out")
  final_xyz "$work/z$nc.out" "$n" "$work/a$nc.xyz" > "$work/z$nc.xyz"
  to=$(wall sh -c "obminimize -ff UFF -o xyz '$work/a$nc.xyz' > '$work/o$nc.xyz' 2> /dev/null")
  ez=$(obenergy -ff UFF "$work/z$nc.xyz" 2> /dev/null | sed -n 's/^TOTAL ENERGY = //p')
  eo=$(obenergy -ff UFF "$work/o$nc.xyz" 2> /dev/null | sed -n 's/^TOTAL ENERGY = //p')
  ts=$(wall sh -c "'$build/zazar/zazar_sybyl' < '$work/a$nc.syb' > '$work/s$nc.out' || true")
  printf 'C%dH%d (%d atoms): zazar_uff %.3f s (%d cycle lines), obminimize %.3f s, ratio %.3f\n' \
    "$nc" "$((2 * nc + 2))" "$n" "$tz" "$cycles" "$to" "$(echo "$tz / $to" | bc -l)"
  printf '   obenergy of the end geometries: zazar_uff %s, obminimize %s\n' "$ez" "$eo"
  printf '   zazar_sybyl %.3f s, last line: %s\n' "$ts" "$(grep '^\*\*' "$work/s$nc.out" | tail -1)"
done
th=$(wall sh -c "'$build/zazar/zazar_uff' < '$work/a160.uffhess' > '$work/h160.out'")
printf 'C160H322 with $jobtype 1: zazar_uff %.3f s, last line: %s\n' "$th" \
  "$(grep '^\*\*' "$work/h160.out" | tail -1)"
