// Symmetry labels of normal modes.
#include "vibrations/modesym.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/units.h"
#include "molecule/symalgebra.h"

namespace xal {

// Builds the character table in the order generators, group closure, representations, matrices,
// characters; each step uses results of earlier ones. nirrep stays 0 on an early return, and
// ModeSYM then finds no label to match.
void IrrepLBL(int K, int nt, std::string_view group, double* ops, long long lscr, double* scr,
              int& nirrep, double* chars, std::span<std::string> names) {
  const long long need = (long long)K * K * nt + 3LL * K * K + K + 3LL * nt + 27;
  memneed(lscr, need, 8, "IrrepLBL");
  // Padding to four characters lets the comparisons below match shorter names too.
  std::string name(group.substr(0, std::min<std::size_t>(4, group.size())));
  name.resize(4, ' ');
  // The infinite linear groups are replaced by finite ones. The closure check below then needs nt
  // to equal the order of the substitute, 24 for d6h and 12 for c6v.
  if (name == "d*h ") name = "d6h ";
  if (name == "c*v ") name = "c6v ";

  // Scratch: the generators (27), the generator matrices (3 K^2) and the
  // element matrices of every representation (K^2 NT).
  double* gens = scr;
  double* genmats = gens + 27;
  double* work = genmats + 3 * K * K;
  std::vector<int> inv(std::size_t(nt) + 1), reca(std::size_t(nt) + 1), recb(std::size_t(nt) + 1);
  std::vector<int> dims(static_cast<std::size_t>(K));
  std::vector<std::string> labs(static_cast<std::size_t>(K));
  char letter = ' ', modifier = ' ';
  int order = 0, ngen = 0, ierr = 0, h = 0, ierr2 = 0;
  nirrep = 0;
  grpsym(name, letter, modifier, order);
  grpgen(letter, order, modifier, gens, ngen, ierr);
  grpclos(gens, ngen, ops, h, nt, 1e-5, inv.data(), reca.data(), recb.data(), ierr2);
  // The characters are used together with the caller's nt operations, so a closure of another size
  // cannot be used.
  if (ierr2 != 0 || h != nt) return;
  int nrep = 0, s2 = 0, s1 = 0;
  getrep(letter, order, modifier, nrep, labs, dims.data(), K, s2, s1);
  if (nrep < 1) return;
  grpmats(letter, order, modifier, gens, ngen, s2, nrep, labs, dims.data(), genmats);
  grpchar(h, reca.data(), recb.data(), nrep, s2, dims.data(), chars, work, genmats);
  nirrep = nrep;
  for (int r = 0; r < nrep && r < int(names.size()); ++r) names[r] = labs[r];
}

// Computes the character of each mode under each operation, matches sums of these against the
// irreducible representations, then derives the activities from the matched characters. mchar is
// both a work array and the link between those steps. w1 and w2 each need 3N words.
void ModeSYM(int natoms, int m, int nirrep, int nt, int iprint, const double* ops, const int* img,
             const double* chars, std::span<const std::string> names, const double* modes,
             const double* freqs, double* mchar, double* w1, double* w2,
             std::span<std::string> labels, std::span<std::string> iract,
             std::span<std::string> ramact) {
  const int n = 3 * natoms;
  bool images_ok = true;
  for (std::size_t k = 0; k < std::size_t(natoms) * nt; ++k)
    if (img[k] < 1 || img[k] > natoms) images_ok = false;

  // 1. chi(k, mode) = (R_k v, moved to the image atoms) . v
  if (images_ok) {
    for (int md = 0; md < m; ++md) {
      const double* v = modes + std::size_t(md) * n;
      for (int k = 0; k < nt; ++k) {
        for (int i = 0; i < n; ++i) w1[i] = v[i];
        rotxyz(w2, ops + 9 * std::size_t(k), w1, natoms);
        double s = 0.0;
        for (int j = 0; j < natoms; ++j) {
          const int b = img[std::size_t(k) * natoms + j] - 1;
          for (int c = 0; c < 3; ++c) s += w2[3 * j + c] * v[3 * b + c];
        }
        // For a normalised mode the identity gives 1, and a nondegenerate mode gives close to +1
        // or -1 for the other operations.
        mchar[std::size_t(md) * nt + k] = s;
      }
    }
  }
  for (int md = 0; md < m; ++md) labels[md] = "???";
  if (!images_ok) nirrep = 0;

  // 3. Single modes, then degenerate sets of 2..5 modes.
  auto unlabelled = [&] {
    for (int md = 0; md < m; ++md)
      if (labels[md] == "???") return true;
    return false;
  };
  // d is the number of extra partners, so sets of one mode are tried first and sets of five last.
  // Partners must be neighbours in the mode order.
  for (int d = 0; d <= 4 && unlabelled(); ++d) {
    for (int i = 0; i + d < m;) {
      if (labels[i] != "???") {
        ++i;
        continue;
      }
      int found = -1;
      for (int j = 0; j < nirrep && found < 0; ++j) {
        bool ok = true;
        for (int k = 0; k < nt && ok; ++k) {
          double s = 0.0;
          for (int t = 0; t <= d; ++t) s += mchar[std::size_t(i + t) * nt + k];
          // Only the sum over a degenerate set is a character. Two E modes of c3v may each give
          // -0.5 under the threefold rotation, and together the tabulated -1. The tolerance of 0.2
          // absorbs numerical noise in the modes.
          ok = std::abs(s - chars[std::size_t(j) * nt + k]) <= 0.2;
        }
        if (ok) found = j;
      }
      if (found < 0) {
        ++i;
        continue;
      }
      for (int t = 0; t <= d; ++t) {
        labels[i + t] = names[found].substr(0, 3);
        // Each mode of the set takes the tabulated characters of the whole representation, because
        // the selection rules below need those and not its own share.
        for (int k = 0; k < nt; ++k)
          mchar[std::size_t(i + t) * nt + k] = chars[std::size_t(found) * nt + k];
      }
      i += d + 1;
    }
  }
  if (unlabelled() && iprint >= 1)
    io::write_line(getivalf(key::iout), "**WARNING** Incomplete Symmetry Analysis of Normal Modes");

  // 5, 6. Selection rules from the characters of the dipole and the
  // polarizability.
  for (int md = 0; md < m; ++md) {
    if (labels[md] == "???") {
      iract[md] = ramact[md] = "???";
      continue;
    }
    // Counts how often the mode's representation occurs in the dipole and in the polarizability,
    // as the sum of character products over the operations divided by nt.
    double aIR = 0.0, aRa = 0.0;
    for (int k = 0; k < nt; ++k) {
      const double* R = ops + 9 * std::size_t(k);
      const double r11 = R[0], r22 = R[4], r33 = R[8];
      // The matrices are stored by columns, so R[3] is row 1, column 2.
      const double r12 = R[3], r21 = R[1], r13 = R[6], r31 = R[2], r23 = R[7], r32 = R[5];
      const double cmu = r11 + r22 + r33;
      // Character of a symmetric second-rank tensor: 6 for the identity, 2 for a twofold rotation.
      const double calpha = r11 * r11 + r22 * r22 + r33 * r33 + r11 * r22 + r11 * r33 + r22 * r33 +
                            r12 * r21 + r13 * r31 + r23 * r32;
      aIR += cmu * mchar[std::size_t(md) * nt + k];
      aRa += calpha * mchar[std::size_t(md) * nt + k];
    }
    // Rounding removes small errors in the count. For A2 in c2v the dipole sum is 3 - 1 - 1 - 1 =
    // 0, "NO", and the polarizability sum is 6 + 2 - 2 - 2 = 4, which over nt = 4 gives 1, "YES".
    iract[md] = std::round(aIR / nt) > 0 ? "YES" : "NO ";
    ramact[md] = std::round(aRa / nt) > 0 ? "YES" : "NO ";
  }
  (void)freqs;
}

}  // namespace xal
