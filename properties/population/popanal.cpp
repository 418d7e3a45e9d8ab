/*
 * Turns a density matrix and an overlap matrix into printed atomic charges, bond orders and
 * valencies. popanal forms a product matrix for each scheme chosen by pop_choice and hands it to
 * analyse, which has popbonds condense it to atoms and then prints the tables. The matrices are
 * reused in place: the beta density is added into D first, and the Löwdin step later overwrites D,
 * so the Mulliken step has to run before it. CHELP charges and charges from dipole derivatives
 * follow and use none of these matrices.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <cblas.h>

#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/runchelp.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "jobfiles/derivfiles.h"
#include "properties/population/popml.h"

namespace xal {

namespace {

// Every line goes to the output, then (unless output only) to the log.
struct Out {
  int iout, icon;
  void both(const std::string& s) const {
    io::write_line(iout, s);
    io::write_line(icon, s);
  }
  void out(const std::string& s) const { io::write_line(iout, s); }
};

std::string atom_line(int a, const std::string& sym, double x) {
  return fmt::ff("(1X,I5,1X,A8,2X,F12.6)", {a, pad(sym, 8), x});
}

// The bond lines of atom A (0-based a): partners K < A with |BO| above the
// threshold, three triples a line; a later line starts without the blank.
// A record ends with its last value (the blanks after a group are positional).
void bond_lines(const Out& o, int natoms, int a, const double* BO, double thresh, int* partners) {
  int m = 0;
  for (int k = 0; k < a; ++k)
    if (std::abs(BO[k + std::size_t(a) * natoms]) > thresh) partners[m++] = k;
  std::string line = " ";
  for (int j = 0; j < m; ++j) {
    if (j > 0 && j % 3 == 0) {
      o.both(rtrim(line));
      line.clear();
    }
    const int k = partners[j];
    line += fmt::ff("(I4,'  -',I4,1X,F8.4)", {a + 1, k + 1, BO[k + std::size_t(a) * natoms]}) + "  ";
  }
  o.both(rtrim(line));
}

// Steps common to the Mulliken and Löwdin analyses on the product P.
void analyse(const Out& o, bool occupancies, int natoms, std::span<const std::string> symbols,
             const double* Z, int nbf, bool open, double thresh, const int* nfa, const double* P,
             int* partners, double* v, double* BO) {
  if (occupancies) {
    o.out("");
    o.out("  gross orbital occupancies");
    for (int i = 0; i < nbf; ++i)
      o.out(fmt::ff("(1X,I5,2X,F12.6)", {i + 1, P[i + std::size_t(i) * nbf]}));
  }
  std::vector<double> gross(static_cast<std::size_t>(natoms)), self(static_cast<std::size_t>(natoms));
  popbonds(natoms, nbf, nfa, P, gross.data(), BO, self.data());
  o.both("");
  o.both(std::string(18, ' ') + "atomic charges");
  // The charge is the nuclear charge less the gross population: Z = 8 with 8.4 electrons prints
  // -0.4.
  for (int a = 0; a < natoms; ++a) o.both(atom_line(a + 1, symbols[a], Z[a] - gross[a]));
  o.both("");
  o.both(fmt::ff("('  Bond Orders of magnitude greater than ',F7.4)", {thresh}));
  // The first atom has no lower-numbered partner, so the loop starts at the second and each pair
  // is printed once.
  for (int a = 1; a < natoms; ++a) bond_lines(o, natoms, a, BO, thresh, partners);
  for (int a = 0; a < natoms; ++a) {
    double s = 0.0;
    // The diagonal of BO is zero, so the column sum holds bonds to other atoms only.
    for (int k = 0; k < natoms; ++k) s += BO[k + std::size_t(a) * natoms];
    v[a] = s;
  }
  o.both("");
  if (!open) {
    o.both(std::string(18, ' ') + "atomic valencies");
    for (int a = 0; a < natoms; ++a) o.both(atom_line(a + 1, symbols[a], v[a]));
  } else {
    o.both(std::string(18, ' ') + "atomic and free valencies");
    for (int a = 0; a < natoms; ++a)
      o.both(atom_line(a + 1, symbols[a], v[a]) +
             fmt::ff("(2X,F12.6)", {2.0 * gross[a] - self[a] - v[a]}));
  }
}

}  // namespace

// C must not overlap A or B, since BLAS writes it while still reading them. Its old contents are
// ignored.
void popmul(int n, const double* A, const double* B, double* C) {
  if (n < 1) return;
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, n, n, n, 1.0, A, n, B, n, 0.0, C, n);
}

void popbonds(int natoms, int nbf, const int* nfa, const double* P, double* gross, double* BO,
              double* self) {
  std::vector<int> first(std::size_t(natoms) + 1, 0);
  // Running offsets of each atom's functions: nfa = 5, 1, 1 gives 0, 5, 6, 7. The functions must
  // already be in atom order.
  for (int a = 0; a < natoms; ++a) first[a + 1] = first[a] + nfa[a];
  std::fill_n(BO, std::size_t(natoms) * natoms, 0.0);
  for (int a = 0; a < natoms; ++a) {
    double g = 0.0;
    for (int mu = first[a]; mu < first[a + 1]; ++mu) g += P[mu + std::size_t(mu) * nbf];
    gross[a] = g;
    for (int k = 0; k <= a; ++k) {
      double s = 0.0;
      // Swapping the two atoms gives the same sum even when P is not symmetric, as D S is not in
      // general. Computing k <= a and mirroring is therefore enough.
      for (int mu = first[a]; mu < first[a + 1]; ++mu)
        for (int nu = first[k]; nu < first[k + 1]; ++nu)
          s += P[mu + std::size_t(nu) * nbf] * P[nu + std::size_t(mu) * nbf];
      if (k == a) {
        self[a] = s;
      } else {
        BO[a + std::size_t(k) * natoms] = s;
        BO[k + std::size_t(a) * natoms] = s;
      }
    }
  }
}

// The word is cut or padded to eight characters. "mulliken" and "standard" must match in full,
// while "full", "lowdin" and "chelp" match as prefixes, all in lower case. "standard" selects
// Mulliken and Löwdin without CHELP; an unknown word selects no analysis.
PopChoice pop_choice(std::string_view method, int iprint) {
  std::string m(method.substr(0, std::min<std::size_t>(8, method.size())));
  m.resize(8, ' ');
  const bool full = m.compare(0, 4, "full") == 0;
  PopChoice c;
  c.mull = m == "mulliken" || m == "standard" || full;
  c.lowd = m.compare(0, 6, "lowdin") == 0 || m == "standard" || full;
  c.chelp = m.compare(0, 5, "chelp") == 0 || full;
  c.occ = full || iprint > 2;
  return c;
}

void popanal(std::string_view method, int natoms, std::span<const std::string> symbols,
             const double* Z, int nbf, int nalpha, bool open, double thresh, int iprint,
             const int* nfa, double* D, const double* Db, const double* S, const double* Sh,
             double* W, int* scratch, double* v, double* BO, bool sqrt_ok) {
  (void)nalpha;
  const Out o{getivalf(key::iout), getivalf(key::icon)};
  const PopChoice c = pop_choice(method, iprint);
  const bool mull = c.mull, lowd = c.lowd, chelp = c.chelp, occ = c.occ;
  const std::size_t n2 = std::size_t(nbf) * nbf;
  if (open)
    for (std::size_t i = 0; i < n2; ++i) D[i] += Db[i];
  if (mull) {
    o.both("");
    o.both(" ---- MULLIKEN POPULATION ANALYSIS ----");
    popmul(nbf, D, S, W);
    analyse(o, occ, natoms, symbols, Z, nbf, open, thresh, nfa, W, scratch, v, BO);
  }
  if (lowd) {
    o.both("");
    o.both(" ---- LOWDIN POPULATION ANALYSIS ----");
    if (!sqrt_ok) {
      o.both(" Lowdin analysis skipped: overlap matrix is not positive definite");
    } else {
      popmul(nbf, D, Sh, W);
      // The first product needs D intact; only then may D receive the symmetric product.
      popmul(nbf, Sh, W, D);
      analyse(o, occ, natoms, symbols, Z, nbf, open, thresh, nfa, D, scratch, v, BO);
    }
  }
  if (chelp) {
    const std::string job = rtrim(getchvalf(key::jobname));
    runchelp(job, int(job.size()), natoms, symbols, o.iout, o.icon);
  }
  // Runs whatever the method word says. The sizes are 3 natoms coordinates times 3 dipole or 6
  // polarizability components.
  std::vector<double> dipder(9 * std::size_t(natoms)), polder(18 * std::size_t(natoms));
  dipchrg(natoms, symbols, o.iout, o.icon, dipder.data(), polder.data());
}

void dipchrg(int natoms, std::span<const std::string> symbols, int iout, int icon,
             double* dipder, double* polder) {
  const int n3 = 3 * natoms;
  bool gotdip = false, gotpol = false;
  RdDERIV(n3, dipder, polder, gotdip, gotpol);
  if (!gotdip) return;
  const Out o{iout, icon};
  o.both("");
  o.both(" ---- Atomic charges from DIPOLE DERIVATIVES ----");
  o.both("");
  for (int a = 0; a < natoms; ++a) {
    // T(3A-2, 1) + T(3A-1, 2) + T(3A, 3), T(i, c) at [(c-1) n3 + i-1].
    const double q = (dipder[3 * a] + dipder[3 * a + 1 + n3] + dipder[3 * a + 2 + 2 * n3]) / 3.0;
    o.both(atom_line(a + 1, symbols[a], q));
  }
}

}  // namespace xal
