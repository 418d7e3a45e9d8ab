#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, then
# every test program once as a whole process (plain build). With
# XAL_SANITIZE=1 (the default under CI) the suite runs a second time in a
# build whose libraries and XALv33 carry AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/tools/setup.sh"

# Runs the suite of the build folder $1 with every test's line in
# $1/Testing/suite.log and prints a summary: the tests that failed with
# their output, then the totals. Returns ctest's status.
run_suite() {
  local log="$1/Testing/suite.log" status=0
  mkdir -p "$1/Testing"
  ctest --test-dir "$1" -j "$(nproc)" --output-on-failure --max-width 60 >"$log" 2>&1 || status=$?
  grep -vE '^ *Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$' "$log" |
    grep -vE '^(Internal ctest changing into directory|Test project)' || true
  echo "Every test's line: $log"
  return "$status"
}

xal_install_packages
xal_configure
xal_build
run_suite "$XAL_BUILD_DIR"
# Each test program once as a whole process: a test that depends on what an
# earlier one of its program left fails here (CTest gives every test its
# own process).
/usr/bin/python3 "$XAL_SRC_DIR/tools/run_whole_tests.py" "$XAL_BUILD_DIR" --jobs "$(nproc)"

if [[ "${XAL_SANITIZE:-${CI:+1}}" == 1 ]]; then
  san_dir="${XAL_BUILD_DIR}-sanitize"
  cmake -S "$XAL_SRC_DIR" -B "$san_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS="" -DXAL_SANITIZE=ON -DXAL_KERNEL_OBJECTS="$(cd "$XAL_BUILD_DIR" && pwd)" \
    $(xal_launcher) >/dev/null
  ninja -C "$san_dir" -j "$(nproc)"
  # The plain run's times let CTest start the longest tests first.
  mkdir -p "$san_dir/Testing/Temporary"
  [[ -f "$san_dir/Testing/Temporary/CTestCostData.txt" ]] ||
    cp "$XAL_BUILD_DIR/Testing/Temporary/CTestCostData.txt" "$san_dir/Testing/Temporary/" 2>/dev/null || true
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_suite "$san_dir"
fi
