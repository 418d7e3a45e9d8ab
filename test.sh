#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, then
# every test program once as a whole process (plain build). With
# XAL_SANITIZE=1 (the default under CI) the suite runs a second time in a
# build whose libraries and XALv33 carry AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/tools/setup.sh"

xal_install_packages
xal_configure
xal_build
ctest --test-dir "$XAL_BUILD_DIR" -j "$(nproc)" --output-on-failure
# Each test program once as a whole process: a test that depends on what an
# earlier one of its program left fails here (CTest gives every test its
# own process).
/usr/bin/python3 "$XAL_SRC_DIR/tools/run_whole_tests.py" "$XAL_BUILD_DIR" --jobs "$(nproc)"

if [[ "${XAL_SANITIZE:-${CI:+1}}" == 1 ]]; then
  san_dir="${XAL_BUILD_DIR}-sanitize"
  cmake -S "$XAL_SRC_DIR" -B "$san_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS="" -DXAL_SANITIZE=ON $(xal_launcher) >/dev/null
  ninja -C "$san_dir" -j "$(nproc)"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$san_dir" -j "$(nproc)" --output-on-failure
fi
