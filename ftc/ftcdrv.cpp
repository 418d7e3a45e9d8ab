// ftc_coulomb, the FTC Coulomb matrix of one pass, and the grid-potential
// files.
#include "ftc/ftcdrv.h"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "ftc/coulomb.h"
#include "ftc/diffpair.h"
#include "ftc/farfield.h"
#include "ftc/ftcsetup.h"
#include "ftc/gridline.h"
#include "ftc/recfile.h"
#include "ftc/sharpgrid.h"
#include "ftc/sharppair.h"

namespace xal {

namespace {

constexpr int kSharpUnit = 51;
constexpr int kPotUnit = 1;

std::span<double> take_cleared(PoolWord n) {
  PoolWord i = 0;
  getmem(n, i);
  const std::span<double> v = pool_doubles(i, n);
  std::fill(v.begin(), v.end(), 0.0);
  return v;
}

// The plane work and the factor tables of the non-sharp shells, taken under
// the caller's mark.
struct PlaneWork {
  std::span<double> wpl1, wpl2, fytab, fztab;
  std::vector<PoolWord> ioffy, ioffz;
  FtcPlaneTables t;
  // The words it takes.
  static PoolWord words(const FtcBasis& b, const FtcGrid& g) {
    const ListBox box = ftc_listbox(g.ICSNOSHARP.view(), b, g.IGRIDRANGES);
    return 2 * PoolWord(g.npwy) * g.npwz + box.nfytab + box.nfztab;
  }
  PlaneWork(const FtcBasis& b, const FtcGrid& g) {
    const PoolWord npl = PoolWord(g.npwy) * g.npwz;
    wpl1 = take_cleared(npl);
    wpl2 = take_cleared(npl);
    const std::span<const int> list = g.ICSNOSHARP.view();
    const ListBox box = ftc_listbox(list, b, g.IGRIDRANGES);
    fytab = take_cleared(box.nfytab);
    fztab = take_cleared(box.nfztab);
    ioffy.assign(std::size_t(box.nprimx), 0);
    ioffz.assign(std::size_t(box.nprimx), 0);
    ftc_yzfactors(list, b, g.IGRIDRANGES, g, fytab, fztab, ioffy, ioffz);
    t = {b, &g, fytab, fztab, ioffy, ioffz};
  }
};

// The Coulomb potential (over cfftw) of a grid density, in place.
void potential(const FtcGrid& g, std::span<double> grid) {
  PoolMark mark;
  CoulombWork w = coulomb_work(g);
  coulomb_on_grid(g, grid, w);
}

// The y and z points of the records of sharp shell i.
std::pair<int, int> record_points(const PairRange& pr) {
  return {std::max(pr.yhi - pr.ylo + 1, 0), std::max(pr.zhi - pr.zlo + 1, 0)};
}

// Every record of the sharp-grid file: the sharp-partner Fock elements
// against the smooth potential gridS, the mixed density into gridM.
void sharp_records(const FtcBasis& b, const FtcGrid& g, std::span<const double> dens,
                   std::span<const double> gridS, std::span<double> gridM, std::span<double> fock) {
  PoolMark mark;
  const PlaneWork pw(b, g);
  FtcRecordFile file(kSharpUnit, ftc_sharpgrd_path(), FtcRecordFile::Mode::read);
  ftc_sharpgrd_check(file, ftc_sharpgrd_size(g, b), "ftc_coulomb");
  const double h = 1.0 / g.griddens;
  const PoolWord npl = PoolWord(g.npwy) * g.npwz;
  std::vector<double> wy(std::size_t(g.npwy)), wz(std::size_t(g.npwz));
  PoolWord r = 0;
  for (int i = 1; i <= g.ncspl; ++i) {
    const PairRange pr = ftc_pairrange(i, g, b, g.IGRIDRANGES2, g.ISHARPGRIDRANGE2);
    const auto [nyr, nzr] = record_points(pr);
    PoolWord iq = 0;
    getmem4(PoolWord(nyr) * nzr, iq);
    const std::span<int> sgrec = pool_ints(iq, PoolWord(nyr) * nzr);
    FtcSharpRecord rec;
    rec.sgrec = sgrec;
    rec.nyr = nyr;
    rec.nzr = nzr;
    rec.iy1r = pr.ylo;
    rec.iy2r = pr.yhi;
    rec.iz1r = pr.zlo;
    rec.yrec = (pr.ylo - 1) * h + g.Lymin;
    rec.isharp = i;
    for (int mu = pr.first; mu <= pr.last; ++mu)
      for (int ix = pr.xlo; ix <= pr.xhi; ++ix) {
        rec.rscale = g.PLSCALES(++r);
        ftc_rdsharp(file, nyr, nzr, sgrec);
        rec.ix = ix;
        rec.xpl = (ix - 1) * h + g.Lxmin;
        rec.ifun = mu;
        const std::ptrdiff_t at = std::ptrdiff_t(ix - 1) * npl + std::ptrdiff_t(pr.ylo - 1) * g.npwz;
        ftc_sharpgf(pw.t, rec, dens, gridM.data() + at, gridS.data() + at, fock, wy, wz);
      }
    relmem(1);
  }
}

}  // namespace

void ftc_coulomb(FtcCoulombArgs& a) {
  const FtcGrid& g = *a.grid;
  const FtcBasis b = ftc_depot_basis();
  const int ncf = getivalf(key::ncf);
  const double h = 1.0 / g.griddens;
  const double dV = (g.Lxo / g.npwx) * (g.Lyo / g.npwy) * (g.Lzo / g.npwz);
  const double cfftw = 1.0 / (double(g.npwxe) * g.npwye * g.npwze);
  const double s = dV * cfftw;
  setrval(key::cfftw, cfftw);
  const std::span<double> fock = a.fock;
  const PoolWord ntri = PoolWord(ncf) * (ncf + 1) / 2;
  for (PoolWord k = 0; k < ntri; ++k) fock[std::size_t(k)] *= a.fockfac / s;
  const PoolWord npw = g.npw(), npl = PoolWord(g.npwy) * g.npwz;
  const auto plane = [&](std::span<double> grid, int ix) { return grid.subspan(std::size_t((ix - 1) * npl), std::size_t(npl)); };
  {
    PoolMark gridmark;
    // The smooth density and its potential.
    const std::span<double> gridS = take_cleared(npw);
    {
      PoolMark mark;
      PlaneWork pw(b, g);
      for (int ix = 1; ix <= g.npwx; ++ix)
        ftc_diffdens(pw.t, pw.wpl1, pw.wpl2, a.dens, (ix - 1) * h + g.Lxmin, plane(gridS, ix), ix, 1, g.npwy);
    }
    potential(g, gridS);
    if (a.lsavepot & 1) ftc_writepot("potS", g, gridS);
    // The sharp records: their pairs against the smooth potential, the
    // mixed density; then the total potential.
    const std::span<double> gridM = take_cleared(npw);
    sharp_records(b, g, a.dens, gridS, gridM, fock);
    potential(g, gridM);
    // gridM += gridS (a plain loop: the BLAS call would wake idle threads).
    for (PoolWord k = 0; k < npw; ++k) gridM[std::size_t(k)] += gridS[std::size_t(k)];
    if (a.lsavepot & 1) ftc_writepot("potM", g, gridM);
    {
      PoolMark mark;
      PlaneWork pw(b, g);
      for (int ix = 1; ix <= g.npwx; ++ix)
        ftc_diffpot(pw.t, pw.wpl1, pw.wpl2, (ix - 1) * h + g.Lxmin, plane(gridM, ix), ix, 1, g.npwy, fock);
    }
  }
  if (a.nomultipole == 0) {
    const int na = getivalf(key::na);
    std::vector<double> Dsq(std::size_t(ncf) * ncf);
    ftc_tri2sq(Dsq, a.dens, ncf);
    ftc_farfield(b, g, na, ncf, Dsq, pool_doubles(getivalf(key::inuc), 5 * PoolWord(na)),
                 ftc_pool_bytes(a.imultipolecut, PoolWord(na) * na), s, fock);
  }
  ftc_fockscale(ncf, s, fock);
}

PoolWord ftc_coulomb_words(const FtcGrid& g) {
  const FtcBasis b = ftc_depot_basis();
  const PoolWord npw = g.npw(), plane = PlaneWork::words(b, g), potential = coulomb_words(g);
  // The sharp records: the plane work and the largest record buffer (two
  // integers a word).
  PoolWord buffer = 0;
  for (int i = 1; i <= g.ncspl; ++i) {
    const auto [nyr, nzr] = record_points(ftc_pairrange(i, g, b, g.IGRIDRANGES2, g.ISHARPGRIDRANGE2));
    buffer = std::max(buffer, (PoolWord(nyr) * nzr + 1) / 2);
  }
  // gridS with the plane work or a potential beside it; then gridM too,
  // with the sharp records, a potential or the plane work.
  return npw + std::max({plane, potential, npw + std::max(plane + buffer, potential)});
}

void ftc_writepot(const char* which, const FtcGrid& g, std::span<const double> grid) {
  const std::string path = ftc_pot_path(which), part = path + ".new";
  {
    FtcRecordFile f(kPotUnit, part, FtcRecordFile::Mode::write);
    const int dims[3] = {g.npwx, g.npwy, g.npwz};
    f.write(std::span<const int>(dims));
    f.write(grid.first(std::size_t(g.npw())));
  }
  std::error_code ec;
  std::filesystem::rename(part, path, ec);
  if (ec) fatalerr(1, "ftc_writepot", " cannot rename " + part + " over " + path);
}

void ftc_readpot(const char* which, const FtcGrid& g, std::span<double> grid) {
  const std::string path = ftc_pot_path(which);
  FtcRecordFile f(kPotUnit, path, FtcRecordFile::Mode::read);
  int dims[3] = {};
  f.read(std::span<int>(dims), "ftc_readpot");
  if (dims[0] != g.npwx || dims[1] != g.npwy || dims[2] != g.npwz)
    fatalerr(1, "ftc_readpot", " the grid potential " + path + " belongs to another grid, x points wanted and found",
             g.npwx, dims[0]);
  f.read(grid.first(std::size_t(g.npw())), "ftc_readpot");
}

}  // namespace xal
