// Every fatal stop of the pseudopotential code in one table: the routine,
// the error number, the message and the two integers as the report stores
// them (errm1, errm2), with the order of the tests where a call breaks two
// limits, and the line the single-order kernels print first.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ecp/angular.h"
#include "ecp/radial.h"
#include "ecp/sumar.h"
#include "framework/depot.h"
#include "tests/support/xaltest.h"

namespace {

struct Stop {
  const char* what;
  std::function<void()> call;
  const char* errm1;
  const char* errm2;
};

std::vector<double> big(std::size_t n) { return std::vector<double>(n, 0.0); }

class EcpStops : public xaltest::FreshJob {};

TEST_F(EcpStops, EveryStopReportsItsRoutineMessageAndIntegers) {
  static std::vector<double> T = big(40 * 40 * 40), Y = big(52 * 52), W = big(64), R = big(20000);
  static xal::YrlegWork yw;
  static xal::RadialWork rw;
  static auto pw = std::make_unique<xal::PspWork>();
  static int nr[2] = {2, 2};
  static double ze[2] = {1.0, 1.0}, dd[2] = {1.0, 1.0}, x[21] = {};
  double r = 0.0, q = 0.0;
  int jc = 0, nc = 0;
  const Stop stops[] = {
      {"Preomega 40", [] { xal::Preomega(40, T.data()); }, "** Error no. 1 in Preomega **",
       " maximum value exceeded parameters:40 40"},
      {"yrleg 51", [] { xal::yrleg(51, 0.1, 0.2, Y.data(), yw); }, "** Error no. 1 in yrleg **",
       " maximum l value exceeded parameters:51 50"},
      {"omega0 degree 17", [] { xal::omega0(17, 0, 0, Y.data(), 39, T.data(), W.data()); },
       "** Error no. 1 in omega0 **", " maximum l value exceeded parameters:17 16"},
      {"omega1 degree 17", [] { xal::omega1(0, 9, 8, Y.data(), 39, T.data(), W.data()); },
       "** Error no. 1 in omega1 **", " maximum l value exceeded parameters:17 16"},
      {"omega0one degree and order", [&] { xal::omega0one(15, 0, 0, 15, Y.data(), 39, T.data(), r); },
       "** Error no. 1 in omega0one **", " maximum l value exceeded parameters:15 14"},
      {"omega1one order 15", [&] { xal::omega1one(1, 2, 3, 15, Y.data(), 39, T.data(), r); },
       "** Error no. 2 in omega1one **", " inconsistent call parameters:15 14"},
      {"omega2one lp 7 first", [&] { xal::omega2one(0, 0, 0, 7, 9, 6, 2, Y.data(), 39, T.data(), r, W.data()); },
       "** Error no. 1 in omega2one **", " maximum lp value exceeded parameters:7 6"},
      {"omega2one order above degree", [&] { xal::omega2one(1, 0, 0, 2, 4, 6, 2, Y.data(), 39, T.data(), r, W.data()); },
       "** Error no. 2 in omega2one **", " inconsistent call parameters:4 3"},
      {"DoQ12f n 31", [&] { xal::DoQ12f(31, 0, 1.0, 1.0, q); }, "** Error no. 1 in DoQ12f **",
       " Maximum value of n or l exceeded parameters:31 30"},
      {"DomRad1 no term", [] { xal::DomRad1(2, nr, 1.0, 1.0, ze, dd, 0, 1.0, 0.0, -30.0, 2, R.data()); },
       "** Error no. 1 in DomRad1 **", " Improper value of parameter len"},
      {"recq1 rows", [] { xal::recq1(2, 0, 0, 12, 1.0, 10, R.data()); }, "** Error no. 1 in recq1 **",
       " Maximum n value exceeded: parameters:12 10"},
      {"Csumterm capacity", [] { xal::Csumterm(0, 51, 1.0, R.data(), 50); },
       "** Error no. 1 in Csumterm **", " Maximum number of terms exceeded parameters:51 50"},
      {"Csumterm start", [] { xal::Csumterm(-1, 5, 1.0, R.data(), 50); }, "** Error no. 2 in Csumterm **",
       " Improper call parameters:-1 0"},
      {"Sumsp l1 21", [&] { xal::Sumsp(0, 0, 21, 0, 1.0, 1.0, 10, jc, 50, R.data(), nc, 2, 110, R.data(), q); },
       "** Error no. 1 in Sumsp **", " Maximum l1 value exceeded parameters:21 20"},
      {"Sbess1pn l 21", [] { xal::Sbess1pn(21, x, 1, R.data(), R.data() + 100); },
       "** Error no. 1 in Sbess1pn **", " Maximum l value exceeded parameters:21 20"},
      {"Sbess1pn 21 points", [] { xal::Sbess1pn(2, x, 21, R.data(), R.data() + 100); },
       "** Error no. 2 in Sbess1pn **", " Cannot compute more points than parameters:20 0"},
      {"DomRad2 powers", [] { xal::DomRad2(2, 2, 0, nr, 1.0, 1.0, 1.0, 1.0, ze, dd, 1, 3, 4, 1.0, -30.0, R.data(), rw); },
       "** Error no. 1 in DomRad2 **", " Maximum n value exceeded: parameters:4 3"},
      {"DomRad2 orders", [] { xal::DomRad2(2, 1, 3, nr, 1.0, 1.0, 1.0, 1.0, ze, dd, 1, 3, 4, 1.0, -30.0, R.data(), rw); },
       "** Error no. 2 in DomRad2 **", " Maximum l value exceeded: parameters:5 4"},
      {"DomRad2 no term", [] { xal::DomRad2(1, 1, 0, nr, 1.0, 1.0, 1.0, 1.0, ze, dd, 0, 2, 1, 1.0, -30.0, R.data(), rw); },
       "** Error no. 3 in DomRad2 **", " Improper value of parameter len"},
      {"DomRad2 Bessel order 16", [] { xal::DomRad2(6, 6, 10, nr, 3.0, 2.0, 1.0, 1.0, ze, dd, 1, 12, 16, 1.0, -30.0, R.data(), rw); },
       "** Error no. 4 in DomRad2 **", " Maximum lq1 value exceeded parameters:16 15"},
      {"Sumar1 17", [] { xal::Sumar1(R.data(), Y.data(), T.data(), 9, 8, true, 39, R.data(), *pw); },
       "** Error no. 1 in Sumar1 **", " maximum l value exceeded parameters:17 16"},
      {"Sumar2 powers", [] { xal::Sumar2(R.data(), Y.data(), 2, Y.data(), 2, T.data(), 1, 2, 2, 3, 4, 39, R.data(), *pw); },
       "** Error no. 1 in Sumar2 **", " maximum n value exceeded parameters:4 3"},
      {"Sumar2 shell 11", [] { xal::Sumar2(R.data(), Y.data(), 2, Y.data(), 2, T.data(), 0, 11, 0, 11, 11, 39, R.data(), *pw); },
       "** Error no. 2 in Sumar2 **", " maximum n value exceeded parameters:11 10"},
      {"Sumar2 orders", [] { xal::Sumar2(R.data(), Y.data(), 2, Y.data(), 2, T.data(), 6, 10, 0, 10, 15, 39, R.data(), *pw); },
       "** Error no. 3 in Sumar2 **", " maximum l value exceeded parameters:16 16"},
      {"Sumar2 projector 7", [] { xal::Sumar2(R.data(), Y.data(), 2, Y.data(), 2, T.data(), 7, 0, 0, 0, 7, 39, R.data(), *pw); },
       "** Error no. 4 in Sumar2 **", " maximum lp value exceeded parameters:7 6"},
  };
  // The kernels print their line before the stop (the first stop closes
  // the output unit, so this one runs first).
  xaltest::expect_termination([&] { xal::omega1one(15, 0, 0, 3, Y.data(), 39, T.data(), r); });
  EXPECT_NE(output().find("omega1one: maximum l value exceeded"), std::string::npos) << output();
  for (const Stop& s : stops) {
    const xal::Termination t = xaltest::expect_termination(s.call);
    EXPECT_EQ(t.status, 1) << s.what;
    EXPECT_EQ(xal::getchtrim("errm1"), s.errm1) << s.what;
    EXPECT_EQ(xal::getchtrim("errm2"), s.errm2) << s.what;
  }
}

}  // namespace
