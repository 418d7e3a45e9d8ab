// Caffeine (24 atoms, bohr) in 6-31G* (6-31G with the Cartesian d of
// 6-31G* on C, N, O) for the timing programs: read by the basis reader,
// normalised, in the integral code's shell order, laid out in the work pool
// and the named-value store where the integral task set-up reads it. The
// work pool must exist. With split_sp the "l" shells come as an s and a p
// shell of the same exponents (the derivative codes take no sp shells).
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unistd.h>

#include "basis/basis.h"
#include "basis/bastexts.h"
#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "integrals/fock/intfock.h"
#include "integrals/onel/inton.h"
#include "integrals/setup/settings.h"
#include "integrals/setup/twelopts.h"

extern "C" {
void dsygv_(const int*, const char*, const char*, const int*, double*, const int*, double*,
            const int*, double*, double*, const int*, int*, std::size_t, std::size_t);
}

namespace benchlib {

struct Atom {
  const char* sym;
  double q, x, y, z;
};

// Caffeine, planar heavy-atom frame, bohr.
constexpr Atom kCaffeine[] = {
    {"o", 8, -1.35796495, -4.55968346, 0.0}, {"o", 8, 6.00359465, 0.0, 0.0},
    {"n", 7, -4.34699530, 0.40790868, 0.0},  {"n", 7, -2.02147868, 4.34704366, 0.0},
    {"n", 7, 2.40166495, 2.29891253, 0.0},   {"n", 7, 2.38963107, -2.32861610, 0.0},
    {"c", 6, -1.73514100, 0.00806819, 0.0},  {"c", 6, -0.39656652, 2.28913440, 0.0},
    {"c", 6, -4.28628286, 3.03178701, 0.0},  {"c", 6, -0.23380597, -2.51268919, 0.0},
    {"c", 6, 3.66630626, -0.01011647, 0.0},  {"c", 6, 3.91233427, -4.71649369, 0.0},
    {"c", 6, 3.86899427, 4.70507045, 0.0},   {"c", 6, -6.50871497, -1.38799138, 0.0},
    {"h", 1, -6.04146873, 4.08346573, 0.0},  {"h", 1, 5.15026261, -4.82916673, 1.68145730},
    {"h", 1, 5.15026261, -4.82916673, -1.68145730}, {"h", 1, 2.75182289, -6.45823288, 0.0},
    {"h", 1, 5.10374160, 4.83609896, 1.68332379},   {"h", 1, 5.10374160, 4.83609896, -1.68332379},
    {"h", 1, 2.65878836, 6.40983420, 0.0},   {"h", 1, -8.34003564, -0.38023773, 0.0},
    {"h", 1, -6.44634525, -2.62051420, 1.68782779}, {"h", 1, -6.44634525, -2.62051420, -1.68782779}};

// The element blocks of a stored text, by lower-case symbol.
inline std::vector<std::string> element_block(std::string_view text, std::string_view sym) {
  std::vector<std::string> out;
  bool in = false;
  for (std::string_view l : xal::stored_text(text)) {
    if (l.starts_with("for")) {
      std::string_view s = l.substr(10);
      s = s.substr(0, s.find(' '));
      in = s == sym;
      continue;
    }
    if (in) out.emplace_back(l);
  }
  return out;
}

// The lines of an element block with every "l" shell written as an s
// shell (first coefficient column) and a p shell (second column).
inline std::vector<std::string> split_l(const std::vector<std::string>& block) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < block.size();) {
    std::size_t k = i + 1;
    while (k < block.size() && block[k].substr(0, 4) == "    ") ++k;
    if (block[i].substr(0, 4) != "l   ") {
      out.insert(out.end(), block.begin() + long(i), block.begin() + long(k));
    } else {
      for (const char* t : {"s   ", "p   "})
        for (std::size_t r = i; r < k; ++r) {
          std::string line = block[r].substr(0, 20);
          line.resize(20, ' ');
          if (r == i) line.replace(0, 4, t);
          const std::string c = block[r].size() > 20 ? block[r].substr(t[0] == 's' ? 20 : 30, 10) : "";
          out.push_back(line + c);
        }
    }
    i = k;
  }
  return out;
}

