// Real forward transforms: rfftonef (one sequence), vrfftf (selected rows),
// their factor loop (factors from the last to the first) and the radix 4,
// 2, 3, 5 and general passes, into the packed spectrum order.
//
// The passes are templates over the row policy: with OneRow they are
// rfpass2 .. rfpassg, with a row set vrfpass2 .. vrfpassg, the row loop
// innermost. Indices i, j, k inside a pass are 1-based as in the formulas:
// CC(i, k, j) of cc(ido, l1, ip) in, CH(i, j, k) of ch(ido, ip, l1) out.
// The multiple form keeps its own radix-3 and radix-5 constants.
#include <cmath>
#include <cstddef>

#include "ftc/fft.h"
#include "ftc/fft_internal.h"

namespace xal {

namespace {

using fftimpl::Factors;
using fftimpl::Idx;

// Radix-3 and radix-5 constants of the one-sequence and the multiple form.
template <bool Multiple>
struct ForwardConstants {
  // A pass picks its set through R::multiple; this general version serves the one-sequence form.
  static constexpr double taur = -0.5, taui = 0.8660254037844386;
  static constexpr double tr11 = 0.30901699437494745, ti11 = 0.9510565162951535;
  static constexpr double tr12 = -0.8090169943749475, ti12 = 0.5877852522924731;
};
template <>
struct ForwardConstants<true> {
  // Four of the six values differ from the set above in their last digits. Merging the sets would
  // change low-order bits of results, and because of them the two forms need not agree bit for bit
  // on radix 3 and 5.
  static constexpr double taur = -0.5000000000000002, taui = 0.8660254037844385;
  static constexpr double tr11 = 0.30901699437494745, ti11 = 0.9510565162951535;
  static constexpr double tr12 = -0.8090169943749473, ti12 = 0.5877852522924732;
};

// Cosine and sine of 45 degrees, for the unpaired last element of the radix 4 pass.
constexpr double kHalfSqrt2 = 0.7071067811865475;

// Views of a pass: input CC(i, k, j) over (ido, l1, ip), output CH(i, j, k)
// over (ido, ip, l1); offsets in elements, a row index m added by the caller.
struct PassViews {
  // The opposite reordering to the backward passes: here k runs faster than j in the input. With
  // ido = 3, l1 = 2, ip = 4, ld = 1, in(1, 2, 2) is 3 * (1 + 2) = 9 and out(1, 2, 2) is 3 * (1 +
  // 4) = 15.
  Idx ido, l1, ip, ld;
  Idx in(Idx i, Idx k, Idx j) const { return ((i - 1) + ido * ((k - 1) + l1 * (j - 1))) * ld; }
  Idx out(Idx i, Idx j, Idx k) const { return ((i - 1) + ido * ((j - 1) + ip * (k - 1))) * ld; }
};

// An input pair turned by cos - i sin of its twiddle: dr, di.
inline void turn(double wr, double wi, double re, double im, double& dr, double& di) {
  // Multiplies by the conjugate twiddle, the reverse of the rotation in the backward passes, while
  // reading the same table values.
  dr = wr * re + wi * im;
  di = wr * im - wi * re;
}

// Handles the unpaired first element, then the pairs, then for even ido the unpaired last element.
// cc and ch must not overlap, since outputs are written before the remaining inputs are read.
template <class R>
void rfpass2(const R& rows, Idx ido, Idx l1, const double* cc, double* ch, const double* wa1) {
  const PassViews v{ido, l1, 2, rows.ld};
  for (Idx k = 1; k <= l1; ++k) {
    // The sum opens block 1, but the difference goes to the end of block 2, because that block is
    // filled mirrored.
    const Idx a1 = v.in(1, k, 1), a2 = v.in(1, k, 2), o1 = v.out(1, 1, k), o2 = v.out(ido, 2, k);
    rows.each([&](Idx m) {
      ch[o1 + m] = cc[a1 + m] + cc[a2 + m];
      ch[o2 + m] = cc[a1 + m] - cc[a2 + m];
    });
  }
  // ido = 1 ends here. ido = 2 has no pairs and needs just the first and the last step.
  if (ido < 2) return;
  if (ido > 2) {
    for (Idx k = 1; k <= l1; ++k)
      for (Idx i = 3; i <= ido; i += 2) {
        // Mirrored position in block 2. For ido = 5, i = 3 writes elements 3 and 4 of that block
        // and i = 5 writes 1 and 2, so the two directions fill it without a gap.
        const Idx ic = ido + 2 - i;
        const double wr = wa1[i - 3], wi = wa1[i - 2];
        const Idx r1 = v.in(i - 1, k, 1), i1 = v.in(i, k, 1), r2 = v.in(i - 1, k, 2), i2 = v.in(i, k, 2);
        const Idx oi1 = v.out(i, 1, k), oic2 = v.out(ic, 2, k), or1 = v.out(i - 1, 1, k),
                  oric2 = v.out(ic - 1, 2, k);
        rows.each([&](Idx m) {
          double tr2, ti2;
          turn(wr, wi, cc[r2 + m], cc[i2 + m], tr2, ti2);
          ch[oi1 + m] = cc[i1 + m] + ti2;
          // The mirrored value is stored as a conjugate, so the difference of the imaginary parts
          // is negated, while the real part below keeps its sign.
          ch[oic2 + m] = ti2 - cc[i1 + m];
          ch[or1 + m] = cc[r1 + m] + tr2;
          ch[oric2 + m] = cc[r1 + m] - tr2;
        });
      }
    // For odd ido the pairs have already filled both blocks.
    if (ido % 2 == 1) return;
  }
  // At the last element of even ido the twiddle is a quarter turn, so the two inputs become the
  // real part and the negated imaginary part with no arithmetic beyond the sign.
  for (Idx k = 1; k <= l1; ++k) {
    const Idx a1 = v.in(ido, k, 1), a2 = v.in(ido, k, 2), o1 = v.out(1, 2, k), o2 = v.out(ido, 1, k);
    rows.each([&](Idx m) {
      ch[o1 + m] = -cc[a2 + m];
      ch[o2 + m] = cc[a1 + m];
    });
  }
}

template <class R>
void rfpass3(const R& rows, Idx ido, Idx l1, const double* cc, double* ch, const double* wa1,
             const double* wa2) {
  using K = ForwardConstants<R::multiple>;
  // Only the real and imaginary part of one harmonic are stored, as the other one is its
  // conjugate. For the input 1, 2, 3 with ido = 1 the output is 6, -1.5, 0.866: the sum, then 1 -
  // 0.5 * 5, then 0.866 * (3 - 2).
  const PassViews v{ido, l1, 3, rows.ld};
  for (Idx k = 1; k <= l1; ++k) {
    const Idx a1 = v.in(1, k, 1), a2 = v.in(1, k, 2), a3 = v.in(1, k, 3);
    const Idx o1 = v.out(1, 1, k), o3 = v.out(1, 3, k), o2 = v.out(ido, 2, k);
    rows.each([&](Idx m) {
      const double cr2 = cc[a2 + m] + cc[a3 + m];
      ch[o1 + m] = cc[a1 + m] + cr2;
      ch[o3 + m] = K::taui * (cc[a3 + m] - cc[a2 + m]);
      ch[o2 + m] = cc[a1 + m] + K::taur * cr2;
    });
  }
  // There is no step for an unpaired last element, so ido must be odd here. The loop over factors
  // makes ido the product of the factors already done, which are the later ones in the list; even
  // factors must therefore come first in it.
  if (ido == 1) return;
  for (Idx k = 1; k <= l1; ++k)
    for (Idx i = 3; i <= ido; i += 2) {
      const Idx ic = ido + 2 - i;
      const double w1r = wa1[i - 3], w1i = wa1[i - 2], w2r = wa2[i - 3], w2i = wa2[i - 2];
      const Idx r1 = v.in(i - 1, k, 1), i1 = v.in(i, k, 1), r2 = v.in(i - 1, k, 2), i2 = v.in(i, k, 2),
                r3 = v.in(i - 1, k, 3), i3 = v.in(i, k, 3);
      const Idx or1 = v.out(i - 1, 1, k), oi1 = v.out(i, 1, k), or3 = v.out(i - 1, 3, k),
                oric2 = v.out(ic - 1, 2, k), oi3 = v.out(i, 3, k), oic2 = v.out(ic, 2, k);
      rows.each([&](Idx m) {
        double dr2, di2, dr3, di3;
        // The twiddles are applied before the butterfly, whereas the backward pass applies them
        // after it.
        turn(w1r, w1i, cc[r2 + m], cc[i2 + m], dr2, di2);
        turn(w2r, w2i, cc[r3 + m], cc[i3 + m], dr3, di3);
        const double cr2 = dr2 + dr3, ci2 = di2 + di3;
        ch[or1 + m] = cc[r1 + m] + cr2;
        ch[oi1 + m] = cc[i1 + m] + ci2;
        const double tr2 = cc[r1 + m] + K::taur * cr2, ti2 = cc[i1 + m] + K::taur * ci2;
        // The factor -i of the sine terms swaps the parts: tr3 comes from imaginary differences
        // and ti3 from real ones, the latter with reversed order.
        const double tr3 = K::taui * (di2 - di3), ti3 = K::taui * (dr3 - dr2);
        ch[or3 + m] = tr2 + tr3;
        ch[oric2 + m] = tr2 - tr3;
        ch[oi3 + m] = ti2 + ti3;
        // Conjugated for the mirrored block, so this is the negative of ti2 - ti3.
        ch[oic2 + m] = ti3 - ti2;
      });
    }
}

template <class R>
void rfpass4(const R& rows, Idx ido, Idx l1, const double* cc, double* ch, const double* wa1,
             const double* wa2, const double* wa3) {
  const PassViews v{ido, l1, 4, rows.ld};
  for (Idx k = 1; k <= l1; ++k) {
    // The input 1, 2, 3, 4 with ido = 1 gives tr1 = 6, tr2 = 4 and the packed output 10, -2, 2,
    // -2: the sum, real and imaginary part of the first harmonic, and the alternating sum.
    const Idx a1 = v.in(1, k, 1), a2 = v.in(1, k, 2), a3 = v.in(1, k, 3), a4 = v.in(1, k, 4);
    const Idx o11 = v.out(1, 1, k), o4 = v.out(ido, 4, k), o2 = v.out(ido, 2, k), o13 = v.out(1, 3, k);
    rows.each([&](Idx m) {
      const double tr1 = cc[a2 + m] + cc[a4 + m], tr2 = cc[a1 + m] + cc[a3 + m];
      ch[o11 + m] = tr1 + tr2;
      ch[o4 + m] = tr2 - tr1;
      ch[o2 + m] = cc[a1 + m] - cc[a3 + m];
      ch[o13 + m] = cc[a4 + m] - cc[a2 + m];
    });
  }
  // The same exits as in the radix 2 pass: ido = 1 is finished, ido = 2 skips the pairs, and odd
  // ido leaves after them.
  if (ido < 2) return;
  if (ido > 2) {
    for (Idx k = 1; k <= l1; ++k)
      for (Idx i = 3; i <= ido; i += 2) {
        // Blocks 2 and 4 are written at the mirrored position ic, blocks 1 and 3 forward at i.
        const Idx ic = ido + 2 - i;
        const double w1r = wa1[i - 3], w1i = wa1[i - 2], w2r = wa2[i - 3], w2i = wa2[i - 2],
                     w3r = wa3[i - 3], w3i = wa3[i - 2];
        const Idx r1 = v.in(i - 1, k, 1), i1 = v.in(i, k, 1), r2 = v.in(i - 1, k, 2), i2 = v.in(i, k, 2),
                  r3 = v.in(i - 1, k, 3), i3 = v.in(i, k, 3), r4 = v.in(i - 1, k, 4), i4 = v.in(i, k, 4);
        const Idx p11 = v.out(i - 1, 1, k), p4 = v.out(ic - 1, 4, k), q11 = v.out(i, 1, k),
                  q4 = v.out(ic, 4, k), p3 = v.out(i - 1, 3, k), p2 = v.out(ic - 1, 2, k),
                  q3 = v.out(i, 3, k), q2 = v.out(ic, 2, k);
        rows.each([&](Idx m) {
          double cr2, ci2, cr3, ci3, cr4, ci4;
          turn(w1r, w1i, cc[r2 + m], cc[i2 + m], cr2, ci2);
          turn(w2r, w2i, cc[r3 + m], cc[i3 + m], cr3, ci3);
          turn(w3r, w3i, cc[r4 + m], cc[i4 + m], cr4, ci4);
          // tr4 and ti4 are differences that get the factor -i, so below ti4 joins real outputs
          // and tr4 imaginary ones.
          const double tr1 = cr2 + cr4, tr4 = cr4 - cr2, ti1 = ci2 + ci4, ti4 = ci2 - ci4;
          const double ti2 = cc[i1 + m] + ci3, ti3 = cc[i1 + m] - ci3;
          const double tr2 = cc[r1 + m] + cr3, tr3 = cc[r1 + m] - cr3;
          ch[p11 + m] = tr1 + tr2;
          ch[p4 + m] = tr2 - tr1;
          ch[q11 + m] = ti1 + ti2;
          // Blocks 4 and 2 hold conjugates, which is why ti2 and ti3 enter them with a minus sign.
          ch[q4 + m] = ti1 - ti2;
          ch[p3 + m] = ti4 + tr3;
          ch[p2 + m] = tr3 - ti4;
          ch[q3 + m] = tr4 + ti3;
          ch[q2 + m] = tr4 - ti3;
        });
      }
    if (ido % 2 == 1) return;
  }
  // Unpaired last element of even ido. Inputs 2 and 4 are turned by one and three eighths of a
  // turn, whose cosines and sines are plus or minus kHalfSqrt2, and input 3 by a quarter turn,
  // which makes it purely imaginary.
  for (Idx k = 1; k <= l1; ++k) {
    const Idx a1 = v.in(ido, k, 1), a2 = v.in(ido, k, 2), a3 = v.in(ido, k, 3), a4 = v.in(ido, k, 4);
    const Idx o1 = v.out(ido, 1, k), o3 = v.out(ido, 3, k), o2 = v.out(1, 2, k), o4 = v.out(1, 4, k);
    rows.each([&](Idx m) {
      const double ti1 = -kHalfSqrt2 * (cc[a2 + m] + cc[a4 + m]);
      const double tr1 = kHalfSqrt2 * (cc[a2 + m] - cc[a4 + m]);
      ch[o1 + m] = tr1 + cc[a1 + m];
      ch[o3 + m] = cc[a1 + m] - tr1;
      ch[o2 + m] = ti1 - cc[a3 + m];
      ch[o4 + m] = ti1 + cc[a3 + m];
    });
  }
}

template <class R>
void rfpass5(const R& rows, Idx ido, Idx l1, const double* cc, double* ch, const double* wa1,
             const double* wa2, const double* wa3, const double* wa4) {
  using K = ForwardConstants<R::multiple>;
  const PassViews v{ido, l1, 5, rows.ld};
  for (Idx k = 1; k <= l1; ++k) {
    const Idx a1 = v.in(1, k, 1), a2 = v.in(1, k, 2), a3 = v.in(1, k, 3), a4 = v.in(1, k, 4),
              a5 = v.in(1, k, 5);
    const Idx o1 = v.out(1, 1, k), o2 = v.out(ido, 2, k), o3 = v.out(1, 3, k), o4 = v.out(ido, 4, k),
              o5 = v.out(1, 5, k);
    rows.each([&](Idx m) {
      // Inputs are folded in pairs, 2 with 5 and 3 with 4. Sums go to the cosine terms and
      // differences to the sine terms; taking the later input minus the earlier one supplies the
      // minus sign of the forward sine.
      const double cr2 = cc[a5 + m] + cc[a2 + m], ci5 = cc[a5 + m] - cc[a2 + m];
      const double cr3 = cc[a4 + m] + cc[a3 + m], ci4 = cc[a4 + m] - cc[a3 + m];
      ch[o1 + m] = cc[a1 + m] + cr2 + cr3;
      ch[o2 + m] = cc[a1 + m] + K::tr11 * cr2 + K::tr12 * cr3;
      ch[o3 + m] = K::ti11 * ci5 + K::ti12 * ci4;
      // Second harmonic: the cosines change places, since cos 288 degrees equals cos 72 degrees,
      // and in the next line the sine of 288 degrees brings in the minus.
      ch[o4 + m] = cc[a1 + m] + K::tr12 * cr2 + K::tr11 * cr3;
      ch[o5 + m] = K::ti12 * ci5 - K::ti11 * ci4;
    });
  }
  // As in the radix 3 pass, ido must be odd, because no step follows for an unpaired last element.
  if (ido == 1) return;
  for (Idx k = 1; k <= l1; ++k)
    for (Idx i = 3; i <= ido; i += 2) {
      const Idx ic = ido + 2 - i;
      // Entry j is the table for input j + 2; input 1 is not turned.
      const double* wa[4] = {wa1, wa2, wa3, wa4};
      double wr[4], wi[4];
      Idx rr[5], ri[5];
      for (int j = 0; j < 4; ++j) {
        wr[j] = wa[j][i - 3];
        wi[j] = wa[j][i - 2];
      }
      for (int j = 0; j < 5; ++j) {
        rr[j] = v.in(i - 1, k, j + 1);
        ri[j] = v.in(i, k, j + 1);
      }
      const Idx or1 = v.out(i - 1, 1, k), oi1 = v.out(i, 1, k), or3 = v.out(i - 1, 3, k),
                oric2 = v.out(ic - 1, 2, k), oi3 = v.out(i, 3, k), oic2 = v.out(ic, 2, k),
                or5 = v.out(i - 1, 5, k), oric4 = v.out(ic - 1, 4, k), oi5 = v.out(i, 5, k),
                oic4 = v.out(ic, 4, k);
      rows.each([&](Idx m) {
        // Indexed by input number 2 to 5 to match the formulas. Entries 0 and 1 are never set, so
        // they must not be read.
        double dr[6], di[6];
        for (int j = 2; j <= 5; ++j) turn(wr[j - 2], wi[j - 2], cc[rr[j - 1] + m], cc[ri[j - 1] + m], dr[j], di[j]);
        const double c1r = cc[rr[0] + m], c1i = cc[ri[0] + m];
        const double cr2 = dr[2] + dr[5], ci5 = dr[5] - dr[2], cr5 = di[2] - di[5], ci2 = di[2] + di[5];
        const double cr3 = dr[3] + dr[4], ci4 = dr[4] - dr[3], cr4 = di[3] - di[4], ci3 = di[3] + di[4];
        ch[or1 + m] = c1r + cr2 + cr3;
        ch[oi1 + m] = c1i + ci2 + ci3;
        const double tr2 = c1r + K::tr11 * cr2 + K::tr12 * cr3, ti2 = c1i + K::tr11 * ci2 + K::tr12 * ci3;
        const double tr3 = c1r + K::tr12 * cr2 + K::tr11 * cr3, ti3 = c1i + K::tr12 * ci2 + K::tr11 * ci3;
        const double tr5 = K::ti11 * cr5 + K::ti12 * cr4, ti5 = K::ti11 * ci5 + K::ti12 * ci4;
        const double tr4 = K::ti12 * cr5 - K::ti11 * cr4, ti4 = K::ti12 * ci5 - K::ti11 * ci4;
        ch[or3 + m] = tr2 + tr5;
        ch[oric2 + m] = tr2 - tr5;
        ch[oi3 + m] = ti2 + ti5;
        // Mirrored blocks 2 and 4 take conjugates, so their imaginary parts are ti5 - ti2 and ti4
        // - ti3.
        ch[oic2 + m] = ti5 - ti2;
        ch[or5 + m] = tr3 + tr4;
        ch[oric4 + m] = tr3 - tr4;
        ch[oi5 + m] = ti3 + ti4;
        ch[oic4 + m] = ti4 - ti3;
      });
    }
}

// General odd factor. The first array a is C1(i, k, j) (ido, l1, ip),
// C2(ik, j) (idl1, ip) and the output CC(i, j, k) (ido, ip, l1); the second
// array b is CH(i, k, j) and CH2(ik, j). The result is in a.
template <class R>
void rfpassg(const R& rows, Idx ido, Idx ip, Idx l1, Idx idl1, double* a, double* b, const double* wa) {
  const Idx ld = rows.ld;
  // C1, C2 and CC all address a. The output through CC overwrites the columns of C1 in another
  // order, so it may start only when a is no longer needed as input.
  auto C1 = [&](Idx i, Idx k, Idx j) { return ((i - 1) + ido * ((k - 1) + l1 * (j - 1))) * ld; };
  auto C2 = [&](Idx ik, Idx j) { return ((ik - 1) + idl1 * (j - 1)) * ld; };
  auto CC = [&](Idx i, Idx j, Idx k) { return ((i - 1) + ido * ((j - 1) + ip * (k - 1))) * ld; };
  const auto& CH = C1;
  const auto& CH2 = C2;
  const Idx ipph = (ip + 1) / 2, ipp2 = ip + 2, idp2 = ido + 2;

  // Where the input is depends on ido: for ido > 1 it is read from a, for ido = 1 from b. The
  // caller has to pass the arrays accordingly. After either branch both arrays hold column 1.
  if (ido > 1) {
    for (Idx ik = 1; ik <= idl1; ++ik) {
      const Idx o = C2(ik, 1);
      rows.each([&](Idx m) { b[o + m] = a[o + m]; });
    }
    // Element i = 1 of a column has twiddle 1, so it is copied, not turned.
    for (Idx j = 2; j <= ip; ++j)
      for (Idx k = 1; k <= l1; ++k) {
        const Idx o = C1(1, k, j);
        rows.each([&](Idx m) { b[o + m] = a[o + m]; });
      }
    for (Idx j = 2; j <= ip; ++j) {
      // Start of the twiddles of column j, counted in blocks of ido. For ido = 5 and j = 4, is =
      // 10, and i = 3 reads wa[10] and wa[11].
      const Idx is = (j - 2) * ido;
      for (Idx k = 1; k <= l1; ++k)
        for (Idx i = 3; i <= ido; i += 2) {
          const Idx t = is + i - 1;
          const double wr = wa[t - 2], wi = wa[t - 1];
          const Idx pr = C1(i - 1, k, j), pi = C1(i, k, j);
          rows.each([&](Idx m) {
            b[pr + m] = wr * a[pr + m] + wi * a[pi + m];
            b[pi + m] = wr * a[pi + m] - wi * a[pr + m];
          });
        }
    }
    for (Idx j = 2; j <= ipph; ++j) {
      const Idx jc = ipp2 - j;
      for (Idx k = 1; k <= l1; ++k)
        for (Idx i = 3; i <= ido; i += 2) {
          const Idx rj = C1(i - 1, k, j), ij = C1(i, k, j), rjc = C1(i - 1, k, jc), ijc = C1(i, k, jc);
          rows.each([&](Idx m) {
            // Folds columns j and jc into sum and difference. The differences are stored with
            // their parts exchanged and one sign flipped, which already applies the factor -i of
            // the sine terms.
            a[rj + m] = b[rj + m] + b[rjc + m];
            a[rjc + m] = b[ij + m] - b[ijc + m];
            a[ij + m] = b[ij + m] + b[ijc + m];
            a[ijc + m] = b[rjc + m] - b[rj + m];
          });
        }
    }
  } else {
    // For ido = 1 there is nothing to turn. Just column 1 has to be carried over; the fold below
    // reads the other columns straight from b.
    for (Idx ik = 1; ik <= idl1; ++ik) {
      const Idx o = C2(ik, 1);
      rows.each([&](Idx m) { a[o + m] = b[o + m]; });
    }
  }
  for (Idx j = 2; j <= ipph; ++j) {
    const Idx jc = ipp2 - j;
    for (Idx k = 1; k <= l1; ++k) {
      const Idx oj = C1(1, k, j), ojc = C1(1, k, jc);
      rows.each([&](Idx m) {
        // The same fold for i = 1, where the values are real, so there are no parts to exchange.
        // For ido = 1 this is the whole fold.
        a[oj + m] = b[oj + m] + b[ojc + m];
        a[ojc + m] = b[ojc + m] - b[oj + m];
      });
    }
  }
  fftimpl::rotate_sums(rows, ip, idl1, a, b);
  // Adds the folded sums to column 1 of b, which gives the first output. Columns 2 to ipph are
  // enough, as each already contains its partner: for ip = 5, columns 2 and 3 cover inputs 2 to 5.
  for (Idx j = 2; j <= ipph; ++j)
    for (Idx ik = 1; ik <= idl1; ++ik) {
      const Idx h1 = CH2(ik, 1), cj = C2(ik, j);
      rows.each([&](Idx m) { b[h1 + m] = b[h1 + m] + a[cj + m]; });
    }
  // Unpack into the output.
  for (Idx k = 1; k <= l1; ++k)
    for (Idx i = 1; i <= ido; ++i) {
      // From here a is written in its output order, so this must follow the summing loop above,
      // which still reads a.
      const Idx o = CC(i, 1, k), s = CH(i, k, 1);
      rows.each([&](Idx m) { a[o + m] = b[s + m]; });
    }
  for (Idx j = 2; j <= ipph; ++j) {
    const Idx jc = ipp2 - j, j2 = 2 * j;
    for (Idx k = 1; k <= l1; ++k) {
      // Real parts go to the end of block 2j - 2 and imaginary parts to the start of block 2j - 1.
      // For ip = 5, j = 2 fills blocks 2 and 3, and j = 3 fills blocks 4 and 5.
      const Idx o1 = CC(ido, j2 - 2, k), o2 = CC(1, j2 - 1, k), s1 = CH(1, k, j), s2 = CH(1, k, jc);
      rows.each([&](Idx m) {
        a[o1 + m] = b[s1 + m];
        a[o2 + m] = b[s2 + m];
      });
    }
  }
  if (ido == 1) return;
  for (Idx j = 2; j <= ipph; ++j) {
    const Idx jc = ipp2 - j, j2 = 2 * j;
    for (Idx k = 1; k <= l1; ++k)
      for (Idx i = 3; i <= ido; i += 2) {
        // Even-numbered blocks are filled from the far end, as in the fixed-radix passes.
        const Idx ic = idp2 - i;
        const Idx hrj = CH(i - 1, k, j), hij = CH(i, k, j), hrjc = CH(i - 1, k, jc), hijc = CH(i, k, jc);
        const Idx o1 = CC(i - 1, j2 - 1, k), o2 = CC(ic - 1, j2 - 2, k), o3 = CC(i, j2 - 1, k),
                  o4 = CC(ic, j2 - 2, k);
        rows.each([&](Idx m) {
          a[o1 + m] = b[hrj + m] + b[hrjc + m];
          a[o2 + m] = b[hrj + m] - b[hrjc + m];
          a[o3 + m] = b[hij + m] + b[hijc + m];
          // Negated difference, because the mirrored block stores the conjugate.
          a[o4 + m] = b[hijc + m] - b[hij + m];
        });
      }
  }
}

// The factor loop (rfftfdrv with OneRow, vrfftfdrv with a row set).
template <class R>
void rfftfdrv(const R& rows, Idx n, double* c, double* ch, const double* wa, const Factors& fac) {
  const int nf = fac.nf;
  // l2 is the length still to be split and ido the product of the factors done. For n = 60 with
  // factors 4, 3, 5 the passes run 5, 3, 4 with ido = 1, 5, 15.
  Idx l2 = n, iw = n;  // iw: 1-based double of the current factor's first block
  bool in_data = true;
  for (int s = 1; s <= nf; ++s) {
    const Idx ip = fac.f[std::size_t(nf - s)];
    const Idx l1 = l2 / ip, ido = n / l2, idl1 = ido * l1;
    // Steps back before use, where the backward loop steps forward after use. In the example iw
    // goes from 60 to 56, 46 and 1, the same block starts the backward loop visits in reverse.
    iw -= (ip - 1) * ido;
    double* data = in_data ? c : ch;
    double* other = in_data ? ch : c;
    const double* w1 = wa + (iw - 1);
    const double* w2 = w1 + ido;
    const double* w3 = w2 + ido;
    switch (ip) {
      case 4: rfpass4(rows, ido, l1, data, other, w1, w2, w3); in_data = !in_data; break;
      case 2: rfpass2(rows, ido, l1, data, other, w1); in_data = !in_data; break;
      case 3: rfpass3(rows, ido, l1, data, other, w1, w2); in_data = !in_data; break;
      case 5: rfpass5(rows, ido, l1, data, other, w1, w2, w3, w3 + ido); in_data = !in_data; break;
      default:
        // rfpassg leaves its result in its first argument. For ido > 1 that is also its input, so
        // the roles stay. For ido = 1 it reads its second argument, so the arrays are passed in
        // exchanged order and the result lands in other.
        if (ido > 1) {
          rfpassg(rows, ido, ip, l1, idl1, data, other, w1);
        } else {
          rfpassg(rows, ido, ip, l1, idl1, other, data, w1);
          in_data = !in_data;
        }
    }
    l2 = l1;
  }
  // An odd number of switches leaves the result in ch, and it has to be moved to c, where the
  // caller expects it.
  if (!in_data) fftimpl::copy_back(rows, n, 1, ch, c);
}

// Lets run_entry choose the row policy when it calls, which a plain function pointer could not do.
struct RealForward {
  template <class R>
  void operator()(const R& rows, Idx n, double* c, double* ch, const double* wa, const Factors& fac) const {
    rfftfdrv(rows, n, c, ch, wa, fac);
  }
};

}  // namespace

// A single sequence uses row range 1 to 1, step 1 and leading dimension 1, so x is read as
// contiguous values.
void rfftonef(int n, std::span<double> x, const FftWork& w) {
  fftimpl::run_entry<false>(RealForward{}, "rfftonef", 1, 1, 1, n, x, 1, w, FftKind::real, 1);
}
// Here ld is the distance in x between consecutive elements of one row, and the transform
// overwrites the selected rows in place.
void vrfftf(int mi, int mf, int ms, int n, std::span<double> x, int ld, const FftWork& w) {
  fftimpl::run_entry<true>(RealForward{}, "vrfftf", mi, mf, ms, n, x, ld, w, FftKind::real, 1);
}

}  // namespace xal
