/*
 * Finds bonds from the distances between atoms and gives atoms force-field type numbers from those
 * bonds. connectivity copies a model into Angstrom work arrays, lets one detector fill a
 * ConnMatrix (mode -1 the radius ratio, 0 the Sybyl path, other values the UFF path) and then
 * writes the bonds into the model. The Sybyl and UFF paths share detect, which settles orders by
 * valence first and by length only for what is left. tavs_ffld_atom_type instead rebuilds the
 * matrix from stored bonds before typing.
 */
#include "viewer/core/connect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>

#include "viewer/core/fftypes.h"
#include "viewer/core/textin.h"

namespace orvane {

namespace {

constexpr double kBohrToAngstrom = 0.52917706;

// Covalent radius (Angstrom) and valence by atomic number 1 to 99.
struct RadVal {
  // Two atoms bond when their distance is at most the sum of their r, as 0.85 + 0.6 = 1.45 for
  // C-H.
  double r;
  int v;
};
constexpr RadVal kBondTable[] = {
    {0.6, 1},   {0.9, 4},  {1.25, 1}, {1, 2},     {0.9, 3},  {0.85, 4}, {0.75, 3},  {0.75, 2},
    {0.75, 1},  {0.95, 4}, {1.6, 1},  {1.4, 2},   {1.3, 3},  {1.2, 4},  {1.15, 3},  {1.1, 2},
    {1.05, 1},  {1.05, 4}, {2, 1},    {1.8, 2},   {1.6, 3},  {1.5, 4},  {1.45, 5},  {1.4, 6},
    {1.4, 5},   {1.4, 4},  {1.35, 3}, {1.35, 2},  {1.4, 1},  {1.3, 2},  {1.35, 3},  {1.3, 4},
    {1.3, 3},   {1.25, 2}, {1.25, 1}, {1.22, 4},  {2.3, 1},  {2.2, 2},  {1.75, 3},  {1.65, 4},
    {1.55, 5},  {1.55, 6}, {1.45, 5}, {1.55, 4},  {1.4, 3},  {1.4, 2},  {1.45, 1},  {1.5, 2},
    {1.55, 3},  {1.45, 4}, {1.45, 3}, {1.42, 2},  {1.4, 1},  {1.35, 4}, {2.7, 1},   {2.45, 2},
    {2, 3},     {1.9, 3},  {1.9, 3},  {1.85, 3},  {1.85, 3}, {1.85, 3}, {1.8, 3},   {1.78, 3},
    {1.78, 3},  {1.75, 3}, {1.75, 3}, {1.72, 3},  {1.72, 3}, {1.7, 3},  {1.72, 3},  {1.7, 4},
    {1.6, 5},   {1.6, 6},  {1.45, 5}, {1.45, 4},  {1.45, 3}, {1.45, 2}, {1.35, 1},  {1.4, 2},
    {1.6, 3},   {1.55, 2}, {1.58, 3}, {1.58, 2},  {1.6, 1},  {1.5, 4},  {3, 1},     {2.6, 2},
    {2, 3},     {1.8, 4},  {1.78, 4}, {1.75, 4},  {1.7, 4},  {1.7, 4},  {1.7, 4},   {1.9, 3},
    {1.85, 3},  {1.8, 3},  {1.9, 3}};
constexpr int kBondTableMax = int(std::size(kBondTable));  // Es

constexpr double kVardisRadius[] = {
    0.31, 0.2,  1.4,  0.97, 0.85, 0.77, 0.69, 0.65, 0.61, 0.55, 1.67, 1.4,  1.21, 1.1,  1.03,
    1.01, 0.99, 0.8,  2.08, 1.77, 1.52, 1.38, 1.3,  1.33, 1.39, 1.32, 1.3,  1.28, 1.36, 1.33,
    1.28, 1.23, 1.17, 1.15, 1.14, 1.1,  2.23, 1.96, 1.71, 1.51, 1.39, 1.45, 1.45, 1.28, 1.35,
    1.35, 1.56, 1.51, 1.49, 1.43, 1.41, 1.37, 1.36, 1.3,  2.42, 2.06, 1.82, 1.72, 1.72, 1.72,
    1.72, 1.72, 1.7,  1.67, 1.62, 1.62, 1.62, 1.62, 1.62, 1.62, 1.62, 1.52, 1.41, 1.4,  1.45,
    1.29, 1.36, 1.31, 1.4,  1.4,  1.45, 1.46, 1.46, 1.45, 1.45, 1.45, 2.5,  2.15, 2,    1.8,
    1.78, 1.75, 1.7,  1.7,  1.7,  1.9,  1.85, 1.8,  1.9,  1.78, 1.75, 1.75, 1.75};
constexpr int kVardisMax = int(std::size(kVardisRadius));  // Lr

constexpr int kH = 1, kB = 5, kC = 6, kN = 7, kO = 8, kP = 15, kS = 16, kTi = 22, kFe = 26,
              kMo = 42, kW = 74, kRe = 75;

bool in_bond_table(int z) { return z >= 1 && z <= kBondTableMax; }

double dist(std::span<const double> xyz, int i, int j) {
  const double* a = &xyz[std::size_t(3 * i)];
  const double* b = &xyz[std::size_t(3 * j)];
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

// Bonded pairs by the radius sum, over atoms sorted along x so that only a
// window of each atom is tested.
template <class Test>
void pairs_within(std::span<const double> xyz, int n, double reach, Test&& test) {
  std::vector<int> order(std::size_t(n > 0 ? n : 0));
  for (int i = 0; i < n; ++i) order[std::size_t(i)] = i;
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    return xyz[std::size_t(3 * a)] < xyz[std::size_t(3 * b)];
  });
  for (std::size_t p = 0; p < order.size(); ++p) {
    const int i = order[p];
    const double xi = xyz[std::size_t(3 * i)];
    for (std::size_t q = p + 1; q < order.size(); ++q) {
      const int j = order[q];
      // The x difference never exceeds the distance, so the first atom further than reach along x
      // ends the window. The caller's reach must cover the longest distance its test can accept,
      // or pairs are lost.
      if (xyz[std::size_t(3 * j)] - xi > reach) break;
      test(std::min(i, j), std::max(i, j));
    }
  }
}

// Order of an undecided bond from its length (C-C, C-N, N-N only); -1 when
// the pair has no windows.
int order_by_length(int za, int zb, double d) {
  // Ordering the pair leaves one case per element combination. A window includes only its lower
  // end: a C-C length of 1.38 gives 5, not 2, and 1.25, between the windows for 3 and 2, gives 1.
  if (za > zb) std::swap(za, zb);
  auto in = [d](double lo, double hi) { return d >= lo && d < hi; };
  if (za == kC && zb == kC) {
    if (in(1.30, 1.38)) return 2;
    if (in(1.17, 1.22)) return 3;
    if (in(1.38, 1.42)) return 5;
    return 1;
  }
  if (za == kC && zb == kN) {
    if (in(1.19, 1.33)) return 2;
    if (in(1.33, 1.38)) return 5;
    return 1;
  }
  if (za == kN && zb == kN) return in(1.22, 1.28) ? 2 : 1;
  return -1;
}

// The shared body of bond (uff false) and bondf (uff true).
void detect(std::span<const int> z, std::span<const double> xyz, ConnMatrix& c, int& status,
            bool uff) {
  const int n = int(z.size());
  // The UFF path widens three radii. rmax below comes from the same function, so the search window
  // grows with them.
  auto radius = [uff](int zz) {
    if (uff && zz == 3) return 1.40;
    if (uff && zz == 4) return 1.10;
    if (uff && zz == 12) return 1.45;
    return kBondTable[zz - 1].r;
  };
  // cnt holds an atom's undecided bonds and fval its unspent valence. Both fall as orders are
  // fixed, and the rules below compare them.
  std::vector<int> cnt(std::size_t(n), 0), fval(std::size_t(n), 0);
  double rmax = 0;
  for (int i = 0; i < n; ++i)
    if (in_bond_table(z[std::size_t(i)])) {
      fval[std::size_t(i)] = kBondTable[z[std::size_t(i)] - 1].v;
      rmax = std::max(rmax, radius(z[std::size_t(i)]));
    }
  pairs_within(xyz, n, 2 * rmax, [&](int i, int j) {
    const int zi = z[std::size_t(i)], zj = z[std::size_t(j)];
    if (!in_bond_table(zi) || !in_bond_table(zj)) return;
    if (dist(xyz, i, j) <= radius(zi) + radius(zj)) {
      c.set(i, j, -1);
      ++cnt[std::size_t(i)];
      ++cnt[std::size_t(j)];
    }
  });
  for (int i = 0; i < n; ++i) {
    int& v = fval[std::size_t(i)];
    const int k = cnt[std::size_t(i)], zi = z[std::size_t(i)];
    // Crowded N, P and S may expand in the UFF path: sulfur with four neighbours gets 4, with five
    // or more 6. This has to come before the orders, which spend fval.
    if (uff && k > v) {
      if (zi == kN || zi == kP) v = 5;
      if (zi == kS) v = k < 5 ? 4 : 6;
    }
    // An element outside the table has formed no bonds, so it counts as isolated too. The
    // detection goes on regardless; status only reports.
    if (k == 0 || (!uff && k > v)) status = -1;
  }
  // Terminal rule over the pairs i > j with an undecided bond, until a pass
  // changes nothing.
  auto settle = [&](int t, int o) {  // t the terminal atom
    // The terminal atom spends all it has left on its one undecided bond. In formaldehyde the
    // oxygen (valence 2) makes the bond 2 and takes carbon from 4 to 2, which the two hydrogens
    // use up. A terminal atom with nothing left still gets 1.
    int& ft = fval[std::size_t(t)];
    int& fo = fval[std::size_t(o)];
    c.set(t, o, ft == 0 ? 1 : ft);
    // Held at zero because this remainder may later be written as a bond value, where a negative
    // number is no order.
    fo = std::max(0, fo - ft);
    ft = 0;
    cnt[std::size_t(t)] = 0;
    --cnt[std::size_t(o)];
  };
  // Settling a bond can make its other atom terminal, so the passes repeat. Each change uses up
  // one undecided bond, which bounds the loop.
  for (bool changed = true; changed;) {
    changed = false;
    for (int i = 0; i < n; ++i)
      for (std::size_t k = 0; k < c.row(i).size(); ++k) {
        const auto e = c.row(i)[k];
        if (e.atom >= i) break;
        if (e.value != -1) continue;
        if (cnt[std::size_t(i)] == 1) {
          settle(i, e.atom);
          changed = true;
        } else if (cnt[std::size_t(e.atom)] == 1) {
          settle(e.atom, i);
          changed = true;
        }
      }
  }
  for (int i = 1; i < n; ++i) {
    // As much free valence as undecided bonds means they are all single: a ring CH2 carbon has 4 -
    // 2 = 2 left for two ring bonds. A benzene carbon has 3 left for two and stays undecided.
    if (fval[std::size_t(i)] != cnt[std::size_t(i)] || cnt[std::size_t(i)] == 0) continue;
    for (std::size_t k = 0; k < c.row(i).size(); ++k) {
      const auto e = c.row(i)[k];
      if (e.atom >= i) break;
      if (e.value != -1) continue;
      c.set(i, e.atom, 1);
      --fval[std::size_t(i)], --cnt[std::size_t(i)];
      --fval[std::size_t(e.atom)], --cnt[std::size_t(e.atom)];
    }
  }
  bool undecided = false;
  for (int i = 0; i < n && !undecided; ++i)
    for (const auto& e : c.row(i))
      if (e.value == -1) undecided = true;
  // When valence alone has decided the orders, the length rule, the aromatic correction and the
  // UFF amide step are all skipped.
  if (!undecided) return;
  for (int i = 0; i < n; ++i)
    for (std::size_t k = 0; k < c.row(i).size(); ++k) {
      const auto e = c.row(i)[k];
      if (e.atom >= i || e.value != -1) continue;
      const int o = order_by_length(z[std::size_t(i)], z[std::size_t(e.atom)], dist(xyz, i, e.atom));
      if (o > 0) c.set(i, e.atom, o);
    }
  chkaromatic(z, c);
  if (!uff) return;
  for (int i = 0; i < n; ++i) {
    if (z[std::size_t(i)] != kN) continue;
    int high, nb, vs;
    getlic(c, i, high, nb, vs);
    // Three ordered bonds, one to a carbon that is double bonded to oxygen, make the amide case.
    // It runs after the aromatic correction, which may have turned double bonds into 5.
    if (nb != 3) continue;
    for (std::size_t k = 0; k < c.row(i).size(); ++k) {
      const auto e = c.row(i)[k];
      if (e.value <= 0 || z[std::size_t(e.atom)] != kC) continue;
      bool carbonyl = false;
      for (const auto& f : c.row(e.atom))
        if (f.value == 2 && z[std::size_t(f.atom)] == kO) carbonyl = true;
      if (carbonyl) c.set(i, e.atom, 4);
    }
  }
}

// high is the largest matrix value, not the strongest bond, so 5 outranks 3. For C, N, O and S a
// value without a case keeps the incoming type.
int sybyl_type(int zz, int high, int element_default, int current) {
  switch (zz) {
    case kH: return 13;
    case kC:
      switch (high) {
        case 1: return 1;
        case 2: return 2;
        case 3: return 4;
        case 5: return 3;
        default: return current;
      }
    case kN:
      switch (high) {
        case 1: return 5;
        case 2: return 6;
        case 3: return 7;
        case 5: return 11;
        default: return current;
      }
    case kO: return high == 1 ? 8 : high == 2 ? 9 : current;
    case kS: return high == 1 ? 10 : high == 2 ? 18 : current;
    default: return element_default;
  }
}

// nb counts the ordered bonds and v is their rounded valence sum. For C, N and O the values 4 and
// 5 share one result. N or O without bonds is typed like a singly bonded one, while such a C gets
// 9.
int uff_type(int zz, int high, int nb, int v, int element_default) {
  switch (zz) {
    case kH: return nb == 1 ? 1 : 2;
    case kB: return nb == 3 ? 7 : 6;
    case kC: return high == 1 ? 8 : high == 2 ? 10 : high == 3 ? 11 : 9;
    case kN: return high < 2 ? 12 : high == 2 ? 14 : high == 3 ? 15 : 13;
    case kO: return high < 2 ? 16 : high == 2 ? 19 : high == 3 ? 20 : 18;
    case kP: return nb == 4 ? 29 : v < 4 ? 27 : 28;
    case kS:
      if (high == 2 && nb == 1) return 34;
      if (high == 5) return 33;
      return v == 6 ? 32 : v == 4 ? 31 : 30;
    case kTi: return v < 5 ? 40 : 41;
    case kFe: return v < 5 ? 45 : 46;
    case kMo: return v < 5 ? 62 : 63;
    case kW: return nb < 5 ? (v == 4 ? 96 : 97) : 95;
    case kRe: return v < 5 ? 99 : 98;
    default: return element_default;
  }
}

void to_work(const Molecule& m, std::vector<int>& z, std::vector<double>& xyz) {
  const int n = m.n_atoms;
  z.resize(std::size_t(n));
  xyz.resize(std::size_t(3 * n));
  for (int i = 0; i < n; ++i) {
    z[std::size_t(i)] = m.atom_types[std::size_t(i)] + 1;
    for (int k = 0; k < 3; ++k) xyz[std::size_t(3 * i + k)] = m.atom_coords[i][k] * kBohrToAngstrom;
  }
}

int grow_rows(Model& m, std::ostream& err) { return resize_model(&m, err); }
int grow_rows(BModel& m, std::ostream& err) { return resize_bmodel(&m, err); }

template <class M>
int connectivity(M& m, int mode, std::ostream& err) {
  std::vector<int> z;
  std::vector<double> xyz;
  to_work(m, z, xyz);
  const int n = m.n_atoms;
  ConnMatrix c(n);
  int status = 0;
  if (mode == -1) {
    vardisbondf(z, xyz, c);
  } else {
    const bool uff = mode != 0;
    if (uff) bondf(z, xyz, c, status);
    else bond(z, xyz, c, status);
    std::vector<std::int32_t> types(static_cast<std::size_t>(n));
    const Buffer<std::int32_t>& given = uff ? m.atom_uff_types : m.atom_sybyl_types;
    // Typing works on a copy, so the model's own types are not written here.
    for (int i = 0; i < n; ++i) types[std::size_t(i)] = given[std::size_t(i)];
    ffld_type_atoms(z, c, uff, true, types, status);
    if (!uff && status == -1) return -1;
  }
  std::vector<std::array<int, 3>> found;
  for (int i = 0; i < n; ++i)
    for (const auto& e : c.row(i)) {
      if (e.atom <= i) continue;
      if (e.value != -1 && (e.value < 1 || e.value > 7)) continue;
      int code = e.value - 1;
      // Stored codes are matrix values less one: single is 0 and a bond left undecided is -2. The
      // radius-ratio detector uses 4 for order 1.5 and 5 for a partial bond, so the swap gives
      // order 1.5 code 4, as aromatic bonds have from the other detectors.
      if (mode == -1 && (code == 3 || code == 4)) code = 7 - code;
      found.push_back({i, e.atom, code});
    }
  // Grow first, so that a failure leaves the model's bonds as they were.
  while (int(found.size()) > m.bond_capacity)
    if (!grow_rows(m, err)) {
      // A result of 0 can also mean that no bond was found; the message tells the two apart.
      report(err, "Cannot allocate memory for bonds!");
      return 0;
    }
  for (std::size_t b = 0; b < found.size(); ++b)
    for (int k = 0; k < 3; ++k) m.bonds[int(b)][k] = found[b][std::size_t(k)];
  return mode == 0 && status < 0 ? status : int(found.size());
}

}  // namespace

