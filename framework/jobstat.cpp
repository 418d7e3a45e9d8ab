/*
 * Keeps the job-wide record of steps that failed, loops under way and geometries still waiting for
 * an SCF, and turns the status words into the exit status. Modules report a failed step through
 * step_incomplete, which adds the current loop passes to the message and counts the step. All of
 * it is global state, which jobstat_reset clears.
 */
#include "framework/jobstat.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/textutil.h"
#include "framework/units.h"

namespace xal {

int jobstat[kJobstatLen] = {};

namespace {

// The loops under way, outermost first: loop word and the pass it runs.
std::vector<std::pair<std::string, std::string>> g_loops;
// The loop card whose pass wrote the geometry no SCF has seen.
std::string g_loop_geometry;
// Loop cards whose body holds no z-matrix geometry card.
std::set<std::string, std::less<>> g_without_zmat;

}  // namespace

void job_notice(std::string_view line) {
  // The copy supplies the terminating null that %s needs and a string_view need not have.
  std::fprintf(stderr, "%s\n", std::string(line).c_str());
  // A notice may come before the log unit is in the depot, so its presence is tested before the
  // value is read.
  const int ilog = ivalexf(key::icond) ? getivalf(key::icond) : 0;
  if (ilog > 0 && io::is_open(ilog)) io::write_line(ilog, line);
}

void need_geometry(std::string_view module, std::string_view card, std::string_view more) {
  if (!ivalexf(key::inuc))
    fatalerr(1, module,
             "No Geometry has been Defined - the " + std::string(card) + " card needs a geometry card before it" +
                 std::string(more));
}

void need_basis(std::string_view module, std::string_view card, std::string_view more) {
  if (!ivalexf(key::ncf) || getivalf(key::ncf) < 1)
    fatalerr(1, module,
             "No Basis Set has been Defined - the " + std::string(card) + " card needs a basis card before it" +
                 std::string(more));
}

void step_incomplete(std::string_view heading, std::string_view text) {
  warnmsg(heading, text);
  for (std::string_view l : {heading, text})
    if (!rtrim(l).empty()) job_notice(rtrim(l));
  const std::string where = loop_passes();
  if (!where.empty()) {
    const std::string line = "  during " + where;
    const int iout = getivalf(key::iout);
    if (io::is_open(iout)) io::write_line(iout, line);
    job_notice(line);
  }
  std::fflush(stderr);
  ++jobstat[kJobstatIncomplete];
}

int jobstat_exit_status() {
  // The SCF flag in element 0 is not looked at here, so on its own it leaves the status at 0.
  return jobstat[kJobstatIncomplete] != 0 || jobstat[kJobstatOptCycles] != 0 ? 2 : 0;
}

void loop_pass(std::string_view loop, std::string_view pass) {
  const auto it = std::find_if(g_loops.begin(), g_loops.end(), [&](const auto& l) { return l.first == loop; });
  // Erasing from the loop's own entry to the end also drops the loops inside it. With "opti cycle
  // 2, numh step 5" registered, the pass "cycle 3" of "opti" leaves just "opti cycle 3". A loop
  // not yet registered erases nothing and is added as the innermost.
  g_loops.erase(it, g_loops.end());
  if (!pass.empty()) g_loops.emplace_back(std::string(loop), std::string(pass));
}

bool loop_running(std::string_view loop) {
  return std::any_of(g_loops.begin(), g_loops.end(), [&](const auto& l) { return l.first == loop; });
}

std::string loop_passes() {
  std::string s;
  for (const auto& [loop, pass] : g_loops) s += (s.empty() ? "" : ", ") + loop + " " + pass;
  return s;
}

void set_loop_geometry(std::string_view card) { g_loop_geometry.assign(card); }
const std::string& loop_geometry() { return g_loop_geometry; }

// Setting a card twice leaves one entry, and clearing an absent one does nothing.
void set_loop_without_zmat_geometry(std::string_view loop, bool without) {
  if (without)
    g_without_zmat.emplace(loop);
  else if (const auto it = g_without_zmat.find(loop); it != g_without_zmat.end())
    g_without_zmat.erase(it);
}
bool loop_without_zmat_geometry(std::string_view loop) { return g_without_zmat.find(loop) != g_without_zmat.end(); }

void jobstat_reset() {
  for (int& j : jobstat) j = 0;
  g_loops.clear();
  g_loop_geometry.clear();
  g_without_zmat.clear();
}

}  // namespace xal
