// Primitive-pair blocks of the pseudopotential integrals against quadrature
// about the potential centre (tools/make_ecp_quadref.py): local and
// semi-local parts, shells s to i, potentials with r-powers 0, 1, 2, on
// and off the centre, on the z axis and in general position.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "ecp/tests/ecpcase.h"
#include "tests/support/xaltest.h"

namespace {

struct QuadCase : ecptest::QuadPair {
  int na = 0, nb = 0;
  std::vector<double> block;
};

std::vector<QuadCase> read_quad(const std::string& file) {
  std::ifstream in(xaltest::source_path("ecp/tests/data/" + file));
  std::vector<QuadCase> out;
  std::string line, w;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    if (!(s >> w) || w != "case") continue;
    QuadCase c;
    static_cast<ecptest::QuadPair&>(c) = ecptest::read_quad_pair(s, in);
    in >> w >> c.na >> c.nb;
    c.block.resize(std::size_t(c.na) * c.nb);
    for (auto& v : c.block) in >> v;
    out.push_back(c);
  }
  return out;
}

class EcpQuad : public xaltest::FreshJob {};

TEST_F(EcpQuad, BlocksMatchQuadrature) {
  const int cart[7] = {1, 2, 5, 7, 8, 9, 10};
  for (const QuadCase& q : read_quad("ecp_quad.txt")) {
    xaltest::alloc_pool(2000000);
    ecptest::install_potentials({q.centre});
    ecptest::Case c;
    c.xyz = {q.A, q.B, q.C};
    c.shells = {{1, cart[q.la], {q.alpha}, {{1.0}}, {}}, {2, cart[q.lb], {q.beta}, {{1.0}}, {}}};
    const ecptest::Tables t = ecptest::tables(c);
    const std::vector<double> V = ecptest::psp_matrix(t, 1, 1e-14);
    double worst = 0.0;
    for (int i = 0; i < q.na; ++i)
      for (int j = 0; j < q.nb; ++j) {
        const long mu = q.na + j + 1, nu = i + 1;  // row of b, column of a
        const double got = V[mu * (mu - 1) / 2 + nu - 1];
        worst = std::max(worst, std::abs(got - q.block[std::size_t(i) * q.nb + j]));
      }
    EXPECT_LT(worst, 1e-10) << q.name;
    std::printf("%s: worst %.2e\n", q.name.c_str(), worst);
  }
}

}  // namespace
