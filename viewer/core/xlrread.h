// The viewer-file reader's state, shared by its two halves: the molecule and
// history sections with the completion (readxlr.cpp), and the result
// sections with the basis and orbital completion (xlrresults.cpp).
#pragma once
#include <iosfwd>
#include <string>

#include "viewer/core/model.h"
#include "viewer/core/readers.h"
#include "viewer/core/textin.h"

namespace orvane {

// Line sizes of the sections (characters per read + 1).
inline constexpr int kMainLine = 180;
inline constexpr int kBasisLine = 280;
inline constexpr int kLongLine = 1000;

class XlrReader {
 public:
  XlrReader(std::istream& in, Model& m, std::ostream& out, std::ostream& err)
      : src_(in), m_(m), p_(*m.props), out_(out), err_(err) {}

  // Reads every section to the end of the file; false on a failure that ends
  // the read.
  bool read_sections(ReadFlags& flags);
  bool complete(const std::string& file_name, ReadFlags& flags);

 private:
  // Molecule and histories.
  bool coord(const std::string& head, ReadFlags& flags);
  bool connectivity();
  bool optimization_steps(const std::string& head);
  void geometry_optimization();
  void geometries(Rows3<double>& geoms, int steps, const char* mark, const char* surplus,
                  int& count_read);
  void geomoptrmsg();
  bool history(const std::string& head, bool scan);
  void scanned_atoms(const std::string& head);
  void check_bonds(const std::string& file_name);
  void check_histories(const std::string& file_name);
  // Results.
  void spectrum(bool scaled);
  void normal_modes(bool scaled);
  bool atoms();
  bool basis();
  void orbitals(int slot);
  void occupations(int& homo);
  void nmr();
  void nics(const std::string& head);
  bool complete_basis();

  // The next data line of a section (not a "$" line, which is given back).
  bool data_line(std::string& line, int size);
  std::uint8_t answer_no(const std::string& line, std::size_t n);

  LineSource src_;
  Model& m_;
  PropBlock& p_;
  std::ostream& out_;
  std::ostream& err_;
  bool has_connectivity_ = false;
  bool ended_ = false;
  // Basis groups until completion: group of each atom, shell numbers of each
  // group, the shells in reading order.
  Buffer<std::int32_t> atom_group_;   // n_atoms entries, -1: no group
  Rows2<std::int32_t> group_shells_;  // groups 0..n_atoms, 49 shells and a -1 each
  Buffer<Shell> basis_shells_;        // kMaxShells
  int n_basis_shells_ = 0;
};

}  // namespace orvane
