/*
 * Looks up the label of a nuclear centre in the pool block and returns it either whole or cut down
 * to an element symbol, in lower case. Both routines find the block through its depot index, so
 * the nuclear data must be stored first.
 */
#include "framework/getatsym.h"

#include <string_view>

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

void getatsym1(int i, int natoms, std::string& sym) {
  if (i < 1 || i > natoms) fatalerr(1, "getatsym1", "invalid atom number", i, natoms);
  const double* rec = bl(getivalf(key::inuc) + 5 * (i - 1));
  // Padding to 8 makes name[1] readable for a one-letter label, where it is a blank.
  const std::string name = pad(atom_label(rec), 8);
  sym.assign(8, ' ');
  sym[0] = name[0];
  const char c2 = name[1];
  if (!(c2 >= '0' && c2 <= '9') && kLabelMarks.find(c2) == std::string_view::npos) sym[1] = c2;
  for (int k = 0; k < 2; ++k)
    if (sym[k] >= 'A' && sym[k] <= 'Z') sym[k] = char(sym[k] - 'A' + 'a');
}

}  // namespace xal
