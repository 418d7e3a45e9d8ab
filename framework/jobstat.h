// Job status words shared between the job driver and the modules.
#pragma once

namespace xal {

// Ten integers, cleared by progmain. Element 0 (the first) is the
// SCF-incomplete flag: the SCF sets it to 1 after an SCF that did not
// converge and to 0 after one that did; the driver reads it before "forc"
// and for the end-of-job summary. Element kJobstatOptCycles: an
// optimisation ended at its cycle limit without converging, or a reaction
// path at its step limit (the driver then ends the job with status 2).
constexpr int kJobstatLen = 10;
constexpr int kJobstatOptCycles = 1;
extern int jobstat[kJobstatLen];

}  // namespace xal
