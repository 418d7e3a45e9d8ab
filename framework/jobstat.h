// Job status words shared between the job driver and the modules, and the
// one service through which a step that did not do its work ends the job
// with status 2.
#pragma once
#include <string>
#include <string_view>

namespace xal {

// Ten integers, cleared by progmain (jobstat_reset). Element 0 (the first)
// is the SCF-incomplete flag: the SCF sets it to 1 after an SCF that did
// not converge and to 0 after one that did; the driver reads it before
// "forc" and for the end-of-job summary. Element kJobstatOptCycles: an
// optimisation ended at its cycle limit without converging, or a reaction
// path at its step limit. Element kJobstatIncomplete: how many steps the
// deck asked for did not do their work (an unknown card word, a refused
// "forc", "hess" or "pola", an SCF that did not converge); it is never cleared
// during the job.
constexpr int kJobstatLen = 10;
constexpr int kJobstatOptCycles = 1;
constexpr int kJobstatIncomplete = 2;
extern int jobstat[kJobstatLen];

// A step did not do its work: heading and text on the output as warnmsg
// writes them, then the same lines (the blank ones left out) on standard
// error and in the log ("icond"); inside a loop a line "  during <passes>"
// (loop_passes) follows on all three. Counts the step in
// jobstat[kJobstatIncomplete]; the caller decides whether the job goes on.
void step_incomplete(std::string_view heading, std::string_view text);

// One line on standard error and in the log ("icond", when it is open): a
// notice the user must see without the step failing.
void job_notice(std::string_view line);

// The status of a job that ran to its end: 2 when a step did not do its
// work or an optimisation or path stopped at its limit, else 0.
int jobstat_exit_status();

// The loops under way name the pass they set up, so that a step that fails
// inside it can say where. loop_pass(loop, pass): the loop `loop` ("numh",
// "opti", ...) sets up the pass `pass` ("cycle 3"); the loops registered
// after it (inside it) are ended. An empty pass ends the loop.
void loop_pass(std::string_view loop, std::string_view pass);
// "<loop> <pass>" of every loop under way, outermost first, joined by ", ";
// empty outside loops.
std::string loop_passes();
// Whether the loop `loop` ("nump", ...) of this job is under way.
bool loop_running(std::string_view loop);

// The loop card whose last pass left a geometry (or an applied field) that
// no SCF has run on since ("opti", "scan", "path", "dyna", "numh", "nump");
// empty when none. A loop sets it when it writes the next geometry (or
// field), the driver clears it when an SCF card runs and refuses the cards
// that need the SCF of the present geometry ("forc", "hess", "pola") while
// it is set.
void set_loop_geometry(std::string_view card);
const std::string& loop_geometry();

// The loop cards ("opti", "scan", "path") whose body, as the driver's loop
// check read it before their first pass, holds at its own level no
// geometry card of the z-matrix style (geom=zmat), which rebuilds .coord
// from the .zmat a z-matrix pass writes. Not set: no such body was seen.
void set_loop_without_zmat_geometry(std::string_view loop, bool without);
bool loop_without_zmat_geometry(std::string_view loop);

// The results of earlier cards that a step reads: the nuclear data of a
// geometry card ("inuc") and the tables of a basis card of this job ("ncf"
// at least 1). Without them the job stops (fatal 1 under `module`) with
// "No Geometry has been Defined - the <card> card needs a geometry card
// before it" or "No Basis Set has been Defined - the <card> card needs a
// basis card before it", `more` after it.
void need_geometry(std::string_view module, std::string_view card, std::string_view more = {});
void need_basis(std::string_view module, std::string_view card, std::string_view more = {});

// Clears the status words, the loops under way and the loop geometry
// (program start, tests).
void jobstat_reset();

}  // namespace xal
