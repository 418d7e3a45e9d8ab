#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/tools/setup.sh"

xal_install_packages
xal_configure
xal_build
ctest --test-dir "$XAL_BUILD_DIR" -j "$(nproc)" --output-on-failure
