/*
 * Keeps the integral settings in the global twelcom and publishes them, with four copies of the
 * basis tables, as named values in the store.
 */
#include "integrals/settings.h"

#include <cstring>
#include <string>

#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"

namespace xal {

TwelCom twelcom;

void intthres(double thr) {
  twelcom.thrint = thr;
  // Divides by thr, which must not be zero; 1e-10 gives thrinv 1e10 and thr8 8e10.
  twelcom.thrinv = 1.0 / thr;
  twelcom.thr8 = 8.0 / thr;
  twelcom.thrpi = thr * thr * 0.012271846;
}

void basis4(int inx) {
  const TwelSettings& s = twelcom;
  const double* shells = bl(inx);
  const double* bas = bl(s.ibas);
  for (int n = 1; n <= 4; ++n) {
    const std::string k = std::to_string(n);
    int list = 0, tab = 0, rows = 0;
    getmem4(s.ncs, list);
    // The list starts as the identity order, shell i at position i.
    for (int i = 1; i <= s.ncs; ++i) iputat(bl(list), i, i);
    getmem4(12 * s.ncs, tab);
    // The shell table is 12 four-byte integers per shell, so it is copied as bytes although bl
    // returns doubles.
    std::memcpy(bl(tab), shells, sizeof(int) * 12 * std::size_t(s.ncs));
    getmem(13 * s.nsh, rows);
    std::memcpy(bl(rows), bas, sizeof(double) * 13 * std::size_t(s.nsh));
    setival("list_" + k, list);
    setival("inx_" + k, tab);
    setival("ibas_" + k, rows);
    setival("ncs_" + k, s.ncs);
    setival("ncf_" + k, s.ncf);
    setival("nsh_" + k, s.nsh);
    setival("nbf_" + k, s.nbf);
  }
}

void integral_defaults() {
  intthres(1.0e-10);
  TwelSettings& s = twelcom;
  // Must precede the setival calls, which publish the fresh defaults.
  s = TwelSettings{};
  setival(key::maxprice, s.maxprice);
  setival(key::ncache, s.ncache);
  setival(key::iroute, s.iroute);
  setival(key::chec, 0);
  setival(key::iprn, s.iprn);
  setival(key::istat, s.istat);
  setival(key::gran, 20);
  setival(key::limxmem, s.limxmem);
  setival(key::limblks, s.limblks);
  setival(key::limpair, s.limpair);
  setival(key::stab, 1);
}

void intdefs_record() {
  const TwelTask d;
  twelcom.intsperw = d.intsperw;
  twelcom.accu = d.accu;
  twelcom.cach = d.cach;
  twelcom.memr = d.memr;
}

// Also resets nsymx and symfac, which the symmetry switch writes; the store keeps its values.
void integral_settings_reset() { twelcom = TwelCom{}; }

}  // namespace xal
