// Helpers of the transformation tests: molecules, their delocalised
// coordinates from MakeINTC, the symmetry data of the geometry set-up, the
// tests' own primitive values and a model potential with its derivatives
// by five-point differences.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "optimizer/intcoords/optimizer.h"

namespace dlctest {

constexpr double kAng = 1.8897259912491984;  // bohr per angstrom
constexpr double kPi = 3.141592653589793;
inline double deg(double d) { return d * kPi / 180.0; }

struct Molecule {
  std::vector<std::string> sym;
  std::vector<double> x;  // bohr
  int n() const { return int(sym.size()); }
};

// Exactly symmetric geometries (bohr).
Molecule water(double r = 0.96, double angle = 104.5);          // C2v
Molecule ammonia();                                               // C3v
Molecule methane();                                               // Td
Molecule ethylene();                                              // D2h
Molecule ethane();                                                // D3d, staggered
Molecule cyclopropane();                                          // D3h
// Every coordinate moved by a fixed pseudo-random amount up to `size`.
Molecule jiggled(Molecule m, double size, unsigned seed = 7);

// The delocalised coordinates MakeINTC generates (mode 2) for a molecule.
struct Dlc {
  int n = 0, nd = 0, ierr = 99;
  std::vector<std::string> sym;
  std::vector<double> x;
  xal::primint prim;
  std::vector<double> U, pval;
  xal::zmatmap zm;
  std::vector<int> ic;
  xal::conrec con;
  Dlc(const Molecule& m, const char* pg = "c1  ", int ntrans = 1, int cap = 400);
  double u(int p, int k) const { return U[std::size_t(p - 1 + prim.np * (k - 1))]; }
};

// The molecule through the geometry set-up (WrGEOM, geomprep) in the
// current directory: m.x becomes the oriented coordinates of .coord, the
// symmetry data those RdSYM reads from .sym. A work pool must exist.
struct SymData {
  std::string group;
  int ntrans = 1;
  std::vector<double> ops;  // (3, 3, ntrans)
  std::vector<int> neq;     // (n, ntrans)
};
SymData set_up_symmetry(Molecule& m);

// The value of a primitive of type 1 (stretch), 2 (bend, apex third) or 4
// (torsion) with the tests' own formulas; a torsion on the branch nearest
// `near`.
double ref_value(int type, const std::array<int, 4>& a, const double* x, double near = 0.0);

// E = sum of k/2 (p - p0)^2 over primitives, p from ref_value (torsions on
// the branch of p0).
struct Term {
  int type;
  std::array<int, 4> a;
  double k, p0;
};
double model_energy(const std::vector<Term>& terms, const double* x);
// Five-point differences: gradient with step h, Hessian from differences
// of that gradient with step h.
std::vector<double> fd_gradient(const std::function<double(const double*)>& E, std::vector<double> x,
                                double h = 1e-3);
std::vector<double> fd_hessian(const std::function<double(const double*)>& E, std::vector<double> x,
                               double h = 1e-3);

// Largest |a - b| over two arrays.
double max_diff(const double* a, const double* b, std::size_t n);

}  // namespace dlctest
