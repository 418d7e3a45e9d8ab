/*
 * Builds small shell sets, pair tables and job fixtures for tests, laid out as flat arrays that
 * are partly held in the program's own memory pool. The SetUp methods allocate that pool, so they
 * come before any builder that calls getmem or getmem4. make_block_basis fills the arrays and
 * publishes their offsets in twelcom; store_task_basis then takes its result and registers the
 * sizes and offsets as named settings.
 */
#include "tests/support/blockfix.h"

#include <algorithm>
#include <cstdint>

#include "framework/depot.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "integrals/setup/settings.h"

namespace xaltest {

// Numbers pairs along a triangle counted from 1, for i >= j >= 1: (1,1) gives 1, (2,1) gives 2 and
// (3,2) gives 5. Slot 0 and any pair not yet added hold zeros. With j above i numbers collide, as
// (1,2) also gives 2.
int BlockBasis::add_pair(int i, int j) {
  const int n = i * (i - 1) / 2 + j;
  if (int(ishell.size()) <= n) {
    ishell.resize(n + 1, 0);
    jshell.resize(n + 1, 0);
  }
  ishell[n] = i;
  jshell[n] = j;
  return n;
}

BlockBasis make_block_basis(const std::vector<std::array<double, 3>>& centres,
                            const std::vector<ShellSpec>& shells) {
  // Indexed by the shell type, which must therefore lie between 0 and 13.
  static const int kFuncs[] = {0, 1, 3, 4, 5, 6, 7, 10, 15, 21, 28, 9, 11, 13};
  BlockBasis b;
  int nsh = 0;
  for (const auto& s : shells) nsh += int(s.exps.size());
  xal::getmem(13 * nsh, b.ibas);
  // At least one row is requested, so an empty centre list still gets a valid size.
  xal::getmem(5 * int(std::max<std::size_t>(centres.size(), 1)), b.inuc);
  double* nuc = xal::bl(b.inuc);
  for (std::size_t c = 0; c < centres.size(); ++c) {
    nuc[5 * c] = 1.0;
    for (int u = 0; u < 3; ++u) nuc[5 * c + 1 + u] = centres[c][u];
    nuc[5 * c + 4] = 0.0;
  }
  double* bas = xal::bl(b.ibas);
  int row = 0, fun = 0;
  for (const auto& s : shells) {
    const int np = int(s.exps.size());
    // For type 3 the coefficient sets together form one contraction; for the others each set
    // counts as its own.
    const int ngc = s.type == 3 ? 1 : int(s.coef.size());
    b.inx.insert(b.inx.end(), 12, 0);
    // Taken after the insert, which may move the vector's storage; the next shell's insert can
    // invalidate it again.
    int* w = &b.inx[b.inx.size() - 12];
    w[0] = row;
    w[1] = s.centre;
    w[2] = kFuncs[s.type];
    w[3] = ngc - 1;
    // Rows run from w[0] up to but not including w[4], and functions likewise from w[10] to w[9].
    // A first shell with three exponents, three functions and two contractions gets rows 0 to 3
    // and functions 0 to 6.
    w[4] = row + np;
    w[10] = fun;
    fun += kFuncs[s.type] * ngc;
    w[9] = fun;
    w[11] = s.type;
    for (int u = 0; u < np; ++u, ++row) {
      double* r = bas + 13 * row;
      std::fill(r, r + 13, 0.0);
      r[0] = s.exps[u];
      // Coefficients have slots 1 to 9, because the centre's coordinates take 10 to 12.
      for (std::size_t g = 0; g < s.coef.size(); ++g) r[1 + g] = s.coef[g][u];
      // Centres count from 1; a shell with centre 0 keeps zero coordinates.
      if (s.centre > 0)
        for (int k = 0; k < 3; ++k) r[10 + k] = centres[s.centre - 1][k];
    }
  }
  xal::twelcom.ibas = b.ibas;
  xal::twelcom.inuc = b.inuc;
  return b;
}

int store_task_basis(const BlockBasis& b, int na) {
  const int ncs = int(b.inx.size() / 12);
  int ictr = 0;
  xal::getmem4(12 * ncs, ictr);
  std::copy(b.inx.begin(), b.inx.end(), xal::pool_ints(ictr, 12 * ncs).begin());
  int ncf = 0;
  // w[9] is a running total, so the largest one is the number of functions in the basis.
  for (int s = 0; s < ncs; ++s) ncf = std::max(ncf, b.inx[size_t(12 * s + 9)]);
  xal::setival("na", na);
  xal::setival("ncf", ncf);
  xal::setival("ncs", ncs);
  xal::setival("nbf", ncf);
  xal::setival("nsh", ncs > 0 ? b.inx[size_t(12 * (ncs - 1) + 4)] : 0);
  xal::setival("ibas", b.ibas);
  xal::setival("inuc", b.inuc);
  xal::setival("ictr", ictr);
  return ictr;
}

// Stores the rows column by column, padded with zeros, with counts starting at index 1. Rows {4,7}
// and {5} give the table 4, 5, 7, 0 and the counts 0, 2, 1.
PairBlocks make_pair_blocks(const std::vector<std::vector<int>>& rows) {
  PairBlocks p;
  p.ldb = int(rows.size());
  std::size_t width = 1;
  for (const auto& r : rows) width = std::max(width, r.size());
  p.table.assign(p.ldb * width, 0);
  p.npairs.assign(rows.size() + 1, 0);
  for (int b = 0; b < p.ldb; ++b) {
    p.npairs[b + 1] = int(rows[b].size());
    for (std::size_t k = 0; k < rows[b].size(); ++k) p.table[b + p.ldb * k] = rows[b][k];
  }
  return p;
}

// Same column order, but in the pool and with counts from index 0. Cells beyond a block's count
// are not written here.
xal::PairSide make_pair_side(const std::vector<std::vector<int>>& blocks) {
  xal::PairSide p;
  p.blocks = p.blpred = int(blocks.size());
  for (const auto& b : blocks) p.maxfill = std::max(p.maxfill, int(b.size()));
  xal::getmem4(p.blocks, p.npar);
  xal::getmem4(std::int64_t(p.blpred) * p.maxfill, p.ijbl);
  int* counts = xal::pool_ints(p.npar, p.blocks).data();
  int* table = xal::pool_ints(p.ijbl, std::int64_t(p.blpred) * p.maxfill).data();
  for (int b = 0; b < p.blocks; ++b) {
    counts[b] = int(blocks[size_t(b)].size());
    for (std::size_t n = 0; n < blocks[size_t(b)].size(); ++n)
      table[size_t(b) + size_t(p.blpred) * n] = blocks[size_t(b)][n];
  }
  return p;
}

std::vector<double> charge_rows(const std::vector<double>& z) {
  std::vector<double> x(5 * z.size(), 0.0);
  for (std::size_t a = 0; a < z.size(); ++a) x[5 * a] = z[a];
  return x;
}

void StatJob::SetUp() {
  FreshJob::SetUp();
  alloc_pool(pool_words);
  xal::io::open(91, "stat.txt");
  xal::twelcom.istat = 91;
}

void TaskJob::SetUp() {
  // Set before StatJob::SetUp, which allocates the pool from this value.
  pool_words = 400000;
  StatJob::SetUp();
  xal::setival("ioffset", 0);
  xal::twelcom.lcore = pool_words;
}

std::string StatJob::stat() const {
  // Flushed first so that buffered output is in the file when it is read.
  xal::io::flush(91);
  return read_file("stat.txt");
}

}  // namespace xaltest
