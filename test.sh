#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, then
# every test program once as a whole process. With XAL_SANITIZE=1 (the
# default under CI) that second pass runs in a build whose libraries and
# XALv33 carry AddressSanitizer and UndefinedBehaviorSanitizer, so every
# test runs alone in the plain build and in its program's order with the
# sanitizers.
set -euo pipefail
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/tools/setup.sh"

# Prints the summary of the CTest log $1: the tests that failed with their
# output, then the totals.
summary() {
  grep -vE '^ *Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$' "$1" |
    grep -vE '^(Internal ctest changing into directory|Test project)' || true
  echo "Every test's line: $1"
}

# Runs the suite of the build folder $1 (further arguments go to ctest)
# with every test's line in $1/Testing/suite.log and prints its summary.
# Returns ctest's status.
run_suite() {
  local dir="$1" status=0
  shift
  mkdir -p "$dir/Testing"
  ctest --test-dir "$dir" -j "$(nproc)" --output-on-failure --max-width 60 "$@" \
    >"$dir/Testing/suite.log" 2>&1 || status=$?
  summary "$dir/Testing/suite.log"
  return "$status"
}

xal_install_packages
xal_configure
xal_build
run_suite "$XAL_BUILD_DIR"
# Each test program once as a whole process: a test that depends on what an
# earlier one of its program left fails here (CTest gives every test its
# own process).
whole="$XAL_SRC_DIR/tools/run_whole_tests.py"
if [[ "${XAL_SANITIZE:-${CI:+1}}" != 1 ]]; then
  /usr/bin/python3 "$whole" "$XAL_BUILD_DIR" --jobs "$(nproc)"
  exit 0
fi

san_dir="${XAL_BUILD_DIR}-sanitize"
cmake -S "$XAL_SRC_DIR" -B "$san_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS="" -DXAL_SANITIZE=ON -DXAL_KERNEL_OBJECTS="$(cd "$XAL_BUILD_DIR" && pwd)" \
  $(xal_launcher) >/dev/null
ninja -C "$san_dir" -j "$(nproc)"
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
# The test programs whole, split into shards by the plain run's times (the
# sanitizers make a test four to five times slower; a process per shard
# rather than per test saves their start-up), and beside them, through
# CTest on a third of the cores, the tests that are not GoogleTest cases
# (job decks, layer checks), the longest first: CTest orders them by the
# plain run's times until this build has times of its own.
others="$(/usr/bin/python3 "$whole" "$san_dir" --list-others)"
status=0 others_status=0
if [[ -n "$others" ]]; then
  mkdir -p "$san_dir/Testing/Temporary"
  san_costs="$san_dir/Testing/Temporary/CTestCostData.txt"
  [[ -f "$san_costs" ]] || cp "$XAL_BUILD_DIR/Testing/Temporary/CTestCostData.txt" "$san_costs" || true
  others_jobs=$(( $(nproc) / 3 > 2 ? $(nproc) / 3 : 2 ))
  ctest --test-dir "$san_dir" -j "$others_jobs" -I "$others" --output-on-failure --max-width 60 \
    >"$san_dir/Testing/suite.log" 2>&1 &
  others_pid=$!
fi
/usr/bin/python3 "$whole" "$san_dir" --jobs "$(nproc)" --shard-seconds 8 \
  --costs "$XAL_BUILD_DIR/Testing/Temporary/CTestCostData.txt" || status=$?
if [[ -n "$others" ]]; then
  wait "$others_pid" || others_status=$?
  summary "$san_dir/Testing/suite.log"
fi
(( status == 0 && others_status == 0 ))
