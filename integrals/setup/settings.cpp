/*
 * Holds the job-wide integral record twelcom and fills its thresholds and defaults, along with the
 * four numbered basis sets in the named-value store. getbas4 reads back what putbas4 stored, so
 * putbas4, directly or through basis4, has to run first. integral_defaults copies the record's
 * start-up settings into the store, which keeps the two in step.
 */
#include "integrals/setup/settings.h"

#include <cstring>
#include <string>

#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"

namespace xal {

TwelCom twelcom;
double onethr = 0.0;

void intthres(TwelThresholds& t, double thr) {
  // For thr = 1e-10 this gives thrinv = 1e10, thr8 = 8e10 and thrpi = 1.2271846e-22.
  t.thrint = thr;
  t.thrinv = 1.0 / thr;
  t.thr8 = 8.0 / thr;
  t.thrpi = thr * thr * 0.012271846;
}

void intthres(double thr) { intthres(twelcom, thr); }

void putbas4(int inx, int ibas, int ncs, int ncf, int nsh, int nbf) {
  const double* shells = bl(inx);
  const double* bas = bl(ibas);
  for (int n = 1; n <= 4; ++n) {
    const std::string k = std::to_string(n);
    int list = 0, tab = 0, rows = 0;
    getmem4(ncs, list);
    for (int i = 1; i <= ncs; ++i) iputat(bl(list), i, i);
    // getmem4 counts 4-byte integers and getmem 8-byte words, hence 12 * ncs here but 13 * nsh
    // reals below.
    getmem4(12 * ncs, tab);
    std::memcpy(bl(tab), shells, sizeof(int) * 12 * std::size_t(ncs));
    getmem(13 * nsh, rows);
    std::memcpy(bl(rows), bas, sizeof(double) * 13 * std::size_t(nsh));
    setival("list_" + k, list);
    setival("inx_" + k, tab);
    setival("ibas_" + k, rows);
    setival("ncs_" + k, ncs);
    setival("ncf_" + k, ncf);
    setival("nsh_" + k, nsh);
    setival("nbf_" + k, nbf);
  }
}

void basis4(int inx) {
  const TwelSettings& s = twelcom;
  putbas4(inx, s.ibas, s.ncs, s.ncf, s.nsh, s.nbf);
}

std::array<int, 24> getbas4() {
  std::array<int, 24> v{};
  static constexpr const char* kKeys[6] = {"inx_", "ibas_", "ncs_", "ncf_", "nsh_", "nbf_"};
  for (int n = 1; n <= 4; ++n)
    for (int w = 0; w < 6; ++w) v[6 * (n - 1) + w] = getivalf(kKeys[w] + std::to_string(n));
  return v;
}

void integral_defaults() {
  intthres(1.0e-10);
  TwelSettings& s = twelcom;
  // Assigns the settings group alone, so the thresholds just set survive, while basis positions
  // and counts return to zero.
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
  twelcom.cachcard = d.cachcard;
  twelcom.memr = d.memr;
}

void integral_settings_reset() {
  twelcom = TwelCom{};
  onethr = 0.0;
}

}  // namespace xal