int ConnMatrix::get(int i, int j) const {
  for (const auto& e : rows_[std::size_t(i)])
    if (e.atom == j) return e.value;
  return 0;
}

void ConnMatrix::set(int i, int j, int v) {
  // Changing both rows keeps the matrix symmetric, and lower_bound keeps each row sorted, which
  // the early breaks in detect rely on. Writing 0 erases the entry, so a stored value is never 0.
  auto put = [v](std::vector<Entry>& r, int a) {
    auto it = std::lower_bound(r.begin(), r.end(), a,
                               [](const Entry& e, int x) { return e.atom < x; });
    if (it != r.end() && it->atom == a) {
      if (v == 0) r.erase(it);
      else it->value = v;
    } else if (v != 0) {
      r.insert(it, Entry{a, v});
    }
  };
  put(rows_[std::size_t(i)], j);
  put(rows_[std::size_t(j)], i);
}

double conn_valence(int value) {
  switch (value) {
    case 1: return 1.0;
    case 2: return 2.0;
    case 3: return 3.0;
    case 4: return 1.0;
    case 5: return 1.5;
    default: return 0.0;
  }
}

void getlic(const ConnMatrix& c, int atom, int& high, int& n_bonds, int& valence_sum) {
  high = 0;
  n_bonds = 0;
  double v = 0;
  for (const auto& e : c.row(atom)) {
    if (e.value <= 0) continue;
    high = std::max(high, e.value);
    ++n_bonds;
    v += conn_valence(e.value);
  }
  valence_sum = int(std::lround(v));
}

