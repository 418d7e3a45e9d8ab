#include "scf/scfentry.h"

#include <string>

#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/fatal.h"
#include "framework/units.h"
#include "jobfiles/control.h"
#include "jobfiles/fileio.h"

namespace xal {

void scfentry(int inp) {
  constexpr int kUnit = 1;
  io::OpenSpec spec;
  spec.status = io::Status::Old;
  const std::string path = jfio::job_file(".control");
  if (io::open(kUnit, path, spec) != 0) fatalerr(1, "SCF Module", "Unable to open file " + path);
  int mult = 0, nalpha = 0, nbeta = 0, iv = 0;
  double rv = 0.0;
  std::string cv, guess;
  rdcntrl(kUnit, 13, "$multiplicity", 1, mult, rv, cv);
  rdcntrl(kUnit, 7, "$nalpha", 1, nalpha, rv, cv);
  rdcntrl(kUnit, 6, "$nbeta", 1, nbeta, rv, cv);
  rdcntrl(kUnit, 6, "$guess", 3, iv, rv, guess);
  io::close(kUnit);
  setrval(key::s2, 0.0);
  setival(key::nnmr, 0);
  if (nalpha == 0) fatalerr(1, "SCF Module", "There Are No Electrons!");
  if (nbeta == 0 && mult == 1)
    rhfmain(inp, guess);
  else
    scfmain(inp, guess);
}

}  // namespace xal
