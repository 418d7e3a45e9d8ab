/*
 * Expands compact orbit data into the unit vectors and weights of the angular grids. Each orbit
 * method of Writer takes one generating point and puts out its images under sign changes and
 * coordinate exchanges, all with the same weight. LebGrids runs LebBase first, which resets the
 * count, and then LebOrbit once per larger level; the shared count makes each level start where
 * the last one ended.
 */
#include "dft/lebedev.h"

#include <cmath>
#include <initializer_list>

namespace xal {

namespace {

// n refers to the caller's counter, so points written through one Writer move the start of the
// next.
struct Writer {
  int& n;
  double* w;
  double* x;
  void put(double wt, double a, double b, double c) {
    w[n] = wt;
    x[3 * n] = a;
    x[3 * n + 1] = b;
    x[3 * n + 2] = c;
    ++n;
  }
  void a1(double wt) {
    put(wt, 1, 0, 0);
    put(wt, -1, 0, 0);
    put(wt, 0, 1, 0);
    put(wt, 0, -1, 0);
    put(wt, 0, 0, 1);
    put(wt, 0, 0, -1);
  }
  // Signs of x, y, z running (+,+,+), (+,+,-), (+,-,+), ...
  void signs(double wt, double a, double b, double c) {
    for (double sa : {1.0, -1.0})
      for (double sb : {1.0, -1.0})
        for (double sc : {1.0, -1.0}) put(wt, sa * a, sb * b, sc * c);
  }
  void a3(double wt) {
    const double a = 1.0 / std::sqrt(3.0);
    signs(wt, a, a, a);
  }
  // (0, +-a, +-a), (+-a, 0, +-a), (+-a, +-a, 0).
  void a2(double wt) {
    const double a = 1.0 / std::sqrt(2.0);
    for (double s : {1.0, -1.0})
      for (double t : {1.0, -1.0}) put(wt, 0, s * a, t * a);
    for (double s : {1.0, -1.0})
      for (double t : {1.0, -1.0}) put(wt, s * a, 0, t * a);
    for (double s : {1.0, -1.0})
      for (double t : {1.0, -1.0}) put(wt, s * a, t * a, 0);
  }
  // Three places for m times eight signs give 24 points; 2 l^2 may not exceed 1. For l =
  // 1/sqrt(11), m is 3/sqrt(11).
  void bk(double l, double wt) {
    const double m = std::sqrt(1.0 - 2.0 * l * l);
    signs(wt, l, l, m);
    signs(wt, l, m, l);
    signs(wt, m, l, l);
  }
  // The six orders of (p, q, 0), four signs each.
  void ck(double p, double wt) {
    const double q = std::sqrt(1.0 - p * p);
    for (double s : {1.0, -1.0})
      for (double t : {1.0, -1.0}) {
        put(wt, s * p, t * q, 0);
        put(wt, s * q, t * p, 0);
        put(wt, s * p, 0, t * q);
        put(wt, s * q, 0, t * p);
        put(wt, 0, s * p, t * q);
        put(wt, 0, s * q, t * p);
      }
  }
  // Six orders times eight signs give 48 points; t completes the unit length, so r^2 + s^2 may not
  // exceed 1.
  void dk(double r, double s, double wt) {
    const double t = std::sqrt(1.0 - r * r - s * s);
    signs(wt, r, s, t);
    signs(wt, r, t, s);
    signs(wt, s, r, t);
    signs(wt, s, t, r);
    signs(wt, t, r, s);
    signs(wt, t, s, r);
  }
};

}  // namespace

void LebBase(int& count, double* wleb, double* xleb) {
  // Each level alone, in the order a1, a3, a2, bk.
  const double a1[3] = {1.0 / 15.0, 1.0 / 21.0, 4.0 / 315.0};
  const double a3[3] = {3.0 / 40.0, 9.0 / 280.0, 27.0 / 1280.0};
  const double a2[3] = {0.0, 4.0 / 105.0, 64.0 / 2835.0};
  count = 0;
  Writer wr{count, wleb, xleb};
  for (int lev = 0; lev < 3; ++lev) {
    wr.a1(a1[lev]);
    wr.a3(a3[lev]);
    // Level 1 has no a2 orbit: its 6 + 8 points already add up to 6 / 15 + 8 * 3 / 40 = 1.
    if (lev > 0) wr.a2(a2[lev]);
  }
  // Still part of level 3: these 24 points bring its 26 to 50.
  wr.bk(1.0 / std::sqrt(11.0), 0.02017333553791887);
}

void LebOrbit(int& count, const int* rec, const double* tab, double* wleb, double* xleb) {
  Writer wr{count, wleb, xleb};
  // k walks through tab, and an absent orbit takes no entry, so the reads must keep this order.
  int k = 0;
  if (rec[1] != 0) wr.a1(tab[k++]);
  if (rec[2] != 0) wr.a3(tab[k++]);
  if (rec[3] != 0) wr.a2(tab[k++]);
  for (int i = 0; i < rec[4]; ++i, k += 2) wr.bk(tab[k], tab[k + 1]);
  for (int i = 0; i < rec[5]; ++i, k += 2) wr.ck(tab[k], tab[k + 1]);
  for (int i = 0; i < rec[6]; ++i, k += 3) wr.dk(tab[k], tab[k + 1], tab[k + 2]);
}

void LebGrids(double* wleb, double* xleb) {
  int count = 0;
  LebBase(count, wleb, xleb);
  LebOrbit(count, kLeb110Rec, kLeb110Tab, wleb, xleb);
  LebOrbit(count, kLeb194Rec, kLeb194Tab, wleb, xleb);
  LebOrbit(count, kLeb302Rec, kLeb302Tab, wleb, xleb);
  LebOrbit(count, kLeb434Rec, kLeb434Tab, wleb, xleb);
}

}  // namespace xal