void chkaromatic(std::span<const int> z, ConnMatrix& c) {
  const int n = int(z.size());
  std::vector<int> doubles;
  for (int i = 0; i < n; ++i) {
    const int zi = z[std::size_t(i)];
    if (zi != kC && zi != kN) continue;
    const double limit = zi == kC ? 4.5 : 3.0;
    int positive = 0;
    double sum = 0;
    doubles.clear();
    for (const auto& e : c.row(i)) {
      if (e.value <= 0) continue;
      ++positive;
      sum += conn_valence(e.value);
      if (e.value == 2) doubles.push_back(e.atom);
    }
    if (positive > 4) continue;
    // Each double bond to C or N becomes aromatic and takes 0.5 off the sum: for a carbon with 2 +
    // 1.5 + 1.5 = 5, one change reaches the limit of 4.5. With no such partner nothing would lower
    // the sum, so the loop has to be left.
    while (sum > limit) {
      bool any = false;
      for (int j : doubles) {
        const int zj = z[std::size_t(j)];
        if (zj != kC && zj != kN) continue;
        c.set(i, j, 5);
        sum -= 0.5;
        any = true;
      }
      if (!any) break;
    }
    // Catches a carbon just at the limit: 2 + 1.5 + 1 = 4.5 does not enter the loop, yet its
    // double bond becomes aromatic here, whatever the partner's element.
    if (zi == kC && sum > 4.4)
      for (int j : doubles) c.set(i, j, 5);
  }
}

