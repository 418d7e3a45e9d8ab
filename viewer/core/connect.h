// Typed connectivity: bonds with orders from atomic numbers and coordinates
// (the Sybyl path `bond`, the UFF path `bondf`, the radius-ratio detector
// `vardisbondf`, the aromatic correction) and the force-field typing of
// atoms from their bonds.
//
// The connectivity matrix C is held as sorted neighbour rows; a value of 0 is
// no bond. Values: 1 single, 2 double, 3 triple, 4 amide (or the only bond of
// a terminal carbon), 5 aromatic, -1 bonded with the order undecided, and for
// `vardisbondf` 6 between double and triple, 7 hydrogen bond (4 and 5 there
// mean order 1.5 and a partial bond). Atoms are 0-based; atomic numbers are
// element index + 1.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <span>
#include <vector>

#include "viewer/core/model.h"

namespace orvane {

class ConnMatrix {
 public:
  explicit ConnMatrix(int n) : rows_(std::size_t(n > 0 ? n : 0)) {}
  int size() const { return int(rows_.size()); }
  int get(int i, int j) const;
  void set(int i, int j, int v);  // both C(i,j) and C(j,i); 0 removes
  struct Entry {
    int atom, value;
  };
  // Atom i's bonds, by rising neighbour.
  const std::vector<Entry>& row(int i) const { return rows_[std::size_t(i)]; }

 private:
  std::vector<std::vector<Entry>> rows_;
};

// Valence contribution of a matrix value.
double conn_valence(int value);

// For one atom: the highest positive value among its bonds, the number of
// bonds with a positive value and the sum of their contributions, rounded
// (halves away from zero).
void getlic(const ConnMatrix& c, int atom, int& high, int& n_bonds, int& valence_sum);

void chkaromatic(std::span<const int> z, ConnMatrix& c);

// Bonds and orders into C (empty on entry); coordinates in Angstrom, three
// per atom. status becomes -1 for an isolated atom and (Sybyl path) for one
// with more neighbours than its valence.
void bond(std::span<const int> z, std::span<const double> xyz, ConnMatrix& c, int& status);
void bondf(std::span<const int> z, std::span<const double> xyz, ConnMatrix& c, int& status);
void vardisbondf(std::span<const int> z, std::span<const double> xyz, ConnMatrix& c);

// The typing half of connectf (uff false) and uffconnectf (uff true): every
// atom when retype is set, else the atoms whose type is -1. The UFF typing
// sets status -2 when some atom is left with a negative type.
void ffld_type_atoms(std::span<const int> z, const ConnMatrix& c, bool uff, bool retype,
                     std::span<std::int32_t> types, int& status);

// Bonds of a model by detector mode (0 Sybyl path, 1 UFF path, -1
// vardisbondf) written over the model's bond rows; the bond count, 0 when the
// bond rows cannot grow (the model unchanged), and in mode 0 the status -1
// of an isolated or over-coordinated atom (nothing written). The model's
// bond count is left to the caller.
int tavs_connectivity(Model& m, int mode, std::ostream& err);
int tavs_connectivity(BModel& m, int mode, std::ostream& err);

// Types from the elements and the given bonds (codes as in bonds.h): out
// gets one type number per atom. 1, or -2 when UFF typing left some atom
// without a type.
int tavs_ffld_atom_type(const Molecule& m, std::span<const std::int32_t> in_types, bool uff,
                        bool retype, std::span<std::int32_t> out);

}  // namespace orvane
