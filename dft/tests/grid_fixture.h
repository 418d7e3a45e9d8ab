// A molecule with its grid set-up arrays, and one atomic grid at a time.
#pragma once
#include <vector>

#include "dft/atgrid.h"
#include "dft/becke.h"
#include "dft/lebedev.h"

namespace gridfix {

struct Molecule {
  std::vector<double> xc;  // (3, n), bohr
  std::vector<int> ian;
  int n = 0;
  std::vector<double> rmin, rdist, aij, xleb, wleb, dist, prod;
  std::vector<int> list;
  std::vector<double> xg, wg;  // the last atomic grid
  int npts = 0;

  Molecule(std::vector<double> coords, std::vector<int> z)
      : xc(std::move(coords)), ian(std::move(z)), n(static_cast<int>(ian.size())) {
    rmin.resize(n);
    rdist.resize(n * n);
    aij.resize(n * n);
    xleb.resize(3 * xal::kLebTotal);
    wleb.resize(xal::kLebTotal);
    dist.resize(n);
    prod.resize(n);
    list.resize(n);
    xal::GridSetup(n, xc.data(), ian.data(), rmin.data(), rdist.data(), aij.data(), xleb.data(),
                   wleb.data());
  }
  double weight(int atom, const double* p) {
    return xal::BeckeWt(atom, p[0], p[1], p[2], n, xc.data(), rdist.data(), aij.data(), dist.data(),
                        prod.data(), list.data());
  }
  int lang_out = 0;  // the angular level after the last grid

  // Builds the grid of atom (from 1); returns the point count.
  int grid(int atom, int nrad, int lang, double f, int scheme = 0) {
    const int room = (nrad > 0 && nrad < xal::kMaxRad ? nrad : xal::kMaxRad) * 434;
    xg.assign(3 * room, 0.0);
    wg.assign(room, 0.0);
    xal::MkAtGrid(n, xc.data(), ian.data(), atom, nrad, lang, f, scheme, rdist.data(), aij.data(),
                  xleb.data(), wleb.data(), dist.data(), prod.data(), list.data(), npts, xg.data(),
                  wg.data());
    lang_out = lang;
    return npts;
  }
};

}  // namespace gridfix