void bond(std::span<const int> z, std::span<const double> xyz, ConnMatrix& c, int& status) {
  detect(z, xyz, c, status, false);
}

void bondf(std::span<const int> z, std::span<const double> xyz, ConnMatrix& c, int& status) {
  detect(z, xyz, c, status, true);
}

void vardisbondf(std::span<const int> z, std::span<const double> xyz, ConnMatrix& c) {
  const int n = int(z.size());
  auto known = [](int zz) { return zz >= 1 && zz <= kVardisMax; };
  double rmax = 0;
  for (int zz : z)
    if (known(zz)) rmax = std::max(rmax, kVardisRadius[zz - 1]);
  // The two nearest atoms of every hydrogen within the reach of the
  // hydrogen-bond test (1.066 R, R at most the hydrogen's radius and the
  // largest one).
  struct Near {
    double d = 1e300, d2 = 1e300;
    int atom = -1;
  };
  std::vector<Near> near(static_cast<std::size_t>(n));
  // This pass must finish before the bond pass reads the distances. The second nearest is kept
  // because the nearest may be the acceptor itself.
  pairs_within(xyz, n, 1.066 * (kVardisRadius[0] + rmax), [&](int a, int b) {
    const double d = dist(xyz, a, b);
    for (const auto& [h, o] : {std::pair{a, b}, std::pair{b, a}}) {
      if (z[std::size_t(h)] != kH) continue;
      Near& e = near[std::size_t(h)];
      if (d < e.d) {
        e.d2 = e.d;
        e.d = d;
        e.atom = o;
      } else if (d < e.d2) {
        e.d2 = d;
      }
    }
  });
  // A hydrogen bond reaches sqrt(5.29) R = 2.3 R.
  pairs_within(xyz, n, 2.3 * 2 * rmax, [&](int j, int i) {
    const int zi = z[std::size_t(i)], zj = z[std::size_t(j)];
    if (!known(zi) || !known(zj)) return;
    const double r = kVardisRadius[zi - 1] + kVardisRadius[zj - 1];
    const double* a = &xyz[std::size_t(3 * i)];
    const double* b = &xyz[std::size_t(3 * j)];
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    const double d2 = dx * dx + dy * dy + dz * dz;
    const double big = std::max({std::fabs(dx), std::fabs(dy), std::fabs(dz)});
    // p is (r / d) to the power 4.5. Once one coordinate differs by 1.39 r, p could be at most
    // about 0.227, below the bond bands, so 0 gives the same outcome without the power. Coincident
    // atoms get 1e9, and so value 3, instead of a division by zero.
    const double p = big >= 1.39 * r || d2 == 0 ? (d2 == 0 ? 1e9 : 0.0) : std::pow(r * r / d2, 2.25);
    int v = 0;
    // For C-C, r is 1.54: a length of 1.54 gives p = 1 and value 1, 1.40 gives about 1.54 and
    // value 4, 1.34 about 1.87 and value 2, 1.20 about 3.07 and value 3.
    if (p >= 2.6) v = 3;
    else if (p >= 2.2) v = 6;
    else if (p >= 1.7) v = 2;
    else if (p >= 1.3) v = 4;
    else if (p >= 0.75) v = 1;
    else if (p >= 0.28) v = 5;
    if (v == 0 && p <= 0.23 && d2 <= 5.29 * r * r) {
      auto acceptor = [](int zz) { return zz == kN || zz == kO || zz == 9; };
      int h = -1;
      if (zi == kH && acceptor(zj)) h = i;
      else if (zj == kH && acceptor(zi)) h = j;
      if (h >= 0) {
        const Near& e = near[std::size_t(h)];
        // The hydrogen must also sit close to an atom other than the acceptor. With an oxygen
        // acceptor r is 0.31 + 0.65 = 0.96, so that atom must lie within about 1.02. If none was
        // in reach the distance is still 1e300 and the test fails.
        const double closest_other = e.atom == (h == i ? j : i) ? e.d2 : e.d;
        if (closest_other <= 1.066 * r) v = 7;
      }
    }
    if (v) c.set(i, j, v);
  });
}

