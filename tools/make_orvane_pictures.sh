#!/bin/sh
# Rewrites the committed pictures of the GUI tests (viewer drawing and
# window, builder, inpmaker) from the current code: make_orvane_pictures.sh
# [build folder]. The tests' wrappers draw them with the tests' own fonts
# (tests/support/fonts.conf.in). Look at the pictures before committing them.
set -eu
src="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$src/build}"
out="$src/viewer/gui/tests/data/pictures"
mkdir -p "$out"
ORVANE_WRITE_PICTURES="$out" "$build/viewer/gui/viewer_gui_tests_xvfb" \
  --gtest_filter=Offscreen.StylesAgainstPictures:Graphs.AgainstPictures:SurfaceOffscreen.HomoInTheFourStylesAgainstPictures
mkdir -p "$src/viewer/tests/data/pictures"
ORVANE_WRITE_PICTURES="$src/viewer/tests/data/pictures" "$build/viewer/viewer_window_tests_xvfb" \
  --gtest_filter=Orbitals.ClosedShellListLevelsAndStyles:Orbitals.MethylSpinDensityIsClosed:Views.LargeAndDisplacedMoleculesOpenInView:Window.SymmetrizerRun:Window.MissingProgramsAreNamed
ORVANE_WRITE_PICTURES="$src/viewer/tests/data" "$build/viewer/viewer_window_tests_xvfb" \
  --gtest_filter=Window.ForeignFileThroughTheConverter
ORVANE_WRITE_PICTURES="$src/builder/gui/tests/data/pictures" "$build/builder/builder_gui_tests_xvfb" \
  --gtest_filter=BuilderWindowTest.PicturesOfTheNineViewModes:FfWindowsTest.OptionWindowsTakeTypedTexts:FfWindowsTest.SymbolsWindowOfTheBuilder:FfWindowsTest.TorsionOptionsClampAtClose:SegmentTest.PictureOfTheCarbonBlock:SymConsTest.ConstraintsWindowPendingRowAndAdd:SymConsTest.SymmetryOptionsWindow:QuickRunTest.InfoPanelShowsTheOptimisedGeometry:ProgramsTest.*
INPMAKER_UPDATE_PICTURE=1 "$build/inpmaker/inpmaker_window_tests_xvfb" \
  --gtest_filter=Window.Picture:Window.DeckRoundTrip:Window.ForeignDeckIsReplacedOnlyWhenAsked
