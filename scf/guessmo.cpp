// guessmo: the guess orbital driver (every route but atom, core and use).
#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "jobfiles/control.h"
#include "scf/guessint.h"

namespace xal {

namespace {

// Text lines of a file with trailing blanks cut, as CopyTxt writes them.
bool same_text(const std::string& a, const std::string& b) {
  if (!io::file_exists(a) || !io::file_exists(b)) return false;
  if (io::open(40, a, {io::Status::Old}) != 0) return false;
  if (io::open(41, b, {io::Status::Old}) != 0) {
    io::close(40);
    return false;
  }
  bool same = true;
  std::string la, lb;
  for (;;) {
    const int ra = io::read_line(40, la), rb = io::read_line(41, lb);
    if (ra != rb) {
      same = false;
      break;
    }
    if (ra != 0) break;
    if (rtrim(la) != rtrim(lb)) {
      same = false;
      break;
    }
  }
  io::close(40);
  io::close(41);
  return same;
}

// One-shot options are used up; the open-shell beta count goes to the SCF.
void finish_control(const std::string& control, int nbeta) {
  if (io::open(1, control, {io::Status::Old}) != 0)
    fatalerr(8, kGuessModule, "Unable to open the control file " + control);
  struct Closer {
    ~Closer() { io::close(1); }
  } closer;
  for (const auto& [k, len] : {std::pair{"$swap", 5}, {"$beta_swap", 10}, {"$mix", 4}})
    wrcntrl(1, len, k, -1, 0, 0.0, "");
  if (nbeta > 0) wrcntrl(1, 6, "$nbeta", 1, nbeta, 0.0, "");
}

}  // namespace

void guessmo(GuessCounts& c, int /*n*/, const GuessSizes& /*job*/, GuessSizes& /*guess*/,
             const GuessModel& /*model*/, const GuessLayout& /*lay*/, double* /*block*/) {
  const std::string job = rtrim(getchvalf(key::jobname));
  const std::string base = chvalexf(key::mosfname) ? rtrim(getchvalf(key::mosfname)) : job;
  const GuessRoute route = guess_route(c.guess);

  setchval(key::mos_file, job + ".mos");
  setchval(key::mob_file, job + ".mob");
  if (route == GuessRoute::Read) {
    if (!io::file_exists(base + ".mos"))
      fatalerr(9, kGuessModule, "GUESS=READ Specified and old MOS File Does Not Exist");
    if (base != job || !same_text(job + ".basis", job + ".basis2"))
      fatalerr(10, kGuessModule, "GUESS=READ onto another basis is not available in this build");
    const int iout = getivalf(key::iout);
    io::write_line(iout, " SCF Guess from Previous Calculation");
  }
  finish_control(job + ".control", c.nbeta);
}

}  // namespace xal
