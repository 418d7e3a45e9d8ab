#!/bin/sh
# Rewrites the committed pictures of the Orvane drawing and window tests from the
# current drawing code: make_orvane_pictures.sh [build folder]. Look at the
# pictures before committing them.
set -eu
src="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$src/build}"
out="$src/viewer/gui/tests/data/pictures"
mkdir -p "$out"
ORVANE_WRITE_PICTURES="$out" "$build/viewer/gui/viewer_gui_tests_xvfb" \
  --gtest_filter=Offscreen.StylesAgainstPictures:Graphs.AgainstPictures:SurfaceOffscreen.HomoInTheFourStylesAgainstPictures
mkdir -p "$src/viewer/tests/data/pictures"
ORVANE_WRITE_PICTURES="$src/viewer/tests/data/pictures" "$build/viewer/viewer_window_tests_xvfb" \
  --gtest_filter=Orbitals.ClosedShellListLevelsAndStyles
