/*
 * Evaluates the two-electron integrals, electron-core attractions and core repulsion of one atom
 * pair. semlocint computes the values in a frame along the bond from sums over point charges, and
 * pair_frame supplies that frame's axes. frame_integral and attraction rotate the values to
 * molecular axes, and sempairint runs the steps and adds the core repulsion. MINDO leaves early
 * with a single integral per pair and needs no frame. Distances come in as Angstrom and energies
 * leave in eV.
 */
#include "properties/semi/semint.h"

#include <cmath>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/linalg.h"

namespace xal {

namespace {

// The local frame of a pair: X along B->A, Y and Z the two pi directions.
struct PairFrame {
  double x[3], y[3], z[3];
};

// d must have unit length; sempairint divides by the distance first.
PairFrame pair_frame(const double* d) {
  PairFrame f{};
  for (int i = 0; i < 3; ++i) f.x[i] = d[i];
  // Near the z axis s tends to 0 and the divisions below would blow up, so fixed axes are used.
  // Just inside the limit s is still about 1.4e-4.
  if (std::abs(f.x[2]) > 0.99999999) {
    f.x[2] = f.x[2] > 0 ? 1.0 : -1.0;
    f.y[1] = 1.0;
    f.z[0] = 1.0;
    return f;
  }
  const double s = std::sqrt(1 - f.x[2] * f.x[2]);
  // The sign keeps y[1] from being negative. It cannot change a result, since Y and Z enter
  // frame_integral and attraction in even powers.
  const double sg = f.x[0] >= 0 ? 1.0 : -1.0;
  f.y[0] = -sg * f.x[1] / s;
  f.y[1] = std::abs(f.x[0]) / s;
  f.y[2] = 0;
  f.z[0] = -f.x[0] * f.x[2] / s;
  f.z[1] = -f.x[1] * f.x[2] / s;
  f.z[2] = s;
  return f;
}

// Orbital pair p (0-based packed index over s, px, py, pz) as (i, j), i >= j, 0-based.
constexpr int kPairI[10] = {0, 1, 1, 2, 2, 2, 3, 3, 3, 3};
constexpr int kPairJ[10] = {0, 0, 1, 0, 1, 2, 0, 1, 2, 3};

// The molecular-frame integral (ij|kl) from the local ones; i, j of A and k,
// l of B, 0-based orbitals with i >= j and k >= l (0 s, 1..3 p).
double frame_integral(const PairFrame& f, const double* J, int i, int j, int k, int l) {
  // With S for sigma and P for pi, J holds (ss|ss), (Ss|ss), (SS|ss), (PP|ss) at 0 to 3, and
  // (ss|Ss), (Ss|Ss), (Ps|Ps), (SS|Ss), (PP|Ss), (PS|Ps) at 4 to 9. Then come (ss|SS), (ss|PP),
  // (Ss|SS), (Ss|PP), (Ps|PS) at 10 to 14 and the pairs with four p orbitals from 15 on.
  const double* X = f.x;
  const double* Y = f.y;
  const double* Z = f.z;
  // p orbital along axis a (1..3) is X[a-1] sigma + Y[a-1] pi + Z[a-1] pi'.
  auto pp = [&](int a, int b) { return Y[a] * Y[b] + Z[a] * Z[b]; };
  // As i >= j, an s orbital in a mixed pair is always the second. The indices ja and lb are -1 for
  // s and are not used in those branches.
  const bool as = j == 0, bs = l == 0;  // second orbital of the pair is s
  const int ia = i - 1, ja = j - 1, kb = k - 1, lb = l - 1;
  if (i == 0) {  // (ss|..)
    if (k == 0) return J[0];
    if (bs) return X[kb] * J[4];
    return X[kb] * X[lb] * J[10] + pp(kb, lb) * J[11];
  }
  if (as) {  // (p_i s|..)
    if (k == 0) return X[ia] * J[1];
    if (bs) return X[ia] * X[kb] * J[5] + pp(ia, kb) * J[6];
    return X[ia] * (X[kb] * X[lb] * J[12] + pp(kb, lb) * J[13]) +
           (Y[ia] * (Y[kb] * X[lb] + X[kb] * Y[lb]) + Z[ia] * (Z[kb] * X[lb] + X[kb] * Z[lb])) * J[14];
  }
  // (p_i p_j|..)
  if (k == 0) return X[ia] * X[ja] * J[2] + pp(ia, ja) * J[3];
  if (bs)
    return X[kb] * (X[ia] * X[ja] * J[7] + pp(ia, ja) * J[8]) +
           (X[ia] * pp(ja, kb) + X[ja] * pp(ia, kb)) * J[9];
  return X[kb] * X[lb] * (X[ia] * X[ja] * J[15] + pp(ia, ja) * J[16]) +
         X[ia] * X[ja] * pp(kb, lb) * J[17] +
         (Y[ia] * Y[ja] * Y[kb] * Y[lb] + Z[ia] * Z[ja] * Z[kb] * Z[lb]) * J[18] +
         (X[ia] * (X[kb] * pp(ja, lb) + X[lb] * pp(ja, kb)) +
          X[ja] * (X[kb] * pp(ia, lb) + X[lb] * pp(ia, kb))) * J[19] +
         (Y[ia] * Y[ja] * Z[kb] * Z[lb] + Z[ia] * Z[ja] * Y[kb] * Y[lb]) * J[20] +
         (Y[ia] * Z[ja] + Z[ia] * Y[ja]) * (Y[kb] * Z[lb] + Z[kb] * Y[lb]) * J[21];
}

// The attraction block of an atom with core terms c (4 values) in the frame.
void attraction(const PairFrame& f, int z, const double* c, double* v) {
  // Electrons are attracted, hence the minus signs. Hydrogen and helium have just the s term, and
  // the other entries of v are left alone.
  v[0] = -c[0];
  if (z <= 2) return;
  for (int p = 1; p < 10; ++p) {
    const int i = kPairI[p] - 1, j = kPairJ[p] - 1;
    if (j < 0)
      v[p] = -c[1] * f.x[i];
    else
      v[p] = -c[2] * f.x[i] * f.x[j] - c[3] * (f.y[i] * f.y[j] + f.z[i] * f.z[j]);
  }
}

// Four orbitals give 4 * 5 / 2 = 10 packed pairs; orbitals beyond s and p add none.
int npairs(int norb) { return norb >= 4 ? 10 : 1; }

}  // namespace

// In J the pair of A stands before that of B. core[0..3] is the attraction of A's electrons to B's
// core, core[4..7] that of B's electrons to A's core. Entries that need p orbitals an atom lacks
// stay 0.
void semlocint(const SemParSet& par, int za, int zb, double r, double* J, double* core) {
  rzero(J, 22);
  rzero(core, 8);
  const SemElement& A = par.elem(za);
  const SemElement& B = par.elem(zb);
  const double ev = kSemEvPerHartree;
  const double R = r * physconst[1];
  const double da = A.d1, db = B.d1, qa = A.d2, qb = B.d2;
  const double aa[3] = {A.a0, A.a1, A.a2}, ab[3] = {B.a0, B.a1, B.a2};
  // This term keeps the integrals finite at short range: with both parameters 0.5, s = 4 and the
  // result is 4, so at R = 0 the charge-charge term is 1/2.
  auto cxy = [&](int x, int y) {
    const double s = 1 / aa[x] + 1 / ab[y];
    return 0.25 * s * s;
  };
  auto g = [](double v, double c) { return 1 / std::sqrt(v * v + c); };
  auto sq = [](double v) { return v * v; };
  const double c00 = cxy(0, 0);
  const double mee = 1 / std::sqrt(R * R + c00);
  J[0] = ev * mee;
  core[0] = B.core * J[0];
  core[4] = A.core * J[0];
  const bool pa = A.norb >= 3, pb = B.norb >= 3;
  // J[0] and its core terms were already converted to eV above, so a pair with s orbitals alone is
  // complete here.
  if (!pa && !pb) return;

  double mde = 0, mqe = 0, mxe = 0, med = 0, meq = 0, mex = 0;
  if (pa) {
    const double c10 = cxy(1, 0), c20 = cxy(2, 0);
    // A dipole is two half charges at distance da on either side of the atom. The axis points from
    // B to A, so A's positive lobe faces away from B: J[1] takes a minus sign and J[4] a plus.
    mde = 0.5 * (g(R - da, c10) - g(R + da, c10));
    // Quarter charges at +2qa and -2qa balance a double one at the centre. The sum is zero, so
    // this term only corrects the monopole mee in J[2].
    mqe = 0.25 * (g(R - 2 * qa, c20) - 2 * g(R, c20) + g(R + 2 * qa, c20));
    mxe = 0.25 * (2 / std::sqrt(R * R + 4 * qa * qa + c20) - 2 * g(R, c20));
    J[1] = -mde;
    J[2] = mee + mqe;
    J[3] = mee + mxe;
  }
  if (pb) {
    const double c01 = cxy(0, 1), c02 = cxy(0, 2);
    med = 0.5 * (g(R - db, c01) - g(R + db, c01));
    meq = 0.25 * (g(R - 2 * qb, c02) - 2 * g(R, c02) + g(R + 2 * qb, c02));
    mex = 0.25 * (2 / std::sqrt(R * R + 4 * qb * qb + c02) - 2 * g(R, c02));
    J[4] = med;
    J[10] = mee + meq;
    J[11] = mee + mex;
  }
  if (pa && pb) {
    double c = cxy(1, 1);
    J[5] = 0.25 * (g(R + da - db, c) + g(R - da + db, c) - g(R - da - db, c) - g(R + da + db, c));
    J[6] = 0.25 * (2 / std::sqrt(R * R + sq(da - db) + c) - 2 / std::sqrt(R * R + sq(da + db) + c));

    c = cxy(2, 1);
    J[7] = med - 0.125 * (2 * g(R - db, c) - 2 * g(R + db, c) + g(R + db - 2 * qa, c) +
                          g(R + db + 2 * qa, c) - g(R - db + 2 * qa, c) - g(R - db - 2 * qa, c));
    J[8] = med - 0.125 * (2 * g(R - db, c) - 2 * g(R + db, c) +
                          2 / std::sqrt(sq(R + db) + 4 * qa * qa + c) -
                          2 / std::sqrt(sq(R - db) + 4 * qa * qa + c));
    J[9] = -0.125 * (2 / std::sqrt(sq(R + qa) + sq(qa + db) + c) + 2 / std::sqrt(sq(R - qa) + sq(qa - db) + c) -
                     2 / std::sqrt(sq(R + qa) + sq(qa - db) + c) - 2 / std::sqrt(sq(R - qa) + sq(qa + db) + c));

    c = cxy(1, 2);
    J[12] = -mde - 0.125 * (2 * g(R + da, c) - 2 * g(R - da, c) + g(R - da + 2 * qb, c) +
                            g(R - da - 2 * qb, c) - g(R + da - 2 * qb, c) - g(R + da + 2 * qb, c));
    J[13] = -mde - 0.125 * (2 / std::sqrt(sq(R - da) + 4 * qb * qb + c) -
                            2 / std::sqrt(sq(R + da) + 4 * qb * qb + c) + 2 * g(R + da, c) -
                            2 * g(R - da, c));
    J[14] = -0.125 * (2 / std::sqrt(sq(R - qb) + sq(qb + da) + c) + 2 / std::sqrt(sq(R + qb) + sq(da - qb) + c) -
                      2 / std::sqrt(sq(R - qb) + sq(da - qb) + c) - 2 / std::sqrt(sq(R + qb) + sq(qb + da) + c));

    c = cxy(2, 2);
    auto f = [&](double u) { return 1 / std::sqrt(R * R + u + c); };
    auto h = [&](double v, double w) { return 1 / std::sqrt(v * v + w * w + c); };
    // Two quadrupoles of quarter charges meet here, hence the division by 16.
    const double mqq = (g(R - 2 * qa + 2 * qb, c) + g(R - 2 * qa - 2 * qb, c) + g(R + 2 * qa - 2 * qb, c) +
                        g(R + 2 * qa + 2 * qb, c) - 2 * g(R - 2 * qa, c) - 2 * g(R + 2 * qa, c) -
                        2 * g(R - 2 * qb, c) - 2 * g(R + 2 * qb, c) + 4 * f(0)) / 16;
    const double mxq = (2 / std::sqrt(sq(R - 2 * qb) + 4 * qa * qa + c) + 2 / std::sqrt(sq(R + 2 * qb) + 4 * qa * qa + c) -
                        2 * g(R - 2 * qb, c) - 2 * g(R + 2 * qb, c) - 4 * f(4 * qa * qa) + 4 * f(0)) / 16;
    const double mqx = (2 / std::sqrt(sq(R - 2 * qa) + 4 * qb * qb + c) + 2 / std::sqrt(sq(R + 2 * qa) + 4 * qb * qb + c) -
                        2 * g(R + 2 * qa, c) - 2 * g(R - 2 * qa, c) - 4 * f(4 * qb * qb) + 4 * f(0)) / 16;
    const double mxx = (2 * f(4 * sq(qa + qb)) + 2 * f(4 * sq(qa - qb)) - 4 * f(4 * qa * qa) -
                        4 * f(4 * qb * qb) + 4 * f(0)) / 16;
    const double mxy = (4 * f(4 * qa * qa + 4 * qb * qb) - 4 * f(4 * qa * qa) - 4 * f(4 * qb * qb) + 4 * f(0)) / 16;
    const double mww = (2 * h(R - qa - qb, qa + qb) + 2 * h(R + qa + qb, qa + qb) + 2 * h(R - qa + qb, qa - qb) +
                        2 * h(R + qa - qb, qa - qb) - 2 * h(R + qa + qb, qa - qb) - 2 * h(R - qa - qb, qa - qb) -
                        2 * h(R + qa - qb, qa + qb) - 2 * h(R - qa + qb, qa + qb)) / 16;
    J[15] = mee + meq + mqe + mqq;
    J[16] = mee + meq + mxe + mxq;
    J[17] = mee + mex + mqe + mqx;
    J[18] = mee + mex + mxe + mxx;
    J[19] = mww;
    J[20] = mee + mex + mxe + mxy;
    // The half difference makes the pi block independent of how Y and Z are turned about the bond,
    // so pair_frame may choose them freely.
    J[21] = 0.5 * (mxx - mxy);
  }
  // Starts at 1 because J[0] is already in eV. The core terms below must follow the conversion.
  for (int k = 1; k < 22; ++k) J[k] *= ev;
  core[1] = B.core * J[1];
  core[2] = B.core * J[2];
  core[3] = B.core * J[3];
  core[5] = A.core * J[4];
  core[6] = A.core * J[10];
  core[7] = A.core * J[11];
}

// Two atoms with four orbitals take 100 values, one of them with a hydrogen takes 10.
int sempairsize(const SemParSet& par, int za, int zb, bool mindo) {
  if (mindo) return 1;
  return npairs(par.elem(za).norb) * npairs(par.elem(zb).norb);
}

void sempairint(const SemParSet& par, int za, int zb, const double* xa, const double* xb,
                std::string_view method, std::span<double> w, int& q, double* va, double* vb,
                double& ecc) {
  const SemElement& A = par.elem(za);
  const SemElement& B = par.elem(zb);
  const bool mindo = semmindo(method);
  const int nw = sempairsize(par, za, zb, mindo);
  if (w.size() < std::size_t(nw))
    fatalerr(1, "sempairint", "the two-centre integral list is too short for the pair", nw,
             std::int64_t(w.size()));
  double d[3] = {xa[0] - xb[0], xa[1] - xb[1], xa[2] - xb[2]};
  const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  const double r = std::sqrt(r2);
  const double zab = A.core * B.core;

  if (mindo) {
    // With the same g on both atoms gamma equals g at r = 0, and it approaches 14.399 / r at long
    // range.
    const double rho = 7.1995 / A.g + 7.1995 / B.g;
    const double gamma = 14.399 / std::sqrt(r2 + rho * rho);
    w[0] = gamma;
    q += 1;
    for (int p = 0; p < 10; ++p) va[p] = vb[p] = 0;
    // These are the diagonal places of the packed triangle; off-diagonal attraction stays 0 in
    // MINDO.
    for (int p : {0, 2, 5, 9}) {
      va[p] = -B.core * gamma;
      vb[p] = -A.core * gamma;
    }
    const int hi = std::max(za, zb), lo = std::min(za, zb);
    const int pn = hi * (hi - 1) / 2 + lo;  // pair number, 1-based
    double fac = 0;
    // The table ends at pair 153, which is 17 with 17: 136 + 17. Pairs 22 (7 with 1) and 29 (8
    // with 1) use alpha as a prefactor instead of an exponent.
    if (pn < 154) {
      const double al = par.malpha[std::size_t(pn - 1)];
      fac = (pn == 22 || pn == 29) ? al * std::exp(-r) : std::exp(-al * r);
    }
    ecc = zab * gamma + std::abs(zab * (14.399 / r - gamma) * fac);
    return;
  }

  double J[22], core[8];
  semlocint(par, za, zb, r, J, core);
  // Comes after semlocint, which needs the distance itself. A zero r would divide by zero here;
  // semhmat stops on coincident atoms before calling.
  for (double& v : d) v /= r;
  const PairFrame f = pair_frame(d);
  const int na = npairs(A.norb), nb = npairs(B.norb);
  int k = 0;
  // B's pair runs fastest, so the value for pairs p and s lies at p * nb + s in the block.
  for (int p = 0; p < na; ++p)
    for (int s = 0; s < nb; ++s)
      w[std::size_t(k++)] = frame_integral(f, J, kPairI[p], kPairJ[p], kPairI[s], kPairJ[s]);
  q += nw;
  attraction(f, za, core, va);
  attraction(f, zb, core + 4, vb);

  // Core-core: N-H and O-H take R exp(-alpha R) for the heavy atom.
  const bool xh = (za == 1 && (zb == 7 || zb == 8)) || (zb == 1 && (za == 7 || za == 8));
  // For N with H the nitrogen term is r * exp(-alpha r) and the hydrogen term stays exp(-alpha r),
  // whichever of the two comes first.
  const double ea = (xh && za != 1 ? r : 1.0) * std::exp(-A.alpha * r);
  const double eb = (xh && zb != 1 ? r : 1.0) * std::exp(-B.alpha * r);
  const double G = J[0];
  ecc = zab * G + std::abs(zab * G * (ea + eb));
  if (semgaussian(method)) {
    // Terms with k = 0 are skipped. The sign of k is kept, as these terms are added outside the
    // absolute value and can lower the repulsion.
    for (const SemElement* e : {&A, &B})
      for (const SemGauss& t : e->gauss)
        if (t.k != 0) ecc += zab / r * t.k * std::exp(-t.l * (r - t.m) * (r - t.m));
  }
}

}  // namespace xal
