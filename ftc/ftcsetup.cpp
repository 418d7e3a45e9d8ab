// ftc_splitbas, ftc_sharpsetup, ftc_gradsetup and ftc_mpolecut: the order
// of the set-up operations, the arrays they are given, the files.
#include "ftc/ftcsetup.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "ftc/ftcdrv.h"
#include "ftc/recfile.h"
#include "ftc/sharpgrid.h"

namespace xal {

namespace {

constexpr int kSharpUnit = 51;

// A pool word as the store's integer.
int store_word(PoolWord w, const char* routine) {
  if (w > std::numeric_limits<int>::max())
    fatalerr(2, routine, " internal error: pool word beyond the store's integers", w, 0);
  return int(w);
}

}  // namespace

void ftc_split(const FtcBasis& b, FtcGrid& g) {
  g.ncs = b.ncs;
  g.ISHARPNESS.take(b.ncs);
  {
    PoolArray<double> limits;
    limits.take(80);
    ftc_sharptab(limits.view());
    determine_sharpdim(b, limits.view(), g);
    relmem(1);
  }
  g.PLBASDAT.take(6, g.ncfpl);
  g.ICSPLSIZE.take(g.ncspl);
  g.ICSPLTYPE.take(g.ncspl);
  g.ICSSHARPS.take(g.ncspl);
  g.ICSNOSHARP.take(b.ncs - g.ncspl);
  g.ICSPLFUNC.take(b.ncs);
  ftc_sharpbasis(b, g);
  g.ISHARPFLAG.take(b.ncs);
  ftc_clsmap(g);
  setival(key::ftc0, store_word(g.ISHARPFLAG.index(), "ftc_split"));
}

void ftc_lay_box(const FtcBasis& b, FtcGrid& g) {
  g.SHELLEXT.take(b.ncs);
  g.SHELLEXT2.take(b.ncs);
  g.IGRIDRANGES.take(6, b.ncs);
  g.IGRIDRANGES2.take(6, b.ncs);
  {
    PoolArray<double> ext;
    ext.take(32);
    ftc_extent_tab(ext.view());
    ftc_gridbox(b, ext.view(), g);
    relmem(1);
  }
  ftc_maxdist(b, g);
  g.Lxo = g.Lxmax - g.Lxmin;
  g.Lyo = g.Lymax - g.Lymin;
  g.Lzo = g.Lzmax - g.Lzmin;
}

namespace {

// Overlap lists, core and switching boxes, blocks, and one scale per
// record of the sharp-grid file.
void sharp_overlaps(const FtcBasis& b, FtcGrid& g) {
  g.NSHARPOVS.take(g.ncspl);
  ftc_ovlcount(b, g);
  g.ISHARPOVS.take(g.maxsharpovs, g.ncspl);
  g.ISHARPGRIDRANGE1.take(6, g.ncspl);
  g.ISHARPGRIDRANGE2.take(6, g.ncspl);
  g.ISHARPBLOCK.take(g.ncspl);
  ftc_sharpovl(b, kSharpBlockLimit, g);
  g.PLSCALES.take(ftc_sharpgrd_size(g, b).records);
}

// The sharp-grid file from its start: header and records.
void write_sharp_file(const FtcBasis& b, FtcGrid& g, int unit) {
  FtcRecordFile file(unit, ftc_sharpgrd_path(), FtcRecordFile::Mode::write);
  ftc_sharpgrd_header(file, ftc_sharpgrd_size(g, b));
  ftc_sharpgrids(g, b, file);
}

}  // namespace

FtcBasis ftc_depot_basis() {
  const int ncs = getivalf(key::ncs), nsh = getivalf(key::nsh);
  return {ncs, pool_doubles(getivalf(key::ibas), 13 * PoolWord(nsh)),
          pool_ints(getivalf(key::ictr), 12 * PoolWord(ncs))};
}

std::span<unsigned char> ftc_pool_bytes(PoolWord index, PoolWord n) {
  // Bytes may view any storage; the request holds nothing else.
  return {reinterpret_cast<unsigned char*>(pool_doubles(index, (n + 7) / 8).data()), std::size_t(n)};
}

void ftc_mpolecut(int na, double cut, std::span<const double> xnuc, std::span<unsigned char> bytes) {
  for (int i = 1; i <= na; ++i)
    for (int j = 1; j <= na; ++j) {
      const double* a = &xnuc[std::size_t(5 * (i - 1))];
      const double* c = &xnuc[std::size_t(5 * (j - 1))];
      const double d = std::sqrt((c[1] - a[1]) * (c[1] - a[1]) + (c[2] - a[2]) * (c[2] - a[2]) +
                                 (c[3] - a[3]) * (c[3] - a[3]));
      bytes[std::size_t(i - 1) * na + (j - 1)] = d <= cut ? 1 : 0;
    }
}

std::string ftc_pot_path(const char* which) { return getchtrim(key::scrf) + "." + which; }

void ftc_splitbas(FtcSplitbasArgs& a) {
  a.unit = kSharpUnit;
  const int na = getivalf(key::na);
  const FtcBasis b = ftc_depot_basis();
  if (a.nomultipole == 0) {
    PoolWord idx = 0;
    getmem1(PoolWord(na) * na, idx);
    setival(key::imultipolecut, store_word(idx, "ftc_splitbas"));
    ftc_mpolecut(na, a.cut, pool_doubles(getivalf(key::inuc), 5 * PoolWord(na)),
                 ftc_pool_bytes(idx, PoolWord(na) * na));
    a.imultipolecut = idx;
  } else {
    a.imultipolecut = 1;
  }
  FtcGrid& g = *a.grid;
  g.expaccl = a.expaccl;
  ftc_split(b, g);
  // Potentials of an earlier step must not reach a later gradient.
  std::error_code ec;
  for (const char* w : {"potS", "potM"}) std::filesystem::remove(ftc_pot_path(w), ec);
}

namespace {

// The values of a, the box, the sizes and the overlaps into g.
void sharp_layout(const FtcBasis& b, const FtcSharpSetupArgs& a, FtcGrid& g) {
  g.griddens = a.griddens;
  g.irangeacc = a.irangeacc;
  g.irangeacc2 = a.irangeacc2;
  g.icorecut = a.icorecut;
  g.iswitchwide = a.griddens >= a.switch_threshold ? 1 : 0;
  ftc_lay_box(b, g);
  ftc_gridsize(g);
  sharp_overlaps(b, g);
}

}  // namespace

PoolWord ftc_sharpsetup_words(const FtcSharpSetupArgs& a) {
  const FtcBasis b = ftc_depot_basis();
  PoolMark mark;
  const PoolWord start = pool_last_word();
  FtcGrid g = *a.grid;  // the split; the layout's arrays go with the mark
  sharp_layout(b, a, g);
  return pool_last_word() - start + std::max(ftc_sharpgrids_words(g, b), ftc_coulomb_words(g));
}

void ftc_sharpsetup(FtcSharpSetupArgs& a) {
  // Declared before the set-up's own requests: a pool too small for it or for
  // a Coulomb step on it names a memory card that holds both.
  pool_step_needs(pool_last_word() + ftc_sharpsetup_words(a));
  const FtcBasis b = ftc_depot_basis();
  FtcGrid& g = *a.grid;
  sharp_layout(b, a, g);
  write_sharp_file(b, g, a.unit);
  // Created empty and kept; nothing writes to it.
  FtcRecordFile(a.unit + 1, getchtrim(key::scrf) + ".comprcoef", FtcRecordFile::Mode::write);
}

void ftc_gradsetup(FtcGradSetupArgs& a) {
  a.unit = kSharpUnit;
  const FtcBasis b = ftc_depot_basis();
  FtcGrid& g = a.grid;
  g.expaccl = getivalf(key::expl);
  g.irangeacc = g.irangeacc2 = getivalf(key::irange);
  g.griddens = getrvalf(key::griddf);
  ftc_split(b, g);
  ftc_lay_box(b, g);
  g.icorecut = 1;
  g.iswitchwide = 1;
  sharp_overlaps(b, g);
  write_sharp_file(b, g, a.unit);
}

}  // namespace xal
