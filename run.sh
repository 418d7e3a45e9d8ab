#!/usr/bin/env bash
# Installs what is missing, builds XALv33 and runs examples/water.inp in a
# scratch folder.
set -euo pipefail
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/tools/setup.sh"

xal_install_packages
xal_configure
xal_build XALv33

run_dir="$XAL_SRC_DIR/scratch/water"
rm -rf "$run_dir"
mkdir -p "$run_dir"
cp "$XAL_SRC_DIR/examples/water.inp" "$run_dir/"
status=0
(cd "$run_dir" && "$XAL_BUILD_DIR/XALv33" water.inp) || status=$?

echo
# The energy line of the log, as the README quotes it.
grep -m1 '^ SCF Energy:' "$run_dir/water.log" || true
echo "Output: $run_dir/water.out"
echo "Log:    $run_dir/water.log"
if ((status != 0)); then
  echo "XALv33 ended with exit status $status (see the output for the report)" >&2
fi
exit "$status"
