/*
 * Reads test cases from text files and turns them into the flat arrays the integral program takes.
 * read_cases parses keyword sections into Case objects, tables lays out a Case as atom, shell and
 * primitive records, and psp_matrix hands those to pspints for the packed matrix. read_quad_pair
 * is the separate reader for the two-shell quadrature cases. The parsers mix line reads with
 * formatted reads, so the points where a rest of line is consumed matter.
 */
#include "ecp/tests/ecpcase.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "ecp/ecp.h"
#include "framework/depot.h"
#include "framework/pool.h"
#include "tests/support/xaltest.h"

namespace ecptest {

std::vector<Case> read_cases(const std::string& file) {
  std::ifstream in(xaltest::source_path("ecp/tests/data/" + file));
  EXPECT_TRUE(in.good()) << file;
  std::vector<Case> out;
  std::string line, word;
  const int types[7] = {1, 2, 5, 7, 8, 9, 10};  // Cartesian shells by l
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    if (!(ls >> word) || word != "case") continue;
    Case c;
    ls >> c.name;
    while (std::getline(in, line)) {
      std::istringstream s(line);
      // Skips blank lines, including the line end left after the values of sdiag and matrix.
      if (!(s >> word)) continue;
      if (word == "end") break;
      int n = 0;
      if (word == "natoms") {
        s >> n;
        for (int i = 0; i < n; ++i) {
          std::getline(in, line);
          std::istringstream a(line);
          std::string sym;
          std::array<double, 3> x{};
          a >> sym >> x[0] >> x[1] >> x[2];
          c.xyz.push_back(x);
        }
      } else if (word == "shells") {
        s >> n;
        for (int i = 0; i < n; ++i) {
          std::getline(in, line);
          std::istringstream h(line);
          std::string w;
          int l = 0, np = 0;
          Shell sh;
          h >> w >> sh.atom >> l >> np;
          sh.type = types[l];
          sh.coefs.resize(1);
          for (int p = 0; p < np; ++p) {
            double e = 0, cf = 0;
            in >> e >> cf;
            // Dividing by that factor here cancels it, so cf is the coefficient of the bare
            // Gaussian. For e = 1 the factor is about 0.713 and cf = 1 is stored as about 1.403.
            sh.exps.push_back(e);
            // The program applies (2a/pi)^(3/4) to each primitive.
            sh.coefs[0].push_back(cf / std::pow(2.0 * e / M_PI, 0.75));
          }
          // Consumes the line end after the last primitive; otherwise the next getline would
          // return an empty string in place of a shell header.
          std::getline(in, line);
          c.shells.push_back(sh);
        }
      } else if (word == "ecp") {
        s >> n;
        for (int i = 0; i < n; ++i) {
          std::getline(in, line);
          std::istringstream h(line);
          std::string w;
          Centre ce;
          h >> w >> ce.atom >> ce.L >> ce.ncore;
          // A potential of maximum L has L + 1 blocks. The getline after the terms runs for an
          // empty block as well, so such a block needs a line of its own after its header.
          for (int b = 0; b <= ce.L; ++b) {
            std::getline(in, line);
            std::istringstream bl(line);
            int nt = 0;
            bl >> w >> nt;
            std::vector<Term> terms(nt);
            for (auto& t : terms) in >> t.n >> t.zeta >> t.d;
            std::getline(in, line);
            ce.blocks.push_back(terms);
          }
          c.centres.push_back(ce);
        }
      } else if (word == "nbf") {
        s >> c.nbf;
      } else if (word == "sdiag") {
        c.sdiag.resize(c.nbf);
        for (auto& v : c.sdiag) in >> v;
      } else if (word == "matrix") {
        // Packed triangle, 10 values for nbf = 4. Like sdiag it is sized from nbf, so nbf must
        // come earlier in the file.
        c.matrix.resize(std::size_t(c.nbf) * (c.nbf + 1) / 2);
        for (auto& v : c.matrix) in >> v;
      }
    }
    out.push_back(c);
  }
  return out;
}

Tables tables(const Case& c) {
  // Functions per contraction by type code.
  const int nfun[14] = {0, 1, 3, 4, 5, 6, 7, 10, 15, 21, 28, 9, 11, 13};
  Tables t;
  for (const auto& x : c.xyz) {
    t.xnuc.insert(t.xnuc.end(), {1.0, x[0], x[1], x[2], 0.0});
  }
  int prim = 0;
  for (const Shell& sh : c.shells) {
    const int np = int(sh.exps.size()), ngc = int(sh.coefs.size());
    const int nf = nfun[sh.type];
    // Twelve integers per shell. Primitive and function ranges count from zero, with the end one
    // past the last. If a shell of type 1 with 3 primitives is followed by one of type 5 with 2,
    // the second gets primitives 3 to 5 and functions 1 to 7, as type 5 has 6 functions.
    std::vector<int> w(12, 0);
    w[0] = prim;
    w[1] = sh.atom;
    w[2] = nf;
    w[3] = ngc - 1;
    w[4] = prim + np;
    w[10] = t.ncf;
    w[9] = t.ncf + nf * ngc;
    w[11] = sh.type;
    t.inx.insert(t.inx.end(), w.begin(), w.end());
    for (int p = 0; p < np; ++p) {
      // Thirteen reals per primitive: the exponent, then up to 12 contraction coefficients. Type 3
      // puts its p coefficient in slot 2, where a second contraction would go, so it has room for
      // one contraction.
      std::vector<double> r(13, 0.0);
      r[0] = sh.exps[p];
      for (int g = 0; g < ngc; ++g) r[1 + g] = sh.coefs[g][p];
      if (sh.type == 3) r[2] = sh.pcoefs[p];
      t.basdat.insert(t.basdat.end(), r.begin(), r.end());
    }
    prim += np;
    t.ncf += nf * ngc;
    ++t.ncs;
  }
  return t;
}

QuadPair read_quad_pair(std::istream& s, std::istream& in) {
  QuadPair c;
  std::string w;
  // w swallows the labels between the values unchecked. The shells and centres come from the rest
  // of the case line in s, the potential from the following lines of in.
  s >> c.name >> w >> c.la >> w >> c.alpha >> w >> c.A[0] >> c.A[1] >> c.A[2] >> w >> c.lb >> w >>
      c.beta >> w >> c.B[0] >> c.B[1] >> c.B[2] >> w >> c.C[0] >> c.C[1] >> c.C[2];
  in >> w >> c.centre.L;
  // C is the third atom in the job that as_case builds.
  c.centre.atom = 3;
  for (int b = 0; b <= c.centre.L; ++b) {
    int n = 0;
    in >> w >> n;
    std::vector<Term> t(n);
    for (auto& x : t) in >> x.n >> x.zeta >> x.d;
    c.centre.blocks.push_back(t);
  }
  return c;
}

std::vector<double> psp_matrix(const Tables& t, int npsp, double thr) {
  // The -1 fill keeps an element that was never written from passing for a vanishing integral. The
  // potentials are not among the arguments, so they must be installed before the call.
  std::vector<double> v(std::size_t(t.ncf) * (t.ncf + 1) / 2, -1.0);
  xal::pspints(npsp, t.ncf, t.ncs, t.inx.data(), t.xnuc.data(), t.basdat.data(), thr, v.data());
  return v;
}

}  // namespace ecptest
