/*
 * Describes the wave function to the kit as a series of numbered records, each passed to NBWRIT
 * with its word count. Geometry and basis come from the memory pool and the shell table, matrices
 * and orbitals from the job's tapes, and sizes and flags are stored in the kit's state along the
 * way. The control file decides whether one closed-shell set or separate alpha and beta sets are
 * read. The shell table is walked twice, first for the function labels and shell totals, then for
 * the exponents and coefficients, and both walks must expand general contractions in the same way.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "jobfiles/control.h"
#include "jobfiles/tapes.h"
#include "properties/population/nbo.h"

namespace xal::nbo {

namespace {

constexpr int kMaxAtoms = 200, kMaxFunctions = 2000;

// Labels of the functions of a shell by its function count; fatal for
// the shapes the kit does not take.
std::vector<int> shell_labels(int nfun) {
  // The place in a list is the place of the function in its shell: the second function of a shell
  // of six gets label 204, not 202. Reordering a list would attach labels to the wrong functions.
  switch (nfun) {
    case 1: return {1};
    case 3: return {101, 102, 103};
    case 4: return {1, 101, 102, 103};
    case 6: return {201, 204, 206, 202, 203, 205};
    case 5: return {255, 254, 251, 252, 253};
    case 10: return {301, 302, 303, 304, 305, 306, 307, 308, 309, 310};
    case 7: fatalerr(1, "FEAOIN", " Pure F functions not yet supported.");
    case 15: fatalerr(1, "FEAOIN", "G functions not yet supported.");
    default: fatalerr(1, "FEAOIN", "erroneus max value");
  }
}

// The coefficient array (0 s, 1 p, 2 d, 3 f, 4 g) of a shell type.
int coef_array(int type) {
  switch (type) {
    case 1: return 0;
    case 2: return 1;
    case 4:
    case 5: return 2;
    case 6:
    case 7: return 3;
    // Type 3 would land here too, but FEAOIN fills its s and p coefficients itself and does not
    // call this for it.
    default: return 4;
  }
}

// Open shell: beta electrons or a multiplicity other than 1 in .control.
bool open_shell() {
  constexpr int kUnit = 1;
  const std::string path = getchtrim(key::jobname) + ".control";
  if (io::open(kUnit, path, {io::Status::Old}) != 0)
    fatalerr(1, "NBO Analysis", "Unable to open file " + path);
  const int nbeta = ctl_int(kUnit, "$nbeta");
  const int mult = ctl_int(kUnit, "$multiplicity");
  io::close(kUnit);
  // A nonzero beta count is enough by itself: 5 beta electrons with multiplicity 1 is treated as
  // open, and so is no beta count with multiplicity 2. Only zero beta and multiplicity 1 give the
  // closed-shell records.
  return nbeta > 0 || mult != 1;
}

std::vector<double> tape(int n, int unit, std::string_view name) {
  // A count of zero or less gives an empty vector and leaves the tape unread.
  std::vector<double> v(std::size_t(n > 0 ? n : 0));
  if (n > 0) REA(v.data(), n, unit, name);
  return v;
}

Record reals(std::vector<double> v) {
  Record r;
  r.reals = std::move(v);
  return r;
}

}  // namespace

void nbofeed(double* work, int* iwork, long long length, std::array<int, 10>& opts) {
  const int ncs = getivalf(key::ncs);
  FEAOIN(work, iwork, length, opts, pool_ints(getivalf(key::ictr), 12 * PoolWord(ncs)).data());
}

void FEAOIN(double*, int*, long long, std::array<int, 10>& opts, const int* inx) {
  Kit& k = kit();
  KitState& s = k.state;
  const int iout = getivalf(key::iout);
  // Record 2: the title as eight words of eight characters.
  {
    std::string title = chvalexf(key::titl) ? getchvalf(key::titl) : std::string("XAL CALCULATION");
    title = pad(title, 64);
    Record r;
    // Just the first 64 characters of the title reach the kit; the padding before this keeps
    // substr in range for a short title.
    for (int w = 0; w < 8; ++w) r.words.push_back(title.substr(8 * std::size_t(w), 8));
    k.NBWRIT(r, 8, 2);
  }
  const int na = getivalf(key::na), ndum1 = getivalf(key::ndum1), ndum2 = getivalf(key::ndum2);
  const int ncf = getivalf(key::ncf);
  // Dummies of the first kind are left out of the kit's atoms, those of the second kind stay in.
  // With na = 10, ndum1 = 2 and ndum2 = 3 the kit sees 8 atoms, 5 of them real.
  const int natoms = na - ndum1;
  s.natoms = natoms;
  s.ndim = s.nbas = ncf;
  if (natoms > kMaxAtoms) {
    io::write_line(iout, "");
    io::write_line(iout, "  ***ERROR*** Too Many atoms for NBO analysis");
    io::write_line(iout, fmt::ff("('     System has ',I4,' atoms;  Maximum Allowed is ',I4)",
                                 {natoms, kMaxAtoms}));
  }
  if (ncf > kMaxFunctions) {
    io::write_line(iout, "");
    io::write_line(iout, "  ***ERROR*** Too Many basis functions for NBO analysis");
    io::write_line(iout, fmt::ff("('   System has ',I5,' functions;  Maximum Allowed is ',I5)",
                                 {ncf, kMaxFunctions}));
  }
  // The stop comes after both tests so that a job over both limits gets both messages.
  if (natoms > kMaxAtoms || ncf > kMaxFunctions) fatalerr(1, "NBO Analysis", "  System too big");
  // The state outlives a single feed, so these flags are reset before the open-shell branch may
  // set two of them again.
  s.wfflags.fill(false);
  s.fourth = 0;
  s.switches = {false, false, true};
  if (opts[1] == 0) {
    io::write_line(s.iprint, "");
    io::write_line(s.iprint, " Analyzing the SCF density");
  }
  {
    Record r;
    r.ints = {natoms, ncf, ncf, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    k.NBWRIT(r, 12, 3);
  }
  k.NBWRIT(reals({0.0, 0.0}), 2, 8);

  const double angs = getrvalf(key::angs);
  if (getivalf(key::npsp) > 0) s.pseudo = true;
  // Atoms: the real ones, then the second-kind dummies (ghosts) as atom 0.
  const int nreal = na - ndum1 - ndum2;
  const double* nuc = pool_doubles(getivalf(key::inuc), 5 * PoolWord(na)).data();
  std::vector<int> iz, iq;
  std::vector<double> xyz;
  std::vector<int> kitatom(std::size_t(na) + 1, 0);  // centre (1-based) -> kit atom
  for (int c = 0; c < na; ++c) {
    // The centres are stored as real atoms, first-kind dummies, then ghosts. In the example of 10
    // centres, c = 5 and 6 are skipped and centre 8 becomes kit atom 6, which is why function
    // centres must go through kitatom.
    if (c >= nreal && c < nreal + ndum1) continue;
    const double* rec = nuc + 5 * std::size_t(c);
    int z = 0, q = 0;
    if (c < nreal) {
      // The atomic number comes from the label and the charge from the first word of the nuclear
      // record, cut toward zero, so the two need not agree. Ghosts keep 0 for both.
      std::string sym = atom_label(rec);
      symtoz(sym, z);
      q = int(std::trunc(rec[0]));
    }
    iz.push_back(z);
    iq.push_back(q);
    // The dipole integrals below are divided by the same factor; the two must change together to
    // stay in one length unit.
    for (int x = 1; x <= 3; ++x) xyz.push_back(rec[x] / angs);
    kitatom[std::size_t(c) + 1] = int(iz.size());
  }
  k.NBWRIT(reals(xyz), 3 * natoms, 9);

  // Record 4: atoms and labels of the functions, shell by shell (each
  // general contraction again).
  const int ncs = getivalf(key::ncs);
  std::vector<int> fatom, flabel;
  int nshell = 0, nexp = 0;
  for (int sh = 0; sh < ncs; ++sh) {
    const int* w = inx + 12 * std::size_t(sh);
    const std::vector<int> lab = shell_labels(w[2]);
    // A shell counts once per contraction: 3 functions, w[3] = 1 and 6 primitives add 2 shells, 6
    // functions and 12 exponents. These totals size record 5.
    const int ngc = w[3] + 1, nprim = w[4] - w[0];
    for (int g = 0; g < ngc; ++g) {
      for (int l : lab) {
        fatom.push_back(kitatom[std::size_t(w[1])]);
        flabel.push_back(l);
      }
      ++nshell;
      nexp += nprim;
    }
  }
  {
    Record r;
    r.ints = iz;
    r.ints.insert(r.ints.end(), iq.begin(), iq.end());
    r.ints.insert(r.ints.end(), fatom.begin(), fatom.end());
    r.ints.insert(r.ints.end(), flabel.begin(), flabel.end());
    k.NBWRIT(r, 2 * (natoms + ncf), 4);
  }

  // Symmetric matrices travel as packed triangles, orbital coefficients as full squares. The limit
  // of 2000 functions checked above keeps n2 at 4000000 or less, well within an int.
  const int ntri = ncf * (ncf + 1) / 2, n2 = ncf * ncf;
  k.NBWRIT(reals(tape(ntri, 1, "s matrix")), ntri, 10);
  const std::vector<double> kin = tape(ntri, 1, "kinetic ");
  k.NBWRIT(reals(kin), ntri, 18);
  std::vector<double> v = tape(ntri, 1, "h0-mtx  ");
  // The tape holds the whole one-electron matrix; taking off the kinetic part leaves the potential
  // part for record 19.
  for (int i = 0; i < ntri; ++i) v[i] -= kin[i];
  k.NBWRIT(reals(v), ntri, 19);

  if (!open_shell()) {
    k.NBWRIT(reals(tape(ntri, 4, "den0_rhf")), ntri, 20);
    if (s.fock) k.NBWRIT(reals(tape(ntri, 4, "fock_rhf")), ntri, 30);
    k.NBWRIT(reals(tape(n2, 4, "evec_rhf")), n2, 40);
  } else {
    s.wfflags[1] = s.wfflags[3] = true;
    k.NBWRIT(reals(tape(ntri, 4, "dena_uhf")), ntri, 20);
    k.NBWRIT(reals(tape(ntri, 4, "denb_uhf")), ntri, 21);
    if (s.fock) {
      k.NBWRIT(reals(tape(ntri, 4, "foca_uhf")), ntri, 30);
      k.NBWRIT(reals(tape(ntri, 4, "focb_uhf")), ntri, 31);
    }
    k.NBWRIT(reals(tape(n2, 4, "evea_uhf")), n2, 40);
    k.NBWRIT(reals(tape(n2, 4, "eveb_uhf")), n2, 41);
  }
  const char* dip[3] = {"aoX     ", "aoY     ", "aoZ     "};
  for (int c = 0; c < 3; ++c) {
    std::vector<double> d = tape(ntri, 1, dip[c]);
    for (double& x : d) x /= angs;
    k.NBWRIT(reals(d), ntri, 50 + c);
  }

  // Record 5: shell and exponent counts, per shell its functions,
  // primitives and first exponent; then exponents and s, p, d, f, g
  // coefficients, one word per exponent.
  int lastprim = 0;
  // The largest end index over the shells is the number of primitive rows that the view of the
  // basis must cover.
  for (int sh = 0; sh < ncs; ++sh) lastprim = std::max(lastprim, inx[12 * std::size_t(sh) + 4]);
  const double* bas = pool_doubles(getivalf(key::ibas), 13 * PoolWord(lastprim)).data();
  Record r;
  r.ints = {nshell, nexp};
  std::vector<int> nf, np, first;
  // Six blocks of nexp words: exponents, then s, p, d, f, g. With nexp = 10, a type 2 shell at e =
  // 4 fills words 4 and 24; coefficients of the other kinds stay 0.
  r.reals.assign(6 * std::size_t(nexp), 0.0);
  int e = 0;
  for (int sh = 0; sh < ncs; ++sh) {
    const int* w = inx + 12 * std::size_t(sh);
    const int ngc = w[3] + 1, p0 = w[0], nprim = w[4] - w[0], type = w[11];
    for (int g = 0; g < ngc; ++g) {
      nf.push_back(w[2]);
      np.push_back(nprim);
      first.push_back(e + 1);
      for (int p = 0; p < nprim; ++p, ++e) {
        // The exponents are repeated for each general contraction; only the coefficient column, 1
        // + g, moves on. e runs on over all shells and ends at nexp.
        const double* row = bas + 13 * std::size_t(p0 + p);
        r.reals[e] = row[0];
        if (type == 3) {
          r.reals[std::size_t(nexp) * 1 + e] = row[1];
          r.reals[std::size_t(nexp) * 2 + e] = row[2];
        } else {
          r.reals[std::size_t(nexp) * (1 + coef_array(type)) + e] = row[1 + g];
        }
      }
    }
  }
  r.ints.insert(r.ints.end(), nf.begin(), nf.end());
  r.ints.insert(r.ints.end(), np.begin(), np.end());
  r.ints.insert(r.ints.end(), first.begin(), first.end());
  // The count covers integers and reals together: 2 shells and 6 exponents make 2 + 6 + 36 = 44
  // words.
  k.NBWRIT(r, 2 + 3 * nshell + 6 * nexp, 5);
}

}  // namespace xal::nbo
