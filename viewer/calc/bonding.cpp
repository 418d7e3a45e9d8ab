/*
 * Replaces the bond table of the shown model with that of the file read again, after checking that
 * the atoms match and making room; both failures return before any bond is overwritten.
 */
#include "viewer/calc/bonding.h"

#include <ostream>
#include <sstream>

namespace orvane {

bool take_file_bonds(Model& shown, const Model& file, const std::string& name, std::ostream& err) {
  bool same = shown.n_atoms == file.n_atoms;
  // Differing counts stop the loop at once, so neither type array is read past its atoms.
  for (int i = 0; same && i < shown.n_atoms; ++i)
    same = shown.atom_types[std::size_t(i)] == file.atom_types[std::size_t(i)];
  if (!same) {
    err << name << " no longer holds the atoms shown: the bonds are kept.\n" << std::flush;
    return false;
  }
  if (file.n_bonds > shown.bond_capacity) {
    // Messages of the growing routine go to this discarded stream; the caller sees one line
    // instead.
    std::ostringstream quiet;
    if (!grow_model_to(shown, shown.n_atoms, file.n_bonds, quiet)) {
      err << "Cannot allocate memory for bonds!\n" << std::flush;
      return false;
    }
  }
  for (int j = 0; j < file.n_bonds; ++j)
    for (int c = 0; c < 3; ++c) shown.bonds[j][c] = file.bonds[j][c];
  shown.n_bonds = file.n_bonds;
  return true;
}

}  // namespace orvane