// The program state the integral code needs: store, constants, output on
// /dev/null, threshold "ithr", and a work pool of lcore words.
inline void program_start(double thr, int lcore) {
  xal::setival(xal::key::accu, 15);
  xal::depotini();
  xal::integral_defaults();
  xal::physcon();
  xal::io::OpenSpec null;
  xal::io::open(6, "/dev/null", null);
  xal::setival(xal::key::iout, 6);
  xal::setrval(xal::key::ithr, thr);
  xal::setival(xal::key::iprn, 0);
  int st = 0;
  xal::allocwork(lcore, st);
  xal::meminit(0);
  int first = 0;
  xal::getmem(0, first);
}

struct Caffeine {
  int na = 0, ncs = 0, ncf = 0, nocc = 0;
  const int* inx = nullptr;
  const double* bas = nullptr;
  const double* nuc = nullptr;
};

// Any molecule (bohr) in the basis of a library file, laid out as above.
inline Caffeine molecule_basis(const Atom* atoms, int nat, int lcore,
                               const std::filesystem::path& file) {
  Caffeine j;
  std::vector<double> nuc;
  double z = 0.0;
  for (int k = 0; k < nat; ++k) {
    const Atom& a = atoms[k];
    double r[5] = {a.q, a.x, a.y, a.z, 0.0};
    xal::set_atom_label(r, a.sym);
    nuc.insert(nuc.end(), r, r + 5);
    z += a.q;
  }
  j.na = nat;
  j.nocc = int(z / 2);
  xal::setival(xal::key::na, j.na);
  xal::io::OpenSpec old;
  old.status = xal::io::Status::Old;
  xal::io::open(45, file.string(), old);
  int nbf = 0, nsh = 0, npsp = 0, nradp = 0, nelpsp = 0;
  std::vector<double> bas;
  std::vector<int> inx;
  xal::basin(45, "", 0, nuc.data(), nbf, nsh, j.ncf, j.ncs, bas, inx, npsp, nradp, nelpsp, 6, 55,
             56);
  xal::io::close(45);
  xal::basnorm(j.ncs, inx.data(), bas.data());
  {  // the integral code's shell order
    std::vector<int> map(std::size_t(j.ncf)), iw1(std::size_t(j.ncs)), iw2(12 * std::size_t(j.ncs)), iz;
    for (int k = 0; k < nat; ++k) iz.push_back(int(atoms[k].q));
    xal::reorder(j.ncs, inx.data(), map.data(), iw1.data(), iw2.data(), iz.data());
  }
  int verdict = 1;  // as the basis step decides the engine's stability switch
  xal::chkstab(j.na, j.ncs, inx.data(), bas.data(), nuc.data(), verdict);
  xal::setival(xal::key::stab, verdict == 0 ? 1 : verdict);
  // The basis in the pool, where the task set-up reads it.
  int ictr = 0, ibas = 0, inuc = 0;
  xal::getmem4(12 * j.ncs, ictr);
  std::copy(inx.begin(), inx.end(), xal::pool_ints(ictr, 12 * j.ncs).begin());
  xal::getmem(13 * nsh, ibas);
  std::copy(bas.begin(), bas.begin() + 13 * nsh, xal::bl(ibas));
  xal::getmem(5 * j.na, inuc);
  std::copy(nuc.begin(), nuc.end(), xal::bl(inuc));
  for (auto [k, v] : {std::pair<const char*, int>{"ncf", j.ncf}, {"ncs", j.ncs}, {"nbf", nbf},
                      {"nsh", nsh}, {"ibas", ibas}, {"inuc", inuc}, {"ictr", ictr},
                      {"nsym", 0}, {"lcore", lcore}, {"ioffset", 0}})
    xal::setival(k, v);
  j.inx = xal::pool_ints(ictr, 12 * j.ncs).data();
  j.bas = xal::bl(ibas);
  j.nuc = xal::bl(inuc);
  return j;
}

