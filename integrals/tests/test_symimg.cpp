// Symmetry images of the basis and the symmetry switch.
//  SymSwitch.*   symoff/symon and the record's count and weight; symon
//                without symoff; symimg taking new tables when none exist;
//                the per-test reset clears the record's copies and the
//                geometry blocks.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "framework/depot.h"
#include "framework/pool.h"
#include "integrals/onel/symimg.h"
#include "integrals/setup/settings.h"
#include "molecule/geometry.h"
#include "molecule/symload.h"
#include "tests/support/xaltest.h"

namespace {

class SymSwitch : public xaltest::FreshJob {};

TEST_F(SymSwitch, OffAndOnRestoreTheCount) {
  xal::setival("nsym", 3);
  xal::twelcom.nsymx = 3;
  xal::twelcom.symfac = 0.25;
  xal::symblock[0] = 3;
  xal::symoff();
  EXPECT_EQ(xal::getivalf("nsym"), 0);
  EXPECT_EQ(xal::getivalf("nsymC"), 3);
  EXPECT_EQ(xal::twelcom.nsymx, 0);
  EXPECT_EQ(xal::twelcom.symfac, 1.0);
  EXPECT_EQ(xal::symblock[0], 0);
  xal::symon();
  EXPECT_EQ(xal::getivalf("nsym"), 3);
  EXPECT_EQ(xal::twelcom.nsymx, 3);
  EXPECT_EQ(xal::twelcom.symfac, 0.25);
  EXPECT_EQ(xal::symblock[0], 3);
}

TEST_F(SymSwitch, OnWithoutOffStops) {
  const auto t = xaltest::expect_termination([] { xal::symon(); });
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(output().find("nsymC"), std::string::npos);
}

TEST_F(SymSwitch, SymimgTakesNewTablesWhenNoneExist) {
  int st = 0;
  xal::allocwork(10000, st);
  xal::meminit(0);
  int first = 0;
  xal::getmem(0, first);
  int ictr = 0, inuc = 0, ibas = 0;
  xal::getmem(12 * 3, ictr);
  xal::getmem(5 * 2, inuc);
  xal::getmem(13 * 4, ibas);
  for (auto [key, v] : {std::pair{"ncs", 3}, {"ncf", 5}, {"nsh", 4}, {"na", 2}, {"ictr", ictr},
                        {"inuc", inuc}, {"ibas", ibas}, {"nsym", 0}})
    xal::setival(key, v);
  xal::twelcom.nsymx = 0;
  int nreq0, nmark;
  xal::PoolWord lastw0, avail, highw, basem1;
  xal::memstat(nreq0, nmark, lastw0, avail, highw, basem1);
  // Fill the place the shell table will take with garbage.
  for (int w = lastw0 + 1; w <= lastw0 + 40; ++w) *xal::bl(w) = -1.0;
  xal::symimg(true);  // reuse asked, but there are no tables yet
  int nreq;
  xal::PoolWord lastw;
  xal::memstat(nreq, nmark, lastw, avail, highw, basem1);
  EXPECT_EQ(nreq, nreq0 + 2);
  const int ifp = xal::getivalf("SymFunPr"), isp = xal::getivalf("SymShPr");
  EXPECT_EQ(ifp, lastw0 + 1);
  EXPECT_EQ(isp, ifp + (7 * 5 + 1) / 2);
  EXPECT_EQ(lastw, isp + (7 * 3 + 1) / 2 - 1);
  for (int k = 1; k <= 21; ++k) {
    int v = 1;
    xal::igetat(xal::bl(isp), k, v);
    EXPECT_EQ(v, 0) << k;
  }
}

TEST_F(SymSwitch, ProgramResetClearsCopiesAndGeometryBlocks) {
  xal::twelcom.nsymx = 3;
  xal::twelcom.symfac = 0.25;
  xal::symblock[0] = 3;
  xal::symblock[1] = 5;
  xal::extfield[0] = 1.1;
  xal::extfield[10] = 2.0;
  xaltest::reset_program_state();
  EXPECT_EQ(xal::twelcom.nsymx, 0);
  EXPECT_EQ(xal::twelcom.symfac, 0.0);
  EXPECT_EQ(xal::symblock[0], 0);
  EXPECT_EQ(xal::symblock[1], 0);
  EXPECT_EQ(xal::extfield[0], 0.0);
  EXPECT_EQ(xal::extfield[10], 0.0);
}

}  // namespace