void ffld_type_atoms(std::span<const int> z, const ConnMatrix& c, bool uff, bool retype,
                     std::span<std::int32_t> types, int& status) {
  const int n = int(z.size());
  for (int i = 0; i < n; ++i) {
    std::int32_t& t = types[std::size_t(i)];
    if (!retype && t != -1) continue;
    const int zz = z[std::size_t(i)];
    if (!in_bond_table(zz)) {  // beyond the element tables: left untyped
      t = -1;
      continue;
    }
    int high, nb, v;
    getlic(c, i, high, nb, v);
    if (uff) t = uff_type(zz, high, nb, v, uff_types[std::size_t(zz - 1)]);
    else t = sybyl_type(zz, high, sybyl_types[std::size_t(zz - 1)], t);
  }
  if (uff)
    for (int i = 0; i < n; ++i)
      if (types[std::size_t(i)] < 0) status = -2;
}

int tavs_connectivity(Model& m, int mode, std::ostream& err) { return connectivity(m, mode, err); }
int tavs_connectivity(BModel& m, int mode, std::ostream& err) { return connectivity(m, mode, err); }

int tavs_ffld_atom_type(const Molecule& m, std::span<const std::int32_t> in_types, bool uff,
                        bool retype, std::span<std::int32_t> out) {
  const int n = m.n_atoms;
  std::vector<int> z;
  std::vector<double> xyz;
  to_work(m, z, xyz);
  for (int i = 0; i < n; ++i) {
    const std::int32_t t = in_types[std::size_t(i)];
    // 0, and in the Sybyl numbering also 32, marks an untyped atom and becomes the -1 that
    // ffld_type_atoms looks for. The last loop turns a remaining -1 back into that mark.
    const bool untyped = uff ? t == 0 : (t == 0 || t == 32);
    out[std::size_t(i)] = untyped ? -1 : t;
  }
  ConnMatrix c(n);
  for (int b = 0; b < m.n_bonds; ++b) {
    const int i = m.bonds[b][0], j = m.bonds[b][1];
    // set indexes the rows unchecked, so bonds naming an atom outside the model are passed over,
    // as are those joining an atom to itself.
    if (i < 0 || j < 0 || i >= n || j >= n || i == j) continue;
    // Undoes the - 1 of the stored code; a code of -1 becomes 0, no bond.
    c.set(i, j, m.bonds[b][2] + 1);
  }
  int status = 1;
  ffld_type_atoms(z, c, uff, retype, out, status);
  for (int i = 0; i < n; ++i) {
    std::int32_t& t = out[std::size_t(i)];
    if (uff && (t < 0 || t > 127)) t = 0;
    if (!uff && (t < 1 || t > 32)) t = 32;
  }
  return status;
}

}  // namespace orvane
