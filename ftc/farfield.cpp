// The far-field multipole terms of the sharp pairs: ftc_cartrange,
// ftc_dens2cart, ftc_blk2sph, ftc_momtransp, ftc_dircon, ftc_mpole4,
// ftc_pairmom (with the primitive moments through ghint1d), ftc_atommom and
// ftc_farfield.
#include "ftc/farfield.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "integrals/onel/onepair.h"

namespace xal {

namespace {

// All Cartesian moments of orders 0 to 4: 1 + 3 + 6 + 10 + 15 = 35.
constexpr int kMoments = 35;

// Index (0-based) of the stored moment of every index tuple, and the
// powers of each moment.
struct MomentIndex {
  // The index tables cover the full tensors, so equivalent tuples such as xy and yx lead to the
  // same stored moment and contractions can loop over all axes freely.
  int i1[3];
  int i2[3][3];
  int i3[3][3][3];
  int i4[3][3][3][3];
  int pow[kMoments][3];
};

// Built once, on first use. The order is by rank: 0 is the charge, 1 to 3 the first moments, 4 to
// 9 the second, 10 to 19 the third and 20 to 34 the fourth. ftc_farfield relies on this when it
// passes only the first 20.
const MomentIndex& mindex() {
  static const MomentIndex m = [] {
    MomentIndex t{};
    int n = 0;
    t.pow[n][0] = t.pow[n][1] = t.pow[n][2] = 0;
    ++n;
    // Counts the axes into the powers of slot n and returns that slot. The call for x and z is the
    // third of second order, so it fills slot 6 with powers 1, 0, 1.
    const auto put = [&](std::initializer_list<int> ax) {
      for (int a : ax) ++t.pow[n][a];
      return n++;
    };
    for (int a = 0; a < 3; ++a) t.i1[a] = put({a});
    for (int a = 0; a < 3; ++a)
      for (int b = a; b < 3; ++b) t.i2[a][b] = t.i2[b][a] = put({a, b});
    for (int a = 0; a < 3; ++a)
      for (int b = a; b < 3; ++b)
        for (int c = b; c < 3; ++c) {
          // All six orders of the three positions are entered. With repeated axes some of them
          // coincide and just write the same k again.
          const int k = put({a, b, c});
          const int p[3] = {a, b, c};
          for (int x : {0, 1, 2})
            for (int y : {0, 1, 2})
              for (int z : {0, 1, 2})
                if (x != y && y != z && x != z) t.i3[p[x]][p[y]][p[z]] = k;
        }
    for (int a = 0; a < 3; ++a)
      for (int b = a; b < 3; ++b)
        for (int c = b; c < 3; ++c)
          for (int d = c; d < 3; ++d) {
            const int k = put({a, b, c, d});
            std::array<int, 4> p = {a, b, c, d};
            // next_permutation reaches every distinct arrangement only from a sorted start, which
            // a <= b <= c <= d provides.
            do t.i4[p[0]][p[1]][p[2]][p[3]] = k;
            while (std::next_permutation(p.begin(), p.end()));
          }
    return t;
  }();
  return m;
}

// The choice rests on the number of functions: 5 and 7 mean spherical d and f shells. Shells of 6
// or 10 functions are already Cartesian and keep their count.
int ncart_of(int nfun) { return nfun == 5 ? 6 : nfun == 7 ? 10 : nfun; }
// The Cartesian code of a type (onepair's angular codes).
int cartcode(int type) { return type == 5 ? 4 : type == 6 || type == 7 ? 5 : type; }

// The spherical transform of a shell of nsph functions: T(nsph, ncart).
// Rows of the d shell over xx yy zz xy xz yz; of the f shell over xxx xxy
// xxz xyy xyz xzz yyy yyz yzz zzz.
std::vector<double> sphtrans(int nsph) {
  const int nc = ncart_of(nsph);
  std::vector<double> T(std::size_t(nsph) * nc, 0.0);
  // T is stored by columns, with the spherical index running fastest. The callers index it
  // directly in the same way.
  const auto at = [&](int r, int c) -> double& { return T[std::size_t(c) * nsph + r]; };
  if (nsph == 5) {
    // b is twice a, so the first row is proportional to 2 zz - xx - yy and has no trace. The
    // second row, (xx - yy) / 2, has none either.
    const double a = 0.28867513459481287, b = 0.5773502691896257;
    at(0, 0) = -a, at(0, 1) = -a, at(0, 2) = b;
    at(1, 0) = 0.5, at(1, 1) = -0.5;
    at(2, 3) = 1, at(3, 4) = 1, at(4, 5) = 1;
  } else if (nsph == 7) {
    enum { xxx, xxy, xxz, xyy, xyz, xzz, yyy, yyz, yzz, zzz };
    // These rows are harmonic: the Laplacian of 4 xxy - yyy - yzz is 8y - 6y - 2y = 0. The next
    // five follow the same pattern with the axes exchanged.
    at(0, xxy) = 4, at(0, yyy) = -1, at(0, yzz) = -1;
    at(1, xxz) = 4, at(1, yyz) = -1, at(1, zzz) = -1;
    at(2, xyy) = 4, at(2, xxx) = -1, at(2, xzz) = -1;
    at(3, yyz) = 4, at(3, xxz) = -1, at(3, zzz) = -1;
    at(4, xzz) = 4, at(4, xxx) = -1, at(4, xyy) = -1;
    at(5, yzz) = 4, at(5, xxy) = -1, at(5, yyy) = -1;
    at(6, xyz) = 6.324555320336759;
  } else {
    // Other shells get the identity, so callers can apply the transform without asking for the
    // shell type.
    for (int k = 0; k < nsph; ++k) at(k, k) = 1.0;
  }
  return T;
}

inline std::size_t packed(int mu, int nu) {
  const int hi = std::max(mu, nu), lo = std::min(mu, nu);
  return std::size_t(hi) * (hi - 1) / 2 + lo - 1;
}

// The moment block of one primitive pair: pmom(ncart(v), ncart(t), 35),
// moments about the centre of t.
void ftc_primmom(int type_v, int type_t, double alpha, double beta, double pref, const double* ct,
                 const double* cv, std::span<double> pmom) {
  const int Lt = cartcode(type_t), Lv = cartcode(type_v);
  const int nt = ncomp(Lt), nv = ncomp(Lv), lt = angl(Lt), lv = angl(Lv);
  // The tables are static scratch shared by all calls, so only one call may run at a time.
  static double tab[3][kGhTabLen];
  const int zero[3] = {0, 0, 0};
  const int maxB[3] = {lv, lv, lv};
  const MomentIndex& m = mindex();
  for (int k = 0; k < kMoments; ++k) {
    const int* mp = m.pow[k];
    // The moment powers are added to those of the bra function, and both refer to ct, which makes
    // ct the origin of the moments. For the xx moment and a shell t with lt = 1 the limits are 3,
    // 1, 1.
    const int maxA[3] = {mp[0] + lt, mp[1] + lt, mp[2] + lt};
    // bra t (with the moment powers), ket v: blk(iv, it) at it nv + iv.
    ghint1d(nt, nv, comppow(Lt), comppow(Lv), mp, zero, zero, alpha, beta, ct, cv, maxA, maxB, pref,
            tab[0], tab[1], tab[2], pmom.data() + std::size_t(k) * nt * nv);
  }
}

}  // namespace

// Stores the first and last Cartesian function of each shell, 1-based and inclusive, and returns
// their total. Shells of 1, 5 and 3 functions get 1-1, 2-7 and 8-10, and the result is 10.
int ftc_cartrange(const FtcBasis& b, std::span<int> icart) {
  int start = 1;
  for (int s = 1; s <= b.ncs; ++s) {
    const int c = ncart_of(b.word(s, 3));
    icart[std::size_t(2 * (s - 1))] = start;
    icart[std::size_t(2 * (s - 1) + 1)] = start + c - 1;
    start += c;
  }
  return start - 1;
}

// Forms T^T D T, so that summing Dc against Cartesian integrals equals summing D against the
// spherical ones. D is the full square matrix, not the packed triangle, and Dc is overwritten.
void ftc_dens2cart(const FtcBasis& b, int ncf, int ncfc, std::span<const double> D, std::span<double> Dc) {
  // Rows first (W = T^T D, ncfc x ncf), then columns (Dc = W T).
  std::vector<double> W(std::size_t(ncfc) * ncf, 0.0);
  for (int s = 1, c0 = 0; s <= b.ncs; ++s) {
    // f0 counts the functions before the shell in the original basis, while c0 counts them in the
    // Cartesian one. The two drift apart after the first spherical shell.
    const int f0 = b.word(s, 11), ns = b.word(s, 3), nc = ncart_of(ns);
    const std::vector<double> T = sphtrans(ns);
    for (int col = 0; col < ncf; ++col)
      for (int a = 0; a < nc; ++a) {
        double v = 0.0;
        for (int mu = 0; mu < ns; ++mu) v += T[std::size_t(a) * ns + mu] * D[std::size_t(col) * ncf + f0 + mu];
        W[std::size_t(col) * ncfc + c0 + a] = v;
      }
    c0 += nc;
  }
  for (int s = 1, c0 = 0; s <= b.ncs; ++s) {
    const int f0 = b.word(s, 11), ns = b.word(s, 3), nc = ncart_of(ns);
    const std::vector<double> T = sphtrans(ns);
    for (int a = 0; a < nc; ++a)
      for (int row = 0; row < ncfc; ++row) {
        double v = 0.0;
        for (int nu = 0; nu < ns; ++nu) v += W[std::size_t(f0 + nu) * ncfc + row] * T[std::size_t(a) * ns + nu];
        Dc[std::size_t(c0 + a) * ncfc + row] = v;
      }
    c0 += nc;
  }
}

void ftc_blk2sph(int nsph1, int nsph2, int ncart1, int ncart2, std::span<double> jsph,
                 std::span<const double> jcart) {
  // When both shells are Cartesian jsph is left unwritten, and the caller has to go on with jcart,
  // as ftc_farfield does.
  if (nsph1 == ncart1 && nsph2 == ncart2) return;
  const std::vector<double> T1 = sphtrans(nsph1), T2 = sphtrans(nsph2);
  // Computes T2 jcart T1^T with shell 2 running fastest. If only one shell is spherical, the
  // other's matrix is the identity.
  for (int c = 0; c < nsph1; ++c)
    for (int r = 0; r < nsph2; ++r) {
      double v = 0.0;
      for (int bb = 0; bb < ncart1; ++bb)
        for (int a = 0; a < ncart2; ++a)
          v += T2[std::size_t(a) * nsph2 + r] * jcart[std::size_t(bb) * ncart2 + a] * T1[std::size_t(bb) * nsph1 + c];
      jsph[std::size_t(c) * nsph2 + r] = v;
    }
}

void ftc_momtransp(int ncart1, int ncart2, std::span<const double> cmom, std::span<double> pairmom) {
  // Moves the moment index from slowest to fastest, so that the 35 moments of one function pair
  // lie together and can be handed to ftc_mpole4 as one span.
  for (int i = 0; i < ncart1; ++i)
    for (int j = 0; j < ncart2; ++j)
      for (int k = 0; k < kMoments; ++k)
        pairmom[(std::size_t(i) * ncart2 + j) * kMoments + k] = cmom[(std::size_t(k) * ncart1 + i) * ncart2 + j];
}

// Contracts the moments with d down to eight scalars. Slots 0 to 5 hold those that contain d; 6
// and 7 hold the plain trace of the second moments and the double trace of the fourth. out is
// overwritten.
void ftc_dircon(std::span<const double> M, double dx, double dy, double dz, std::span<double> out) {
  const MomentIndex& m = mindex();
  const double d[3] = {dx, dy, dz};
  double o[8] = {};
  for (int i = 0; i < 3; ++i) {
    o[0] += d[i] * M[std::size_t(m.i1[i])];
    o[6] += M[std::size_t(m.i2[i][i])];
    for (int j = 0; j < 3; ++j) {
      // The sums run over the full tensors, so a mixed moment such as xy enters twice, once in
      // each order.
      o[1] += d[i] * d[j] * M[std::size_t(m.i2[i][j])];
      o[7] += M[std::size_t(m.i4[i][i][j][j])];
      for (int k = 0; k < 3; ++k) {
        o[3] += d[i] * d[j] * d[k] * M[std::size_t(m.i3[i][j][k])];
        o[4] += d[i] * d[j] * M[std::size_t(m.i4[i][j][k][k])];
        for (int l = 0; l < 3; ++l) o[5] += d[i] * d[j] * d[k] * d[l] * M[std::size_t(m.i4[i][j][k][l])];
      }
      o[2] += d[i] * M[std::size_t(m.i3[i][j][j])];
    }
  }
  for (int k = 0; k < 8; ++k) out[std::size_t(k)] = o[k];
}

// Interaction of two charge distributions through total order 4. A and B are moments about their
// own centres, d points from B's centre to A's, and R is its length, which must not be zero. C
// must come from ftc_dircon for B with this same d.
double ftc_mpole4(std::span<const double> A, std::span<const double> B, std::span<const double> C,
                  double dx, double dy, double dz, double R) {
  const MomentIndex& m = mindex();
  const double d[3] = {dx, dy, dz};
  const auto a1 = [&](int i) { return A[std::size_t(m.i1[i])]; };
  const auto a2 = [&](int i, int j) { return A[std::size_t(m.i2[i][j])]; };
  const auto a3 = [&](int i, int j, int k) { return A[std::size_t(m.i3[i][j][k])]; };
  const auto b1 = [&](int i) { return B[std::size_t(m.i1[i])]; };
  const auto b2 = [&](int i, int j) { return B[std::size_t(m.i2[i][j])]; };
  const auto b3 = [&](int i, int j, int k) { return B[std::size_t(m.i3[i][j][k])]; };
  // The contractions of A with d (as those of the atom in C).
  double Ac[8] = {};
  // A changes with every function pair, so its contractions are made here. Those of the atom serve
  // many pairs and arrive ready in C.
  ftc_dircon(A, dx, dy, dz, Ac);
  const double a0 = A[0], b0 = B[0];
  const double dA1 = Ac[0], dA2 = Ac[1], tA3 = Ac[2], dA3 = Ac[3], tA4 = Ac[4], dA4 = Ac[5], tA2 = Ac[6],
               ttA4 = Ac[7];
  // c7 and c8 are the traces from slots 6 and 7, not higher powers of d. The fourth moments of B
  // enter only through c5, c6 and c8, so B itself is read just to third order.
  const double c1 = C[0], c2 = C[1], c3 = C[2], c4 = C[3], c5 = C[4], c6 = C[5], c7 = C[6], c8 = C[7];
  double muAB = 0, dQAmuB = 0, muAQBd = 0, OAddmuB = 0, OAiimuB = 0, OBddmuA = 0, OBiimuA = 0, dQAQBd = 0,
         QAQB = 0;
  for (int i = 0; i < 3; ++i) {
    muAB += a1(i) * b1(i);
    for (int j = 0; j < 3; ++j) {
      // These sums join an index of A to one of B, so they cannot be had from the contractions in
      // Ac and C.
      dQAmuB += d[i] * a2(i, j) * b1(j);
      muAQBd += a1(i) * b2(i, j) * d[j];
      QAQB += a2(i, j) * b2(i, j);
      for (int k = 0; k < 3; ++k) {
        OAddmuB += a3(i, j, k) * d[i] * d[j] * b1(k);
        OBddmuA += b3(i, j, k) * d[i] * d[j] * a1(k);
        dQAQBd += d[i] * a2(i, k) * b2(k, j) * d[j];
      }
      OAiimuB += a3(i, i, j) * b1(j);
      OBiimuA += b3(i, i, j) * a1(j);
    }
  }
  const double r1 = 1 / R, r2 = r1 * r1, r3 = r1 * r2, r5 = r3 * r2, r7 = r5 * r2, r9 = r7 * r2;
  double e = a0 * b0 * r1;                                             // (0, 0)
  // Terms of odd order in A are negative because d points towards A. The matching terms in B are
  // positive.
  e += -b0 * dA1 * r3;                                                 // (1, 0)
  e += a0 * c1 * r3;                                                   // (0, 1)
  // The moments are plain, not traceless, so the trace is taken out here. A lone xx moment q gives
  // 1.5 q - 0.5 q = q over R^3 when d lies along x, and -0.5 q over R^3 when d is perpendicular to
  // it.
  e += b0 * (1.5 * dA2 * r5 - 0.5 * tA2 * r3);                         // (2, 0)
  e += a0 * (1.5 * c2 * r5 - 0.5 * c7 * r3);                           // (0, 2)
  // Two unit dipoles along d give 1 - 3 = -2 over R^3, the attraction of dipoles in line.
  e += muAB * r3 - 3 * dA1 * c1 * r5;                                  // (1, 1)
  e += b0 * (-2.5 * dA3 * r7 + 1.5 * tA3 * r5);                        // (3, 0)
  e += a0 * (2.5 * c4 * r7 - 1.5 * c3 * r5);                           // (0, 3)
  e += 7.5 * dA2 * c1 * r7 - 3 * dQAmuB * r5 - 1.5 * tA2 * c1 * r5;    // (2, 1)
  e += -7.5 * dA1 * c2 * r7 + 3 * muAQBd * r5 + 1.5 * dA1 * c7 * r5;   // (1, 2)
  // 4.375, 3.75 and 0.375 are 35/8, 30/8 and 3/8, the coefficients of the fourth Legendre
  // polynomial.
  e += b0 * (4.375 * dA4 * r9 - 3.75 * tA4 * r7 + 0.375 * ttA4 * r5);  // (4, 0)
  e += a0 * (4.375 * c6 * r9 - 3.75 * c5 * r7 + 0.375 * c8 * r5);      // (0, 4)
  e += -17.5 * dA3 * c1 * r9 + 7.5 * (OAddmuB + tA3 * c1) * r7 - 1.5 * OAiimuB * r5;  // (3, 1)
  e += -17.5 * dA1 * c4 * r9 + 7.5 * (OBddmuA + dA1 * c3) * r7 - 1.5 * OBiimuA * r5;  // (1, 3)
  // With unit second moments along d on both sides the terms add up to 26.25 - 7.5 - 15 + 0.75 +
  // 1.5 = 6 over R^5, the binomial coefficient of 4 over 2. The same check works for the other
  // mixed orders.
  e += 26.25 * dA2 * c2 * r9 - 3.75 * (tA2 * c2 + dA2 * c7) * r7 - 15 * dQAQBd * r7 + 0.75 * tA2 * c7 * r5 +
       1.5 * QAQB * r5;  // (2, 2)
  return e;
}

// Adds the contracted moments of the pair to cmom, so the caller must clear it first. Functions of
// v run fastest, then those of t, then the moments, which are taken about the centre of t.
void ftc_pairmom(const FtcBasis& b, int v, int t, std::span<double> cmom) {
  const int tt = b.type(t), tv = b.type(v);
  const int nt = ncomp(cartcode(tt)), nv = ncomp(cartcode(tv));
  const double ct[3] = {b.prim(11, b.first_prim(t)), b.prim(12, b.first_prim(t)), b.prim(13, b.first_prim(t))};
  const double cv[3] = {b.prim(11, b.first_prim(v)), b.prim(12, b.first_prim(v)), b.prim(13, b.first_prim(v))};
  const double R2 = (ct[0] - cv[0]) * (ct[0] - cv[0]) + (ct[1] - cv[1]) * (ct[1] - cv[1]) +
                    (ct[2] - cv[2]) * (ct[2] - cv[2]);
  std::vector<double> pmom(std::size_t(nt) * nv * kMoments);
  // comp counts from 0 here, so the first function of a type 3 shell takes field 2 and the others
  // field 3.
  const auto coef = [&](int type, int p, int comp) { return type == 3 && comp >= 1 ? b.prim(3, p) : b.prim(2, p); };
  for (int p = b.first_prim(t); p <= b.last_prim(t); ++p)
    for (int q = b.first_prim(v); q <= b.last_prim(v); ++q) {
      const double al = b.prim(1, p), be = b.prim(1, q);
      // The exponential comes from merging two Gaussians into one: with both exponents 1 and R2 =
      // 2 it is exp(-1), and for shells on one centre it is 1.
      const double pref = 0.507949087473928 * std::pow(al * be, 0.75) / std::pow(al + be, 1.5) *
                          std::exp(-al * be * R2 / (al + be));
      // pmom is reused without clearing, so each primitive pair must overwrite it. The
      // coefficients go in afterwards because they can differ between the functions of a shell.
      ftc_primmom(tv, tt, al, be, pref, ct, cv, pmom);
      for (int k = 0; k < kMoments; ++k)
        for (int j = 0; j < nt; ++j)
          for (int i = 0; i < nv; ++i) {
            const std::size_t at = (std::size_t(k) * nt + j) * nv + i;
            cmom[at] += coef(tt, p, j) * pmom[at] * coef(tv, q, i);
          }
    }
}

// Sums density times pair moments onto the atom of the sharp shell, which fits because ftc_pairmom
// takes its moments about that shell's centre. D must be in the Cartesian basis that icart
// describes, with ld as its leading dimension. atmom is added to.
void ftc_atommom(const FtcBasis& b, const FtcGrid& g, int ld, std::span<const double> D,
                 std::span<const int> icart, std::span<double> atmom) {
  for (int k = 1; k <= g.ncspl; ++k) {
    const int s1 = g.ICSSHARPS(k), atom = b.word(s1, 2);
    const int n1 = ncart_of(b.word(s1, 3)), o1 = icart[std::size_t(2 * (s1 - 1))];
    for (int j = 1; j <= g.NSHARPOVS(k); ++j) {
      const int s2 = g.ISHARPOVS(j, k);
      // ftc_farfield leaves out the same partners, so the atomic moments and the pairs that meet
      // them follow one selection.
      if (g.ISHARPNESS(s2) == 3) continue;
      const int n2 = ncart_of(b.word(s2, 3)), o2 = icart[std::size_t(2 * (s2 - 1))];
      std::vector<double> cmom(std::size_t(n1) * n2 * kMoments, 0.0);
      ftc_pairmom(b, s2, s1, cmom);
      for (int m = 0; m < kMoments; ++m) {
        double s = 0.0;
        for (int i = 0; i < n1; ++i)
          for (int jj = 0; jj < n2; ++jj)
            s += D[std::size_t(o1 + i - 1) * ld + (o2 + jj - 1)] * cmom[(std::size_t(m) * n1 + i) * n2 + jj];
        atmom[std::size_t(atom - 1) * kMoments + m] += s;
      }
    }
  }
}

void ftc_farfield(const FtcBasis& b, const FtcGrid& g, int natoms, int ncf, std::span<const double> D,
                  std::span<const double> xnuc, std::span<const unsigned char> near, double scale,
                  std::span<double> J) {
  const double fac = 4.0 / scale;
  std::vector<int> icart(std::size_t(2 * b.ncs));
  const int ncfc = ftc_cartrange(b, icart);
  std::vector<double> Dcart;
  std::span<const double> Dc = D;
  int ld = ncf;
  // Without spherical shells the two bases are the same and D is used directly, with no copy.
  if (ncfc > ncf) {
    Dcart.resize(std::size_t(ncfc) * ncfc);
    ftc_dens2cart(b, ncf, ncfc, D, Dcart);
    Dc = Dcart;
    ld = ncfc;
  }
  std::vector<double> atmom(std::size_t(kMoments) * natoms, 0.0), dircon(std::size_t(8) * natoms, 0.0);
  ftc_atommom(b, g, ld, Dc, icart, atmom);
  // xnuc has five numbers per atom, with the coordinates in the second to fourth: atom 2 starts at
  // element 6.
  const auto pos = [&](int a) { return &xnuc[std::size_t(5 * (a - 1) + 1)]; };
  for (int k = 1; k <= g.ncspl; ++k) {
    const int t = g.ICSSHARPS(k), A = b.word(t, 2);
    const int nst = b.word(t, 3), nct = ncart_of(nst), ft = b.word(t, 11);
    const double* pa = pos(A);
    for (int H = 1; H <= natoms; ++H) {
      // An atom has to be marked near to itself, because the distance would be 0 and ftc_mpole4
      // divides by it.
      if (near[std::size_t(A - 1) * natoms + (H - 1)]) continue;
      const double* ph = pos(H);
      // These depend on the atom pair but not on the partner shell, so they are made once before
      // the partner loop. Skipped atoms keep old values, which is harmless as long as the loop
      // below applies the same near test.
      ftc_dircon(std::span(atmom).subspan(std::size_t(H - 1) * kMoments, kMoments), pa[0] - ph[0], pa[1] - ph[1],
                 pa[2] - ph[2], std::span(dircon).subspan(std::size_t(H - 1) * 8, 8));
    }
    for (int j = 1; j <= g.NSHARPOVS(k); ++j) {
      const int v = g.ISHARPOVS(j, k);
      if (g.ISHARPNESS(v) == 3) continue;
      const int nsv = b.word(v, 3), ncv = ncart_of(nsv), fv = b.word(v, 11);
      const std::size_t n = std::size_t(ncv) * nct;
      // cmom and jcart start at zero because both are added to, the first by ftc_pairmom and the
      // second over all far atoms.
      std::vector<double> cmom(n * kMoments, 0.0), pairmom(n * kMoments), jcart(n, 0.0),
          jsph(std::size_t(nsv) * nst);
      ftc_pairmom(b, v, t, cmom);
      ftc_momtransp(nct, ncv, cmom, pairmom);
      for (int H = 1; H <= natoms; ++H) {
        if (near[std::size_t(A - 1) * natoms + (H - 1)]) continue;
        const double* ph = pos(H);
        const double dx = pa[0] - ph[0], dy = pa[1] - ph[1], dz = pa[2] - ph[2];
        const double R = std::sqrt(dx * dx + dy * dy + dz * dz);
        // The first 20 moments, 1 + 3 + 6 + 10, reach third order. The fourth order of the atom is
        // carried by C.
        const std::span<const double> B(atmom.data() + std::size_t(H - 1) * kMoments, 20);
        const std::span<const double> C(dircon.data() + std::size_t(H - 1) * 8, 8);
        for (int i = 0; i < nct; ++i)
          for (int jj = 0; jj < ncv; ++jj)
            jcart[std::size_t(i) * ncv + jj] += ftc_mpole4(
                std::span(pairmom).subspan((std::size_t(i) * ncv + jj) * kMoments, kMoments), B, C, dx, dy, dz, R);
      }
      std::span<const double> X = jcart;
      int ldx = ncv;
      // This is the exact opposite of the early return in ftc_blk2sph, so jsph is read only when
      // it has been filled.
      if (nct != nst || ncv != nsv) {
        ftc_blk2sph(nst, nsv, nct, ncv, jsph, jcart);
        X = jsph;
        ldx = nsv;
      }
      // ft and fv are counts of preceding functions, hence the + 1. packed orders its arguments,
      // so the sharp shell may come before or after its partner.
      for (int im = 0; im < nst; ++im)
        for (int in = 0; in < nsv; ++in) J[packed(ft + 1 + im, fv + 1 + in)] += fac * X[std::size_t(im) * ldx + in];
    }
  }
}

}  // namespace xal