// Any molecule of H, C, N and O atoms (bohr) in 6-31G* as above.
inline Caffeine molecule_631gs(const Atom* atoms, int nat, int lcore, bool split_sp,
                               const char* tag) {
  // The process id in the name: benches run side by side never share the file.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / (std::string("bench_") + tag + "_" + std::to_string(::getpid()) +
                                                (split_sp ? "_split.bas" : ".bas"));
  {
    std::ofstream f(file);
    for (const char* e : {"h", "c", "n", "o"}) {
      f << "for       " << e << "\n";
      const std::vector<std::string> b = element_block("b631g", e);
      for (const auto& l : split_sp ? split_l(b) : b) f << l << "\n";
      if (std::string_view(e) != "h")
        for (const auto& l : element_block("bpold6", e)) f << l << "\n";
    }
  }
  Caffeine j = molecule_basis(atoms, nat, lcore, file);
  std::filesystem::remove(file);
  return j;
}

inline Caffeine caffeine_631gs(int lcore, bool split_sp) {
  return molecule_631gs(kCaffeine, int(std::size(kCaffeine)), lcore, split_sp, "caf_631gs");
}

// 0-based packed position of functions i, j (1-based).
inline int tri(int i, int j) { return i >= j ? i * (i - 1) / 2 + j - 1 : j * (j - 1) / 2 + i - 1; }

// The lowest nocc solutions C (ncf x nocc, by columns) of F C = S C e for
// packed F and S.
inline std::vector<double> lowest_orbitals(int n, int nocc, const std::vector<double>& Fp,
                                           const std::vector<double>& Sp) {
  const int itype = 1;
  std::vector<double> A(std::size_t(n) * n), B(A.size()), e(static_cast<std::size_t>(n)),
      w(64 * std::size_t(n));
  for (int r = 1; r <= n; ++r)
    for (int c = 1; c <= n; ++c) {
      A[std::size_t((r - 1) * n + c - 1)] = Fp[std::size_t(tri(r, c))];
      B[std::size_t((r - 1) * n + c - 1)] = Sp[std::size_t(tri(r, c))];
    }
  const int lw = int(w.size());
  int info = 0;
  dsygv_(&itype, "V", "U", &n, A.data(), &n, B.data(), &n, e.data(), w.data(), &lw, &info, 1, 1);
  if (info != 0) std::fprintf(stderr, "dsygv info %d\n", info);
  A.resize(std::size_t(n) * nocc);
  return A;
}

// The occupied orbitals of the core Hamiltonian.
inline std::vector<double> core_orbitals(const Caffeine& c) {
  std::vector<double> S(std::size_t(c.ncf) * (c.ncf + 1) / 2), H(S.size());
  xal::inton(0, 0, S.data(), c.inx, 0, 0, c.bas, c.nuc, c.ncs);
  xal::inton(1, c.na, H.data(), c.inx, 0, 0, c.bas, c.nuc, c.ncs);
  return lowest_orbitals(c.ncf, c.nocc, H, S);
}

// P = 2 C C^T, packed.
inline std::vector<double> closed_density(int n, int nocc, const std::vector<double>& C) {
  std::vector<double> P(std::size_t(n) * (n + 1) / 2, 0.0);
  for (int r = 1; r <= n; ++r)
    for (int c = 1; c <= r; ++c) {
      double s = 0.0;
      for (int k = 0; k < nocc; ++k)
        s += C[std::size_t(k * n + r - 1)] * C[std::size_t(k * n + c - 1)];
      P[std::size_t(tri(r, c))] = 2.0 * s;
    }
  return P;
}

// The integral task of the Fock builds at threshold thr (full-direct).
inline xal::TwelOpts fock_task(double thr) {
  xal::TwelOpts o;
  o.thresh = thr;
  o.task = 1;
  xal::twelopts(o);
  return o;
}

// One SCF Fock build (fockbld, closed shell) of the density P on the task
// of nblocks super-blocks at threshold thr (the task layer's int_fock
// installed); the two-electron matrix, packed.
inline std::vector<double> scf_fock(int nblocks, int maxlabels, int ncf, const int* inx, double thr,
                                    const std::vector<double>& P) {
  xal::mmark();
  std::vector<int> labels(std::size_t(std::max(maxlabels, 1)));
  std::vector<double> F(P.size(), 0.0);
  xal::IntFockArgs a;
  a.nsupbl = nblocks;
  a.ncf = ncf;
  a.inx = inx;
  a.thr = thr;
  a.dt = P.data();
  a.d = P.data();
  a.f = F.data();
  a.labels = labels.data();
  xal::fockbld(a, 1);
  xal::relmark();
  return F;
}

}  // namespace benchlib
