/*
 * Flattens the potentials into one integer table of twelve-word rows and three parallel term
 * arrays, copies these to the pool and leaves their pool words and sizes in the store. Rows refer
 * to terms by 1-based index counted over all centres.
 */
#include "tests/support/psppot.h"

#include <algorithm>

#include "framework/depot.h"
#include "framework/pool.h"

namespace ecptest {

void install_potentials(const std::vector<Centre>& centres) {
  constexpr int kMaxl = 6;
  std::vector<int> table, pw;
  std::vector<double> ex, cf;
  for (const Centre& c : centres) {
    std::vector<int> row(kMaxl + 6, 0);
    row[0] = c.L - 1;  // the highest projector
    row[1] = c.ncore;
    row[2] = c.atom;
    row[3] = int(pw.size()) + 1;
    // Projector starts go into row[4] to row[10], so L may be at most 7, and blocks must hold L +
    // 1 lists. A first centre with 2 local terms and 3 in its one projector gets row[3] = 1,
    // row[4] = 3 and last word 5.
    for (int b = 0; b <= c.L; ++b) {
      if (b >= 1) row[4 + b - 1] = int(pw.size()) + 1;
      for (const Term& t : c.blocks[b]) {
        pw.push_back(t.n);
        ex.push_back(t.zeta);
        cf.push_back(t.d);
      }
    }
    row[kMaxl + 5] = int(pw.size());
    table.insert(table.end(), row.begin(), row.end());
  }
  xal::PoolWord it = 0, ip = 0, ie = 0, ic = 0;
  xal::getmem4(std::max<std::size_t>(table.size(), 1), it);
  xal::getmem4(std::max<std::size_t>(pw.size(), 1), ip);
  xal::getmem(std::max<std::size_t>(ex.size(), 1), ie);
  xal::getmem(std::max<std::size_t>(cf.size(), 1), ic);
  std::copy(table.begin(), table.end(), xal::pool_ints(it, table.size()).begin());
  std::copy(pw.begin(), pw.end(), xal::pool_ints(ip, pw.size()).begin());
  std::copy(ex.begin(), ex.end(), xal::pool_doubles(ie, ex.size()).begin());
  std::copy(cf.begin(), cf.end(), xal::pool_doubles(ic, cf.size()).begin());
  xal::setival("npsp", int(centres.size()));
  xal::setival("nradp", int(pw.size()));
  xal::setival("maxlpsp", kMaxl);
  xal::setival("iiecpdat", int(it));
  xal::setival("inrrad", int(ip));
  xal::setival("iarad", int(ie));
  xal::setival("icrad", int(ic));
}

}  // namespace ecptest
