// Test-entry steps on the result windows, addressed by window title; the
// fields of a step are separated by "|":
//   button <title>|<label>        click a button (a toggle changes state)
//   row <title>|<n>               select row n (0-based) of the window's list
//   scale <title>|<k>|<value>     set the k-th scale (0-based) of the window
//   spin <title>|<k>|<value>      the same for a spin button
//   entry <title>|<k>|<text>      the text of the k-th entry
//   areaclick <title>|<x>|<y>|<b> press and release button b on its GL area
//   graphpng <title>|<file>       the window's GL area as PNG
//   expect <title>|<label>|<0/1>  wait until that toggle has that state
//   toolbar <label>|<0/1>         set a toggle of the viewer's toolbar
//   shownitem <label>             activate that item of the popup menu shown
//   chooser <file>                the file chooser's proposed name, then Cancel
//   texts <title>|<file>          its labels and entries, one a line, in reading order
#pragma once
#include <string>

namespace orvane {

// 1 done, 0 not yet (run again), -1 not a result step; why says what failed.
int run_result_step(const std::string& op, const std::string& rest, std::string& why);

}  // namespace orvane
