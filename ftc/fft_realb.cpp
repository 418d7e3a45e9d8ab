// Real backward transforms: rfftoneb (one sequence), vrfftb (selected
// rows), their factor loop (factors from the first to the last) and the
// radix 4, 2, 3, 5 and general passes, from the packed spectrum order.
//
// The passes are templates over the row policy: with OneRow they are
// rbpass2 .. rbpassg, with a row set vrbpass2 .. vrbpassg, the row loop
// innermost; both forms use the same constants. Indices i, j, k inside a
// pass are 1-based as in the formulas: CC(i, j, k) of cc(ido, ip, l1) in,
// CH(i, k, j) of ch(ido, l1, ip) out.
#include <cmath>
#include <cstddef>

#include "ftc/fft.h"
#include "ftc/fft_internal.h"

namespace xal {

namespace {

using fftimpl::Factors;
using fftimpl::Idx;

// Cosine and sine of one third of a turn, then of one fifth (72 degrees) and two fifths (144
// degrees). kTr12 and kTr11 are negative or positive as the cosines are, so the passes add them
// without a change of sign.
constexpr double kTaur = -0.5, kTaui = 0.8660254037844386;
constexpr double kTr11 = 0.30901699437494745, kTi11 = 0.9510565162951535;
constexpr double kTr12 = -0.8090169943749475, kTi12 = 0.5877852522924731;
constexpr double kSqrt2 = 1.4142135623730951;

// Maps 1-based indices to element offsets. The two methods differ in which of j and k runs faster,
// and that swap is the reordering a pass does. With ido = 3, l1 = 2, ip = 4, ld = 1, in(1, 2, 2)
// is 3 * (1 + 4) = 15 and out(1, 2, 2) is 3 * (1 + 2) = 9. The factor ld leaves room for the row
// index m, which the caller adds.
struct PassViews {
  Idx ido, l1, ip, ld;
  Idx in(Idx i, Idx j, Idx k) const { return ((i - 1) + ido * ((j - 1) + ip * (k - 1))) * ld; }
  Idx out(Idx i, Idx k, Idx j) const { return ((i - 1) + ido * ((k - 1) + l1 * (j - 1))) * ld; }
};

// An output pair (dr, di) turned by cos + i sin of its twiddle.
inline void turn_back(double wr, double wi, double dr, double di, double& re, double& im) {
  // dr and di are taken by value, so writing re first can't disturb the input of im.
  re = wr * dr - wi * di;
  im = wr * di + wi * dr;
}

// Works in three steps: the unpaired first element, the (real, imaginary) pairs at i - 1 and i,
// and for even ido the unpaired last element. cc and ch must be different arrays, because outputs
// are written while other inputs are still to be read.
template <class R>
void rbpass2(const R& rows, Idx ido, Idx l1, const double* cc, double* ch, const double* wa1) {
  const PassViews v{ido, l1, 2, rows.ld};
  for (Idx k = 1; k <= l1; ++k) {
    // The packed order puts the real value of the second block at its end, position ido, not at
    // its start.
    const Idx a1 = v.in(1, 1, k), a2 = v.in(ido, 2, k), o1 = v.out(1, k, 1), o2 = v.out(1, k, 2);
    rows.each([&](Idx m) {
      ch[o1 + m] = cc[a1 + m] + cc[a2 + m];
      ch[o2 + m] = cc[a1 + m] - cc[a2 + m];
    });
  }
  // With ido = 1 the first step has covered the whole column. With ido = 2 there are no pairs, and
  // control goes straight to the last-element step.
  if (ido < 2) return;
  if (ido > 2) {
    for (Idx k = 1; k <= l1; ++k)
      for (Idx i = 3; i <= ido; i += 2) {
        // Block 2 is stored mirrored, so it is read from its far end. For ido = 5, i = 3 pairs
        // elements (2, 3) with (3, 4) of block 2, and i = 5 pairs (4, 5) with (1, 2).
        const Idx ic = ido + 2 - i;
        // The table starts at the first pair: i = 3 reads wa1[0] and wa1[1]. Element i = 1 has
        // twiddle 1 and takes no table entry.
        const double wr = wa1[i - 3], wi = wa1[i - 2];
        const Idx r1 = v.in(i - 1, 1, k), i1 = v.in(i, 1, k), rc2 = v.in(ic - 1, 2, k), ic2 = v.in(ic, 2, k);
        const Idx or1 = v.out(i - 1, k, 1), oi1 = v.out(i, k, 1), or2 = v.out(i - 1, k, 2), oi2 = v.out(i, k, 2);
        rows.each([&](Idx m) {
          ch[or1 + m] = cc[r1 + m] + cc[rc2 + m];
          // The mirrored pair is a conjugate, so its imaginary part enters with the opposite sign
          // to the real part: minus in the sum, plus in the difference below.
          ch[oi1 + m] = cc[i1 + m] - cc[ic2 + m];
          turn_back(wr, wi, cc[r1 + m] - cc[rc2 + m], cc[i1 + m] + cc[ic2 + m], ch[or2 + m], ch[oi2 + m]);
        });
      }
    // For odd ido the pairs reach exactly to element ido, so nothing is left for the step below.
    if (ido % 2 == 1) return;
  }
  // Even ido: element ido has no partner. The twiddle there is a quarter turn, so real and
  // imaginary part go to separate outputs without a table lookup. The factor 2 stands for the
  // conjugate value that the packed spectrum leaves out.
  for (Idx k = 1; k <= l1; ++k) {
    const Idx a1 = v.in(ido, 1, k), a2 = v.in(1, 2, k), o1 = v.out(ido, k, 1), o2 = v.out(ido, k, 2);
    rows.each([&](Idx m) {
      ch[o1 + m] = 2.0 * cc[a1 + m];
      ch[o2 + m] = -2.0 * cc[a2 + m];
    });
  }
}

template <class R>
void rbpass3(const R& rows, Idx ido, Idx l1, const double* cc, double* ch, const double* wa1,
             const double* wa2) {
  const PassViews v{ido, l1, 3, rows.ld};
  for (Idx k = 1; k <= l1; ++k) {
    const Idx a1 = v.in(1, 1, k), a2 = v.in(ido, 2, k), a3 = v.in(1, 3, k);
    const Idx o1 = v.out(1, k, 1), o2 = v.out(1, k, 2), o3 = v.out(1, k, 3);
    rows.each([&](Idx m) {
      // A conjugate pair is packed once, so its real part counts twice; the same 2 appears in ci3.
      // Packed input (6, -1.5, 0.866) gives tr2 = -3, cr2 = 7.5, ci3 = 1.5 and the outputs 3, 6,
      // 9, which is three times the sequence 1, 2, 3.
      const double tr2 = 2.0 * cc[a2 + m];
      const double cr2 = cc[a1 + m] + kTaur * tr2;
      const double ci3 = kTaui * 2.0 * cc[a3 + m];
      ch[o1 + m] = cc[a1 + m] + tr2;
      ch[o2 + m] = cr2 - ci3;
      ch[o3 + m] = cr2 + ci3;
    });
  }
  // Unlike the radix 2 and 4 passes, this one has no step for an unpaired last element, so it
  // needs odd ido. As ido is the product of the later factors, even factors must stand before the
  // odd ones in the factor list.
  if (ido == 1) return;
  for (Idx k = 1; k <= l1; ++k)
    for (Idx i = 3; i <= ido; i += 2) {
      const Idx ic = ido + 2 - i;
      const double w1r = wa1[i - 3], w1i = wa1[i - 2], w2r = wa2[i - 3], w2i = wa2[i - 2];
      const Idx r1 = v.in(i - 1, 1, k), i1 = v.in(i, 1, k), r3 = v.in(i - 1, 3, k), i3 = v.in(i, 3, k),
                rc2 = v.in(ic - 1, 2, k), ic2 = v.in(ic, 2, k);
      const Idx or1 = v.out(i - 1, k, 1), oi1 = v.out(i, k, 1), or2 = v.out(i - 1, k, 2),
                oi2 = v.out(i, k, 2), or3 = v.out(i - 1, k, 3), oi3 = v.out(i, k, 3);
      rows.each([&](Idx m) {
        // Block 3 is read forward at i and block 2 mirrored at ic. Their sum feeds the cosine
        // terms and their difference the sine terms.
        const double tr2 = cc[r3 + m] + cc[rc2 + m], ti2 = cc[i3 + m] - cc[ic2 + m];
        const double cr2 = cc[r1 + m] + kTaur * tr2, ci2 = cc[i1 + m] + kTaur * ti2;
        const double cr3 = kTaui * (cc[r3 + m] - cc[rc2 + m]), ci3 = kTaui * (cc[i3 + m] + cc[ic2 + m]);
        ch[or1 + m] = cc[r1 + m] + tr2;
        ch[oi1 + m] = cc[i1 + m] + ti2;
        // Outputs 2 and 3 differ just in the sign of the sine terms, so cr2, ci2, cr3 and ci3 are
        // computed once and used in both.
        turn_back(w1r, w1i, cr2 - ci3, ci2 + cr3, ch[or2 + m], ch[oi2 + m]);
        turn_back(w2r, w2i, cr2 + ci3, ci2 - cr3, ch[or3 + m], ch[oi3 + m]);
      });
    }
}

template <class R>
void rbpass4(const R& rows, Idx ido, Idx l1, const double* cc, double* ch, const double* wa1,
             const double* wa2, const double* wa3) {
  // Same three steps as the radix 2 pass, with blocks 2 and 4 mirrored and blocks 1 and 3 read
  // forward.
  const PassViews v{ido, l1, 4, rows.ld};
  for (Idx k = 1; k <= l1; ++k) {
    const Idx a1 = v.in(1, 1, k), a4 = v.in(ido, 4, k), a2 = v.in(ido, 2, k), a3 = v.in(1, 3, k);
    const Idx o1 = v.out(1, k, 1), o2 = v.out(1, k, 2), o3 = v.out(1, k, 3), o4 = v.out(1, k, 4);
    rows.each([&](Idx m) {
      // Packed input (10, -2, 2, -2) gives tr1 = 12, tr2 = 8, tr3 = -4, tr4 = 4 and the outputs 4,
      // 8, 12, 16: four times the sequence 1, 2, 3, 4.
      const double tr1 = cc[a1 + m] - cc[a4 + m], tr2 = cc[a1 + m] + cc[a4 + m];
      const double tr3 = 2.0 * cc[a2 + m], tr4 = 2.0 * cc[a3 + m];
      ch[o1 + m] = tr2 + tr3;
      ch[o2 + m] = tr1 - tr4;
      ch[o3 + m] = tr2 - tr3;
      ch[o4 + m] = tr1 + tr4;
    });
  }
  if (ido < 2) return;
  if (ido > 2) {
    for (Idx k = 1; k <= l1; ++k)
      for (Idx i = 3; i <= ido; i += 2) {
        const Idx ic = ido + 2 - i;
        const double w1r = wa1[i - 3], w1i = wa1[i - 2], w2r = wa2[i - 3], w2i = wa2[i - 2],
                     w3r = wa3[i - 3], w3i = wa3[i - 2];
        const Idx r1 = v.in(i - 1, 1, k), i1 = v.in(i, 1, k), r3 = v.in(i - 1, 3, k), i3 = v.in(i, 3, k),
                  rc2 = v.in(ic - 1, 2, k), ic2 = v.in(ic, 2, k), rc4 = v.in(ic - 1, 4, k),
                  ic4 = v.in(ic, 4, k);
        // Offsets are worked out before the row loop, so the innermost code just adds m. Entry j
        // belongs to output j + 1, whose twiddles are in wa1 to wa3 for j = 1 to 3.
        Idx orr[4], oii[4];
        for (int j = 0; j < 4; ++j) {
          orr[j] = v.out(i - 1, k, j + 1);
          oii[j] = v.out(i, k, j + 1);
        }
        rows.each([&](Idx m) {
          // The names cross over on purpose: tr4 is built from imaginary parts and ti4 from real
          // parts. Multiplying by i only swaps the parts and flips one sign, so a radix 4 step
          // needs no multiplication before the twiddles.
          const double ti1 = cc[i1 + m] + cc[ic4 + m], ti2 = cc[i1 + m] - cc[ic4 + m];
          const double ti3 = cc[i3 + m] - cc[ic2 + m], tr4 = cc[i3 + m] + cc[ic2 + m];
          const double tr1 = cc[r1 + m] - cc[rc4 + m], tr2 = cc[r1 + m] + cc[rc4 + m];
          const double ti4 = cc[r3 + m] - cc[rc2 + m], tr3 = cc[r3 + m] + cc[rc2 + m];
          ch[orr[0] + m] = tr2 + tr3;
          ch[oii[0] + m] = ti2 + ti3;
          turn_back(w1r, w1i, tr1 - tr4, ti1 + ti4, ch[orr[1] + m], ch[oii[1] + m]);
          turn_back(w2r, w2i, tr2 - tr3, ti2 - ti3, ch[orr[2] + m], ch[oii[2] + m]);
          turn_back(w3r, w3i, tr1 + tr4, ti1 - ti4, ch[orr[3] + m], ch[oii[3] + m]);
        });
      }
    if (ido % 2 == 1) return;
  }
  // Even ido, unpaired last element. Its twiddles are multiples of an eighth of a turn, so the
  // doubled values are scaled by 2 * cos 45 degrees = kSqrt2 for outputs 2 and 4, and by plain 2
  // for outputs 1 and 3.
  for (Idx k = 1; k <= l1; ++k) {
    const Idx a12 = v.in(1, 2, k), a14 = v.in(1, 4, k), a1 = v.in(ido, 1, k), a3 = v.in(ido, 3, k);
    const Idx o1 = v.out(ido, k, 1), o2 = v.out(ido, k, 2), o3 = v.out(ido, k, 3), o4 = v.out(ido, k, 4);
    rows.each([&](Idx m) {
      const double ti1 = cc[a12 + m] + cc[a14 + m], ti2 = cc[a14 + m] - cc[a12 + m];
      const double tr1 = cc[a1 + m] - cc[a3 + m], tr2 = cc[a1 + m] + cc[a3 + m];
      ch[o1 + m] = 2.0 * tr2;
      ch[o2 + m] = kSqrt2 * (tr1 - ti1);
      ch[o3 + m] = 2.0 * ti2;
      ch[o4 + m] = -kSqrt2 * (tr1 + ti1);
    });
  }
}

template <class R>
void rbpass5(const R& rows, Idx ido, Idx l1, const double* cc, double* ch, const double* wa1,
             const double* wa2, const double* wa3, const double* wa4) {
  const PassViews v{ido, l1, 5, rows.ld};
  for (Idx k = 1; k <= l1; ++k) {
    const Idx a1 = v.in(1, 1, k), a3 = v.in(1, 3, k), a5 = v.in(1, 5, k), a2 = v.in(ido, 2, k),
              a4 = v.in(ido, 4, k);
    Idx o[5];
    for (int j = 0; j < 5; ++j) o[j] = v.out(1, k, j + 1);
    rows.each([&](Idx m) {
      const double ti5 = 2.0 * cc[a3 + m], ti4 = 2.0 * cc[a5 + m];
      const double tr2 = 2.0 * cc[a2 + m], tr3 = 2.0 * cc[a4 + m];
      // The second harmonic reuses the same two cosines in swapped places, since cos 288 degrees
      // equals cos 72 degrees. For the sines, sin 288 degrees is -sin 72 degrees, hence the minus
      // in ci4.
      const double cr2 = cc[a1 + m] + kTr11 * tr2 + kTr12 * tr3;
      const double cr3 = cc[a1 + m] + kTr12 * tr2 + kTr11 * tr3;
      const double ci5 = kTi11 * ti5 + kTi12 * ti4;
      const double ci4 = kTi12 * ti5 - kTi11 * ti4;
      ch[o[0] + m] = cc[a1 + m] + tr2 + tr3;
      ch[o[1] + m] = cr2 - ci5;
      ch[o[2] + m] = cr3 - ci4;
      ch[o[3] + m] = cr3 + ci4;
      ch[o[4] + m] = cr2 + ci5;
    });
  }
  // As in the radix 3 pass, ido must be odd: the loop below writes pairs up to element ido and no
  // step follows it.
  if (ido == 1) return;
  for (Idx k = 1; k <= l1; ++k)
    for (Idx i = 3; i <= ido; i += 2) {
      const Idx ic = ido + 2 - i;
      // Entry j holds the twiddle of output j + 2; output 1 is not turned.
      const double* wa[4] = {wa1, wa2, wa3, wa4};
      double wr[4], wi[4];
      Idx orr[5], oii[5];
      for (int j = 0; j < 4; ++j) {
        wr[j] = wa[j][i - 3];
        wi[j] = wa[j][i - 2];
      }
      for (int j = 0; j < 5; ++j) {
        orr[j] = v.out(i - 1, k, j + 1);
        oii[j] = v.out(i, k, j + 1);
      }
      const Idx r1 = v.in(i - 1, 1, k), i1 = v.in(i, 1, k), r3 = v.in(i - 1, 3, k), i3 = v.in(i, 3, k),
                r5 = v.in(i - 1, 5, k), i5 = v.in(i, 5, k), rc2 = v.in(ic - 1, 2, k), ic2 = v.in(ic, 2, k),
                rc4 = v.in(ic - 1, 4, k), ic4 = v.in(ic, 4, k);
      rows.each([&](Idx m) {
        // Forward blocks 3 and 5 are combined with mirrored blocks 2 and 4. The suffix pairs 2
        // with 5 and 3 with 4, as the outputs below are paired by the sign of their sine terms.
        const double ti5 = cc[i3 + m] + cc[ic2 + m], ti2 = cc[i3 + m] - cc[ic2 + m];
        const double ti4 = cc[i5 + m] + cc[ic4 + m], ti3 = cc[i5 + m] - cc[ic4 + m];
        const double tr5 = cc[r3 + m] - cc[rc2 + m], tr2 = cc[r3 + m] + cc[rc2 + m];
        const double tr4 = cc[r5 + m] - cc[rc4 + m], tr3 = cc[r5 + m] + cc[rc4 + m];
        const double c1r = cc[r1 + m], c1i = cc[i1 + m];
        const double cr2 = c1r + kTr11 * tr2 + kTr12 * tr3, ci2 = c1i + kTr11 * ti2 + kTr12 * ti3;
        const double cr3 = c1r + kTr12 * tr2 + kTr11 * tr3, ci3 = c1i + kTr12 * ti2 + kTr11 * ti3;
        const double cr5 = kTi11 * tr5 + kTi12 * tr4, ci5 = kTi11 * ti5 + kTi12 * ti4;
        const double cr4 = kTi12 * tr5 - kTi11 * tr4, ci4 = kTi12 * ti5 - kTi11 * ti4;
        ch[orr[0] + m] = c1r + tr2 + tr3;
        ch[oii[0] + m] = c1i + ti2 + ti3;
        turn_back(wr[0], wi[0], cr2 - ci5, ci2 + cr5, ch[orr[1] + m], ch[oii[1] + m]);
        turn_back(wr[1], wi[1], cr3 - ci4, ci3 + cr4, ch[orr[2] + m], ch[oii[2] + m]);
        turn_back(wr[2], wi[2], cr3 + ci4, ci3 - cr4, ch[orr[3] + m], ch[oii[3] + m]);
        turn_back(wr[3], wi[3], cr2 + ci5, ci2 - cr5, ch[orr[4] + m], ch[oii[4] + m]);
      });
    }
}

// General odd factor. The first array a is the input CC(i, j, k) (ido, ip,
// l1) and the output views C1(i, k, j), C2(ik, j); the second array b is
// CH(i, k, j) and CH2(ik, j). The result is in b for ido = 1, else in a.
template <class R>
void rbpassg(const R& rows, Idx ido, Idx ip, Idx l1, Idx idl1, double* a, double* b, const double* wa) {
  const Idx ld = rows.ld;
  // CC and C1 address the same array a in two different orders. The CC values must therefore be
  // consumed completely before anything is written through C1 or C2.
  auto CC = [&](Idx i, Idx j, Idx k) { return ((i - 1) + ido * ((j - 1) + ip * (k - 1))) * ld; };
  auto C1 = [&](Idx i, Idx k, Idx j) { return ((i - 1) + ido * ((k - 1) + l1 * (j - 1))) * ld; };
  // Treats the ido * l1 elements of a column as one flat run, for steps that do the same to every
  // i and k. C2(i + ido * (k - 1), j) equals C1(i, k, j) as long as idl1 = ido * l1.
  auto C2 = [&](Idx ik, Idx j) { return ((ik - 1) + idl1 * (j - 1)) * ld; };
  const auto& CH = C1;
  const auto& CH2 = C2;
  // Columns j and jc = ip + 2 - j form conjugate pairs, with j up to ipph. For ip = 7, ipph is 4
  // and the pairs are (2, 7), (3, 6) and (4, 5).
  const Idx ipph = (ip + 1) / 2, ipp2 = ip + 2, idp2 = ido + 2;

  for (Idx k = 1; k <= l1; ++k)
    for (Idx i = 1; i <= ido; ++i) {
      const Idx o = CH(i, k, 1), s = CC(i, 1, k);
      rows.each([&](Idx m) { b[o + m] = a[s + m]; });
    }
  for (Idx j = 2; j <= ipph; ++j) {
    const Idx jc = ipp2 - j;
    for (Idx k = 1; k <= l1; ++k) {
      // Real parts sit at the end of block 2j - 2 and imaginary parts at the start of block 2j -
      // 1. For ip = 7 and j = 3 these are blocks 4 and 5, unpacked into columns 3 and 6 and
      // doubled for the omitted conjugate.
      const Idx oj = CH(1, k, j), ojc = CH(1, k, jc), s1 = CC(ido, 2 * j - 2, k), s2 = CC(1, 2 * j - 1, k);
      rows.each([&](Idx m) {
        b[oj + m] = 2.0 * a[s1 + m];
        b[ojc + m] = 2.0 * a[s2 + m];
      });
    }
  }
  if (ido > 1) {
    for (Idx j = 2; j <= ipph; ++j) {
      const Idx jc = ipp2 - j;
      for (Idx k = 1; k <= l1; ++k)
        for (Idx i = 3; i <= ido; i += 2) {
          // Block 2j - 2 is mirrored as in the fixed-radix passes. For ido = 3, i = 3 gives ic =
          // 2, so elements 1 and 2 of it meet elements 2 and 3 of block 2j - 1.
          const Idx ic = idp2 - i;
          const Idx pr = CC(i - 1, 2 * j - 1, k), pi = CC(i, 2 * j - 1, k), qr = CC(ic - 1, 2 * j - 2, k),
                    qi = CC(ic, 2 * j - 2, k);
          const Idx hrj = CH(i - 1, k, j), hrjc = CH(i - 1, k, jc), hij = CH(i, k, j), hijc = CH(i, k, jc);
          rows.each([&](Idx m) {
            b[hrj + m] = a[pr + m] + a[qr + m];
            b[hrjc + m] = a[pr + m] - a[qr + m];
            b[hij + m] = a[pi + m] - a[qi + m];
            b[hijc + m] = a[pi + m] + a[qi + m];
          });
        }
    }
  }
  fftimpl::rotate_sums(rows, ip, idl1, b, a);
  // Builds output 1 from the sums in columns 2 to ipph; the columns jc hold differences and don't
  // belong in it. It must come after rotate_sums, which is given b with column 1 not yet summed.
  for (Idx j = 2; j <= ipph; ++j)
    for (Idx ik = 1; ik <= idl1; ++ik) {
      const Idx h1 = CH2(ik, 1), hj = CH2(ik, j);
      rows.each([&](Idx m) { b[h1 + m] = b[h1 + m] + b[hj + m]; });
    }
  for (Idx j = 2; j <= ipph; ++j) {
    const Idx jc = ipp2 - j;
    for (Idx k = 1; k <= l1; ++k) {
      const Idx oj = CH(1, k, j), ojc = CH(1, k, jc);
      rows.each([&](Idx m) {
        // Merges the cosine part in column j with the sine part in column jc. Reading a and
        // writing b lets both results use the old values.
        b[oj + m] = a[oj + m] - a[ojc + m];
        b[ojc + m] = a[oj + m] + a[ojc + m];
      });
    }
  }
  // With one element per column there are no twiddles to apply, so the result stays in b and the
  // factor loop has to switch arrays.
  if (ido == 1) return;
  for (Idx j = 2; j <= ipph; ++j) {
    const Idx jc = ipp2 - j;
    for (Idx k = 1; k <= l1; ++k)
      for (Idx i = 3; i <= ido; i += 2) {
        const Idx rj = C1(i - 1, k, j), ij = C1(i, k, j), rjc = C1(i - 1, k, jc), ijc = C1(i, k, jc);
        rows.each([&](Idx m) {
          // Real outputs take imaginary parts of column jc and the other way round, because the
          // sine part carries a factor i.
          b[rj + m] = a[rj + m] - a[ijc + m];
          b[rjc + m] = a[rj + m] + a[ijc + m];
          b[ij + m] = a[ij + m] + a[rjc + m];
          b[ijc + m] = a[ij + m] - a[rjc + m];
        });
      }
  }
  // Column 1 and, in the next loop, element i = 1 of the other columns have twiddle 1 and are
  // copied unchanged, so that the complete result ends up in a.
  for (Idx ik = 1; ik <= idl1; ++ik) {
    const Idx o = C2(ik, 1);
    rows.each([&](Idx m) { a[o + m] = b[o + m]; });
  }
  for (Idx j = 2; j <= ip; ++j)
    for (Idx k = 1; k <= l1; ++k) {
      const Idx o = C1(1, k, j);
      rows.each([&](Idx m) { a[o + m] = b[o + m]; });
    }
  for (Idx j = 2; j <= ip; ++j) {
    // Column j has its own block of ido doubles in wa. For ido = 5 and j = 3, is = 5, so i = 3
    // gives t = 7 and reads wa[5] and wa[6].
    const Idx is = (j - 2) * ido;
    for (Idx k = 1; k <= l1; ++k)
      for (Idx i = 3; i <= ido; i += 2) {
        const Idx t = is + i - 1;
        const double wr = wa[t - 2], wi = wa[t - 1];
        const Idx pr = C1(i - 1, k, j), pi = C1(i, k, j);
        rows.each([&](Idx m) {
          a[pr + m] = wr * b[pr + m] - wi * b[pi + m];
          a[pi + m] = wr * b[pi + m] + wi * b[pr + m];
        });
      }
  }
}

// The factor loop (rfftbdrv with OneRow, vrfftbdrv with a row set).
template <class R>
void rfftbdrv(const R& rows, Idx n, double* c, double* ch, const double* wa, const Factors& fac) {
  // l1 is the product of the factors done so far and iw the 1-based start of the current twiddles.
  // For n = 60 with factors 4, 3, 5, ido runs 15, 5, 1 and iw runs 1, 46, 56. The passes don't
  // divide by ip, so the result is not normalised.
  Idx l1 = 1, iw = 1;
  // True while the current values are in c, false while they are in ch.
  bool in_data = true;
  for (int k1 = 0; k1 < fac.nf; ++k1) {
    const Idx ip = fac.f[std::size_t(k1)];
    const Idx l2 = ip * l1, ido = n / l2, idl1 = ido * l1;
    double* data = in_data ? c : ch;
    double* other = in_data ? ch : c;
    const double* w1 = wa + (iw - 1);
    const double* w2 = w1 + ido;
    const double* w3 = w2 + ido;
    switch (ip) {
      case 4: rbpass4(rows, ido, l1, data, other, w1, w2, w3); in_data = !in_data; break;
      case 2: rbpass2(rows, ido, l1, data, other, w1); in_data = !in_data; break;
      case 3: rbpass3(rows, ido, l1, data, other, w1, w2); in_data = !in_data; break;
      case 5: rbpass5(rows, ido, l1, data, other, w1, w2, w3, w3 + ido); in_data = !in_data; break;
      default:
        rbpassg(rows, ido, ip, l1, idl1, data, other, w1);
        // For ido > 1 the general pass leaves its result in its first array, so the roles stay as
        // they are.
        if (ido == 1) in_data = !in_data;
    }
    // A factor uses ip - 1 blocks of ido doubles, one for each output except the first.
    iw += (ip - 1) * ido;
    l1 = l2;
  }
  // The caller expects the result in c. An odd number of switches leaves it in ch, as with the
  // three fixed-radix passes for 4, 3, 5. With no factors the loop is skipped and c is left as it
  // came.
  if (!in_data) fftimpl::copy_back(rows, n, 1, ch, c);
}

// A function template can't be passed as an argument, so this object carries it: its templated
// call operator lets run_entry supply the row policy.
struct RealBackward {
  template <class R>
  void operator()(const R& rows, Idx n, double* c, double* ch, const double* wa, const Factors& fac) const {
    rfftbdrv(rows, n, c, ch, wa, fac);
  }
};

}  // namespace

// One sequence is passed as the row range 1 to 1 with step 1 and leading dimension 1, so elements
// lie next to each other in x.
void rfftoneb(int n, std::span<double> x, const FftWork& w) {
  fftimpl::run_entry<false>(RealBackward{}, "rfftoneb", 1, 1, 1, n, x, 1, w, FftKind::real, 1);
}
// Consecutive elements of a row lie ld apart in x, which is why the views multiply their offsets
// by ld.
void vrfftb(int mi, int mf, int ms, int n, std::span<double> x, int ld, const FftWork& w) {
  fftimpl::run_entry<true>(RealBackward{}, "vrfftb", mi, mf, ms, n, x, ld, w, FftKind::real, 1);
}

}  // namespace xal
