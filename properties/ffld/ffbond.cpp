// Bond perception of the two force fields (uffbond, sybbond: one design,
// the differences named where they act), the bond summary ffbsum and the
// aromatic rule ffarom.
//
// The pair loops of the rules visit the bonds found in step 2 through
// neighbour lists, in the order of the full pair loops (j ascending, then
// i < j ascending), so every change takes effect for the pairs after it as
// in a scan of the whole matrix.
#include <cmath>
#include <string>
#include <vector>

#include "framework/fortfmt.h"
#include "framework/units.h"
#include "properties/ffld/ffint.h"
#include "properties/ffld/fftables.h"
#include "properties/ffld/ffld.h"

namespace xal {

namespace {

using ffld::at;

// Bond order by bond code 1..5.
constexpr double kBondOrder[6] = {0.0, 1.0, 2.0, 3.0, 1.0, 1.5};

constexpr int kZC = 6, kZN = 7, kZO = 8, kZP = 15, kZS = 16;

// Carbon sums above this make the collected double bonds aromatic.
constexpr double kCarbonTarget = 4.5;
constexpr double kNitrogenTarget = 3.0;
constexpr double kCarbonAromatic = 4.4;

enum class Variant { Uff, Sybyl };

bool in_table(Variant v, int z) {
  return z >= 1 && z <= (v == Variant::Uff ? ffld::kUffMaxZ : ffld::kSybMaxZ);
}
int valence(Variant v, int z) {
  if (!in_table(v, z)) return 0;
  return v == Variant::Uff ? ffld::uff_valence(z) : ffld::syb_valence(z);
}
double bond_radius(Variant v, int z) {
  return v == Variant::Uff ? double(ffld::uff_bond_radius(z)) : ffld::syb_bond_radius(z);
}

// Bond code of a C-C, C-N or N-N pair at distance d by the length rule; 0
// for other element pairs (their code stays open).
int length_code(int za, int zb, double d) {
  if (za > zb) std::swap(za, zb);
  if (za == kZC && zb == kZC) {
    if (d >= 1.17 && d < 1.22) return kBondTriple;
    if (d >= 1.30 && d < 1.38) return kBondDouble;
    if (d >= 1.38 && d < 1.42) return kBondAromatic;
    return kBondSingle;
  }
  if (za == kZC && zb == kZN) {
    if (d >= 1.19 && d < 1.33) return kBondDouble;
    if (d >= 1.33 && d < 1.38) return kBondAromatic;
    return kBondSingle;
  }
  if (za == kZN && zb == kZN) {
    if (d >= 1.22 && d < 1.28) return kBondDouble;
    return kBondSingle;
  }
  return 0;
}

void set_code(int n, std::span<int> iconn, int i, int j, int code) {
  iconn[at(n, i, j)] = code;
  iconn[at(n, j, i)] = code;
}

void perceive(Variant v, int n, std::span<const int> iz, std::span<const double> xyz,
              std::span<double> dist, std::span<int> nbond, std::span<int> freev,
              std::span<int> iconn, int& ierr) {
  const bool uff = v == Variant::Uff;
  // 1. Counts and free valences.
  for (int a = 0; a < n; ++a) {
    nbond[std::size_t(a)] = 0;
    freev[std::size_t(a)] = valence(v, iz[std::size_t(a)]);
  }
  // 2. Distances; pairs within the sum of the bonding radii are bonded,
  // code open. Elements beyond the tables bond to nothing.
  // The partners i < j of each atom j: lower[lfirst[j] .. lfirst[j+1]-1].
  std::vector<int> lower, lfirst(std::size_t(n) + 1, 0);
  for (int j = 1; j < n; ++j) {
    const double* rj = xyz.data() + 3 * std::size_t(j);
    const bool jt = in_table(v, iz[std::size_t(j)]);
    const double radj = jt ? bond_radius(v, iz[std::size_t(j)]) : 0.0;
    for (int i = 0; i < j; ++i) {
      const double* ri = xyz.data() + 3 * std::size_t(i);
      const double dx = ri[0] - rj[0], dy = ri[1] - rj[1], dz = ri[2] - rj[2];
      const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
      ffld::check_apart(i, j, d);
      dist[at(n, i, j)] = d;
      dist[at(n, j, i)] = d;
      if (!jt || !in_table(v, iz[std::size_t(i)])) continue;
      if (d <= bond_radius(v, iz[std::size_t(i)]) + radj) {
        set_code(n, iconn, i, j, kBondOpen);
        ++nbond[std::size_t(i)];
        ++nbond[std::size_t(j)];
        lower.push_back(i);
      }
    }
    lfirst[std::size_t(j) + 1] = int(lower.size());
  }
  auto partners = [&](int j) {
    return std::span<const int>(lower.data() + lfirst[std::size_t(j)],
                                std::size_t(lfirst[std::size_t(j) + 1] - lfirst[std::size_t(j)]));
  };
  // 3./4. Atoms without partners; over-valent atoms.
  const int iout = ffld::out_unit();
  bool failed = false;
  for (int a = 0; a < n; ++a) {
    int& fv = freev[std::size_t(a)];
    const int nb = nbond[std::size_t(a)];
    if (nb == 0) {
      io::write_line(iout, " Atom " + fmt::I(a + 1, 2) + " does not appear to be bonded to anything ");
      failed = true;
    } else if (nb > fv) {
      if (uff) {
        const int z = iz[std::size_t(a)];
        if (z == kZN || z == kZP) fv = 5;
        if (z == kZS) fv = nb <= 4 ? 4 : 6;
      } else {
        io::write_line(iout, " Valency of atom " + fmt::I(a + 1, 2) + " exceeds standard valency");
        failed = true;
      }
    }
  }
  if (failed) {
    io::write_line(iout, "");
    io::write_line(iout, "  ***ERROR*** Unable to determine connectivities. Data must be read in");
    ierr = -1;
    return;
  }
  if (n < 2) return;
  auto open = [&](int i, int j) { return iconn[at(n, i, j)] < 0; };
  // 5. Terminal rule: an atom with one open bond gives it its free valence.
  // (UFF: the partner's free valence not below 0; Sybyl: it may go
  // negative, and a negative code stays open.)
  for (bool changed = true; changed;) {
    changed = false;
    for (int j = 1; j < n; ++j)
      for (const int i : partners(j)) {
        if (!open(i, j)) continue;
        int term, other;
        if (nbond[std::size_t(j)] == 1) {
          term = j, other = i;
        } else if (nbond[std::size_t(i)] == 1) {
          term = i, other = j;
        } else {
          continue;
        }
        const int code = freev[std::size_t(term)];
        set_code(n, iconn, i, j, code);
        int& fo = freev[std::size_t(other)];
        fo -= code;
        if (uff && fo < 0) fo = 0;
        freev[std::size_t(term)] = 0;
        nbond[std::size_t(term)] = 0;
        --nbond[std::size_t(other)];
        changed = true;
      }
  }
  // 6. Single-bond rule: an atom whose open bonds equal its free valence
  // makes its open bonds to lower-numbered atoms single.
  for (int j = 1; j < n; ++j) {
    if (nbond[std::size_t(j)] == 0 || nbond[std::size_t(j)] != freev[std::size_t(j)]) continue;
    for (const int i : partners(j)) {
      if (!open(i, j)) continue;
      set_code(n, iconn, i, j, kBondSingle);
      --freev[std::size_t(i)], --nbond[std::size_t(i)];
      --freev[std::size_t(j)], --nbond[std::size_t(j)];
    }
  }
  // 7. Nothing left open by the counts: done.
  bool any = false;
  for (int a = 0; a < n && !any; ++a) any = nbond[std::size_t(a)] != 0;
  if (!any) return;
  // 8. Length rule.
  for (int j = 1; j < n; ++j)
    for (const int i : partners(j)) {
      if (!open(i, j)) continue;
      const int code = length_code(iz[std::size_t(i)], iz[std::size_t(j)], dist[at(n, i, j)]);
      if (code != 0) set_code(n, iconn, i, j, code);
    }
  // 9. Aromatic rule.
  ffarom(n, iz, iconn);
  // 10. Amide rule (UFF): N with three positive bonds, next to a carbon
  // that has a double bond to an oxygen.
  if (!uff) return;
  for (int a = 0; a < n; ++a) {
    if (iz[std::size_t(a)] != kZN) continue;
    int mx, nb, nv;
    ffbsum(n, iconn, a + 1, mx, nb, nv);
    if (nb != 3) continue;
    for (int c = 0; c < n; ++c) {
      if (iconn[at(n, a, c)] == 0 || iz[std::size_t(c)] != kZC) continue;
      bool carbonyl = false;
      for (int o = 0; o < n && !carbonyl; ++o)
        carbonyl = iconn[at(n, c, o)] == kBondDouble && iz[std::size_t(o)] == kZO;
      if (carbonyl) set_code(n, iconn, a, c, kBondAmide);
    }
  }
}

}  // namespace

void uffbond(int n, std::span<const int> iz, std::span<const double> xyz, std::span<double> dist,
             std::span<int> nbond, std::span<int> freev, std::span<int> iconn, int& ierr) {
  perceive(Variant::Uff, n, iz, xyz, dist, nbond, freev, iconn, ierr);
}

void sybbond(int n, std::span<const int> iz, std::span<const double> xyz, std::span<double> dist,
             std::span<int> nbond, std::span<int> freev, std::span<int> iconn, int& ierr) {
  perceive(Variant::Sybyl, n, iz, xyz, dist, nbond, freev, iconn, ierr);
}

void ffbsum(int n, std::span<const int> iconn, int k, int& maxcode, int& nb, int& nv) {
  maxcode = nb = 0;
  double sum = 0.0;
  const int* col = iconn.data() + at(n, 0, k - 1);
  for (int j = 0; j < n; ++j) {
    const int c = col[j];
    if (c <= 0) continue;
    if (c > maxcode) maxcode = c;
    ++nb;
    sum += kBondOrder[c];
  }
  nv = int(std::floor(sum + 0.5));
}

void ffarom(int n, std::span<const int> iz, std::span<int> iconn) {
  struct Bond {
    int partner, code;
  };
  Bond bonds[4];
  for (int a = 0; a < n; ++a) {
    const int z = iz[std::size_t(a)];
    if (z != kZC && z != kZN) continue;
    const double target = z == kZC ? kCarbonTarget : kNitrogenTarget;
    // 1. The positive bonds, by partner; more than four: left alone.
    int nb = 0;
    double s = 0.0;
    bool crowded = false;
    for (int k = 0; k < n; ++k) {
      const int c = iconn[at(n, k, a)];
      if (c <= 0) continue;
      if (nb == 4) {
        crowded = true;
        break;
      }
      bonds[nb++] = {k, c};
      s += kBondOrder[c];
    }
    if (crowded) continue;
    // 2. Double bonds to C or N become aromatic while the sum is too high
    // (the collected codes are not refreshed).
    if (s > target) {
      for (bool qualified = true; qualified && s > target;) {
        qualified = false;
        for (int b = 0; b < nb; ++b) {
          const int zp = iz[std::size_t(bonds[b].partner)];
          if (bonds[b].code != kBondDouble || (zp != kZC && zp != kZN)) continue;
          set_code(n, iconn, a, bonds[b].partner, kBondAromatic);
          s -= 0.5;
          qualified = true;
        }
      }
    }
    // 3. Carbon: a sum above 4.4 makes every collected double bond aromatic.
    if (z == kZC && s > kCarbonAromatic)
      for (int b = 0; b < nb; ++b)
        if (bonds[b].code == kBondDouble) set_code(n, iconn, a, bonds[b].partner, kBondAromatic);
  }
}

}  // namespace xal
