// Small hand-made bases in the program's shell and primitive tables, with
// their primitive factors and smallest exponents, for the grid-function
// tests.
#pragma once
#include <vector>

#include "basis/basis.h"
#include "dft/dftmem.h"
#include "framework/shelltypes.h"

namespace aofix {

struct Shell {
  int type;
  int atom;                                // from 1
  std::vector<double> exps;
  std::vector<std::vector<double>> coefs;  // per contraction (sp: {s, p})
};

struct Basis {
  std::vector<int> inx;
  std::vector<double> bas, prinorm, expmin, xnuc;
  int ncs = 0, ncf = 0;
};

// The tables of `shells` on the atoms xnuc(3, n); normalised by the basis
// module's basnorm when `normalise` is set.
inline Basis make_basis(const std::vector<Shell>& shells, std::vector<double> xnuc,
                        bool normalise = true) {
  Basis b;
  b.xnuc = std::move(xnuc);
  int nprim = 0;
  for (const Shell& s : shells) {
    const int nf = xal::shell_functions(s.type);
    const int ngc = s.type == 3 ? 0 : int(s.coefs.size()) - 1;
    for (std::size_t k = 0; k < s.exps.size(); ++k) {
      std::vector<double> row(13, 0.0);
      row[0] = s.exps[k];
      for (std::size_t j = 0; j < s.coefs.size(); ++j) row[1 + j] = s.coefs[j][k];
      for (int a = 0; a < 3; ++a) row[std::size_t(10 + a)] = b.xnuc[std::size_t(3 * (s.atom - 1) + a)];
      b.bas.insert(b.bas.end(), row.begin(), row.end());
    }
    const int np = int(s.exps.size());
    const int w[12] = {nprim, s.atom, nf, ngc, nprim + np, 0, 0, 0, 0, b.ncf + nf * (ngc + 1), b.ncf,
                       s.type};
    b.inx.insert(b.inx.end(), w, w + 12);
    nprim += np;
    b.ncf += nf * (ngc + 1);
    ++b.ncs;
  }
  if (normalise) xal::basnorm(b.ncs, b.inx.data(), b.bas.data());
  b.prinorm.assign(std::size_t(nprim), 0.0);
  b.expmin.assign(std::size_t(b.ncs), 0.0);
  xal::PrimNorm(b.ncs, b.bas.data(), b.inx.data(), b.prinorm.data());
  xal::AtMinExp(0, b.ncs, b.bas.data(), b.inx.data(), b.expmin.data());
  return b;
}

// The shells of a program's tables (inx (12, ncs), bas (13, nprim)), as
// make_basis takes them: make_basis(shells_of(...), xnuc, false) gives the
// tables back, moved to xnuc.
inline std::vector<Shell> shells_of(int ncs, const int* inx, const double* bas) {
  std::vector<Shell> v;
  for (int s = 0; s < ncs; ++s) {
    const int* e = inx + 12 * s;
    Shell sh{e[11], e[1], {}, std::vector<std::vector<double>>(std::size_t(e[11] == 3 ? 2 : e[3] + 1))};
    for (int k = e[0]; k < e[4]; ++k) {
      sh.exps.push_back(bas[13 * k]);
      for (std::size_t j = 0; j < sh.coefs.size(); ++j) sh.coefs[j].push_back(bas[13 * k + 1 + int(j)]);
    }
    v.push_back(std::move(sh));
  }
  return v;
}

// One shell of every type code 1..7 with two or three primitives, and
// general contractions of s (three) and d6 (two), on two atoms.
inline std::vector<Shell> every_type() {
  return {
      {1, 1, {3.1, 0.9, 0.25}, {{0.3, 0.5, 0.4}}},
      {2, 2, {2.2, 0.6}, {{0.6, 0.5}}},
      {3, 1, {1.7, 0.45}, {{0.6, 0.5}, {0.3, 0.8}}},
      {4, 2, {1.9, 0.5}, {{0.7, 0.4}}},
      {5, 1, {1.3, 0.35}, {{0.5, 0.6}}},
      {6, 1, {1.1, 0.4}, {{0.5, 0.6}}},
      {7, 2, {0.9, 0.3}, {{0.6, 0.5}}},
      {1, 2, {2.5, 0.8, 0.2}, {{0.5, 0.4, 0.1}, {-0.3, 0.2, 0.9}, {0.1, -0.6, 0.7}}},
      {5, 2, {1.6, 0.4}, {{0.6, 0.5}, {-0.4, 0.9}}},
  };
}

}  // namespace aofix
