#include "scf/scfentry.h"

#include <string>

#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/fatal.h"
#include "framework/optread.h"
#include "framework/units.h"
#include "jobfiles/control.h"
#include "jobfiles/fileio.h"
#include "scf/scfopts.h"

namespace xal {

namespace {

// What <job>.control says of the electrons: which driver the card runs.
struct ScfKind {
  int mult = 0, nalpha = 0, nbeta = 0;
  std::string guess;
  bool closed_shell() const { return nbeta == 0 && mult == 1; }
};

// False when the file cannot be opened. The guess word only with `guess`
// (the guess before the card writes it).
bool read_scf_kind(ScfKind& k, bool guess) {
  constexpr int kUnit = 1;
  io::OpenSpec spec;
  spec.status = io::Status::Old;
  if (io::open(kUnit, jfio::job_file(".control"), spec) != 0) return false;
  int iv = 0;
  double rv = 0.0;
  std::string cv;
  rdcntrl(kUnit, 13, "$multiplicity", 1, k.mult, rv, cv);
  rdcntrl(kUnit, 7, "$nalpha", 1, k.nalpha, rv, cv);
  rdcntrl(kUnit, 6, "$nbeta", 1, k.nbeta, rv, cv);
  if (guess) rdcntrl(kUnit, 6, "$guess", 3, iv, rv, k.guess);
  io::close(kUnit);
  return true;
}

}  // namespace

void scfentry(int inp) {
  ScfKind k;
  if (!read_scf_kind(k, true)) fatalerr(1, "SCF Module", "Unable to open file " + jfio::job_file(".control"));
  setrval(key::s2, 0.0);
  setival(key::nnmr, 0);
  if (k.nalpha == 0) fatalerr(1, "SCF Module", "There Are No Electrons!");
  if (k.closed_shell())
    rhfmain(inp, k.guess);
  else
    scfmain(inp, k.guess);
}

void scf_card_check(int inp) {
  ScfKind k;
  if (!read_scf_kind(k, false)) return;  // scfentry names the missing file
  check_card_ahead(inp, [&] {
    if (k.closed_shell()) {
      ScfCard c;
      read_scf_card(inp, c);
      check_scf_functional(c);
    } else {
      UhfCard c;
      read_scf_card(inp, c);
      check_scf_functional(c);
    }
  });
}

}  // namespace xal
