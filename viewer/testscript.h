// The test entry: with ORVANE_TEST_SCRIPT naming a file, a main-loop timer
// runs its steps, one a line, once the window shows. A step that calls from
// an idle source (menu, popup, dialog, orb row|scale|press|click|zoom) is
// done once the call has begun: it has run, or its modal dialog shows.
//   menu <path>                 activate a menu item (from an idle source)
//   popup <label path>          the same for the view's popup ("Spin/X-axis")
//   flick <x1> <y1> <x2> <y2>   click, then move without buttons (again each
//                               tick until the free spin runs)
//   message <file>              the message box on top: title and text, then OK
//   click <x> <y>, click atom <n> (1-based), dclick (the same)
//   drag <x1> <y1> <x2> <y2> [button]
//   drag atom <n> <dx> <dy>
//   dialog question|coords|progress <file>  open one, its results written to file
//   dialog done                 wait until every such dialog has returned
//   cancel                      press Cancel of the progress window (from step 3)
//   respond <id>                answer the dialog on top
//   dialogshot <file>           the dialog on top's pixels, once it has drawn
//   choose <path>               choose a file in the chooser on top, accept
//   coords <x> <y> <z>          fill the coordinates dialog and press Move
//   png <file>                  the GL area's pixels
//   orb row <n> | scale <which> <v> | press <which>   the orbital window's
//                               list row (0-based), scales, buttons (from an idle source)
//   orb click <x> <y>, orb zoom <x> <y1> <y2>   left click, middle-button drag
//                               on its level diagram (from an idle source)
//   orb report|png <file>       its list and controls, its level diagram
//   orb where <row> <file>      the row's middle in screen pixels, once shown
//   orb done                    wait until the last orbital step has run (its
//                               grid computed); orb steps wait for the window
//   orb until <text>            wait until the orbital window's report holds the text
//   report <file>               panel, status bar, titles and sensitivities
//   until <text>                wait until the report holds the text
//   frames <n>                  wait until the view has drawn n more frames
//   exists <file>               wait until the file exists
//   atoms <file>                every atom's window position as drawn
//   wait <ms>, quit
//   and the result-window steps of resultsteps.h
// In the builder (`orvane --build`) the steps act on its window: menu,
// click, dclick and drag at window points, png, report (the title and the
// six status fields), until, frames, the dialog steps, wait and quit; "seg <step>" runs a
// click, drag or png step on its segment area, and "seg report <file>"
// writes the area's "state_text".
// An unknown step or one that waits over kScriptStepSeconds (scriptrun.h)
// ends the program with status 3.
#pragma once

namespace orvane {

// Starts the script when the variable is set; false when it cannot be read.
bool start_test_script();

}  // namespace orvane
