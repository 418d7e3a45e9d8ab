// Test support of the force-field tests (also compiled into the
// benchmark): molecules from element symbols and coordinates, and the
// arrays of a UFF or Sybyl set-up owned in one place, with the capacities
// of the force-field step (6 bends, 18 torsions, 12 inversions per atom).
#pragma once
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "properties/ffld/ffld.h"

namespace fftest {

// Builds test molecules and runs them through typing, parameter set-up and energy with either
// force field. A molecule is parsed from text, and a set-up object sized for its atoms owns the
// arrays that the library calls fill and read. Call type, then param, then energy on the same
// object, because each step uses what the earlier ones left in the shared arrays and counts.
struct Molecule {
  std::vector<int> iz;
  std::vector<double> xyz;  // angstrom
  int n() const { return int(iz.size()); }
};

// "C 0 0 0\nH 1.09 0 0\n...": one atom a line, symbol and x y z.
inline Molecule molecule(const std::string& text) {
  Molecule m;
  std::istringstream in(text);
  std::string sym;
  double x, y, z;
  // Reading goes by whitespace, so a leading newline is harmless. The loop ends without an error
  // at the first incomplete or malformed record, keeping the atoms before it.
  while (in >> sym >> x >> y >> z) {
    int iz = 0;
    xal::symtoz(sym, iz);
    m.iz.push_back(iz);
    m.xyz.insert(m.xyz.end(), {x, y, z});
  }
  return m;
}

// For the methane text with hydrogens at 0.62931 on each axis, atoms 1 and 2 give 0.62931 times
// the root of 3, about 1.090.
inline double distance(const Molecule& m, int a, int b) {  // atoms 1-based
  double s = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double d = m.xyz[std::size_t(3 * (a - 1) + k)] - m.xyz[std::size_t(3 * (b - 1) + k)];
    s += d * d;
  }
  return std::sqrt(s);
}

// The arrays shared by both force fields.
struct Common {
  int n = 0;
  std::vector<int> iconn, itype, nbond, freev;
  std::vector<double> dist, rpar, kpar;
  // Filled by param and handed to energy, which learns from it how many list entries are in use.
  xal::FFCounts cnt;
  // Handed to the typing call and not checked here, so a test has to look at it itself.
  int ierr = 0;
  explicit Common(int natoms)
      : n(natoms),
        iconn(std::size_t(natoms * natoms), 0),
        itype(std::size_t(natoms), 0),
        nbond(std::size_t(natoms), 0),
        freev(std::size_t(natoms), 0),
        dist(std::size_t(natoms * natoms), 0.0),
        rpar(std::size_t(natoms * natoms), 0.0),
        kpar(std::size_t(natoms * natoms), 0.0) {}
  // With n = 5, code(2, 1) reads element 1 and code(1, 2) element 5.
  int code(int i, int j) const { return iconn[std::size_t((i - 1) + (j - 1) * n)]; }  // 1-based
  // Writes both orders, so the matrix stays symmetric when a test edits a bond by hand.
  void set_code(int i, int j, int c) {
    iconn[std::size_t((i - 1) + (j - 1) * n)] = iconn[std::size_t((j - 1) + (i - 1) * n)] = c;
  }
  // Reads just the order asked for. sybstrpar writes one order of each pair, so the swapped
  // arguments may return the zero left from its fill.
  double r(int i, int j) const { return rpar[std::size_t((i - 1) + (j - 1) * n)]; }
  double k(int i, int j) const { return kpar[std::size_t((i - 1) + (j - 1) * n)]; }
};

