#include "framework/getatsym.h"

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/textutil.h"

namespace xal {

void getatsymex(int i, int natoms, std::string& name) {
  if (i < 1 || i > natoms) fatalerr(1, "getatsymex", "invalid atom number", i, natoms);
  const double* rec = bl(getivalf(key::inuc) + 5 * (i - 1));
  name = lower(pad(atom_label(rec), 8));
}

}  // namespace xal