// A negative capacity selects the default: 5 atoms get 30 bends, 90 torsions and 60 inversions.
// Zero is kept as a real capacity, so a test can make the lists too short on purpose.
struct UffSetup : Common {
  int maxbend, maxtors, maxoop;
  std::vector<int> IB, JB, KB, NB, IT, JT, KT, LT, NT, II, JI, KI, LI;
  std::vector<double> C0, C1, C2, B3, CosD, B4, S0, S1, S2, B5;
  explicit UffSetup(int natoms, int mb = -1, int mt = -1, int mo = -1)
      : Common(natoms),
        maxbend(mb < 0 ? 6 * natoms : mb),
        maxtors(mt < 0 ? 18 * natoms : mt),
        maxoop(mo < 0 ? 12 * natoms : mo) {
    for (auto* v : {&IB, &JB, &KB, &NB}) v->assign(std::size_t(maxbend), 0);
    for (auto* v : {&C0, &C1, &C2, &B3}) v->assign(std::size_t(maxbend), 0.0);
    for (auto* v : {&IT, &JT, &KT, &LT, &NT}) v->assign(std::size_t(maxtors), 0);
    for (auto* v : {&CosD, &B4}) v->assign(std::size_t(maxtors), 0.0);
    for (auto* v : {&II, &JI, &KI, &LI}) v->assign(std::size_t(maxoop), 0);
    for (auto* v : {&S0, &S1, &S2, &B5}) v->assign(std::size_t(maxoop), 0.0);
  }
  // The initialisers follow the member order of the library structs. Swapping two vectors of the
  // same element type would still compile and mix up the parameters.
  xal::UffBends bends() { return {IB, JB, KB, C0, C1, C2, B3, NB}; }
  xal::UffTors tors() { return {IT, JT, KT, LT, CosD, B4, NT}; }
  xal::UffInvs invs() { return {II, JI, KI, LI, S0, S1, S2, B5}; }
  void type(const Molecule& m, int iprint = 0, bool delfld = true) {
    xal::ufftype(n, iprint, m.iz, m.xyz, dist, nbond, freev, itype, iconn, ierr, delfld);
  }
  // Takes no molecule, unlike the Sybyl version: uffparam is given types and bond codes but no
  // coordinates.
  void param(int iprint = 0) {
    xal::uffparam(n, maxbend, maxtors, maxoop, iprint, itype, iconn, rpar, kpar, bends(), tors(),
                  invs(), cnt);
  }
  // The coordinates are separate from those used for typing, so a displaced geometry can be
  // evaluated with unchanged parameters, as a numerical gradient needs.
  double energy(const std::vector<double>& xyz, std::vector<double>* grad = nullptr,
                double cutoff = 10.0, int iprint = 0) {
    double e = 0.0;
    if (grad) {
      // Sizes and zeroes the gradient, so the caller may pass an empty or used vector.
      grad->assign(xyz.size(), 0.0);
      xal::eguff(n, cutoff, iprint, xyz, itype, iconn, dist, rpar, kpar, bends(), tors(), invs(),
                 cnt, e, *grad);
    } else {
      xal::euff(n, cutoff, iprint, xyz, itype, iconn, dist, rpar, kpar, bends(), tors(), invs(),
                cnt, e);
    }
    return e;
  }
};

// There is no separate out-of-plane capacity, because sybtors places those terms in the torsion
// arrays. A small mt therefore limits both kinds.
struct SybSetup : Common {
  int maxbend, maxtors;
  std::vector<int> IB, JB, KB, IT, JT, KT, LT, nper;
  std::vector<double> theta0, kbend, vtors;
  explicit SybSetup(int natoms, int mb = -1, int mt = -1)
      : Common(natoms), maxbend(mb < 0 ? 6 * natoms : mb), maxtors(mt < 0 ? 18 * natoms : mt) {
    for (auto* v : {&IB, &JB, &KB}) v->assign(std::size_t(maxbend), 0);
    for (auto* v : {&theta0, &kbend}) v->assign(std::size_t(maxbend), 0.0);
    for (auto* v : {&IT, &JT, &KT, &LT, &nper}) v->assign(std::size_t(maxtors), 0);
    vtors.assign(std::size_t(maxtors), 0.0);
  }
  // sybparam writes its results through this struct into the vectors here, and energy passes the
  // same vectors on.
  xal::SybBends bends() { return {IB, JB, KB, theta0, kbend}; }
  xal::SybTors tors() { return {IT, JT, KT, LT, nper, vtors}; }
  void type(const Molecule& m, int iprint = 0, bool delfld = true) {
    xal::sybtype(n, iprint, m.iz, m.xyz, dist, nbond, freev, itype, iconn, ierr, delfld);
  }
  // Coordinates are needed because sybparam recomputes dist and takes missing rest values from the
  // geometry. The options argument is left at its default.
  void param(const Molecule& m, int iprint = 0) {
    xal::sybparam(n, maxbend, maxtors, iprint, m.xyz, itype, iconn, dist, rpar, kpar, bends(),
                  tors(), cnt);
  }
  // Only a non-null grad selects the gradient routine. The lists and counts must come from an
  // earlier param call.
  double energy(const std::vector<double>& xyz, std::vector<double>* grad = nullptr,
                double cutoff = 10.0, int iprint = 0) {
    double e = 0.0;
    if (grad) {
      grad->assign(xyz.size(), 0.0);
      xal::egsyb(n, cutoff, iprint, xyz, itype, iconn, dist, rpar, kpar, bends(), tors(), cnt, e,
                 *grad);
    } else {
      xal::esyb(n, cutoff, iprint, xyz, itype, iconn, dist, rpar, kpar, bends(), tors(), cnt, e);
    }
    return e;
  }
};

}  // namespace fftest
