/*
 * Steers the integral threshold of the CPHF iterations and decides which atoms have converged.
 * cphfstage0 picks the starting stage; cphfconv reduces the density and Hessian changes of an
 * iteration to one residual and an oscillation flag, and cphfthrs turns these into a move towards
 * the final threshold. CphfConvTrack carries the previous changes from call to call, so a new
 * batch needs it reset. The count behind the converged-atom message is file-wide and outlives a
 * batch until cphfconv_reset.
 */
#include "derivatives/cphf/cphfconv.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/units.h"

namespace xal {

namespace {

int g_last_converged = 0;  // atoms converged at the previous call

void put(std::string_view text) { io::write_lines(getivalf(key::iout), text); }

void threshold_line(const char* which, double thr) {
  put(fmt::ff("('    ',A,' integral threshold = ',1PE11.4)", {which, thr}));
}

}  // namespace

void CphfConvTrack::reset(int nat) {
  for (int c = 0; c < 3; ++c) {
    prevD[c].assign(nat, 100000.0);
    prevH[c].assign(nat, 100000.0);
    curD[c].assign(nat, 0.0);
    curH[c].assign(nat, 0.0);
  }
}

void cphfstage0(double thrfinal, double thrloose, int& stage, double& thrcur) {
  if (thrfinal == thrloose) {
    stage = 3;
    thrcur = thrfinal;
  } else {
    stage = 1;
    thrcur = thrloose;
  }
}

void cphfhead(int stage, double thrcur) {
  put("");
  put("CPHF       Res-x       Res-y       Res-z       cpu   elapsed  oscillating");
  put("iter       H(rx)       H(ry)       H(rz) ");
  threshold_line(stage == 3 ? "Final" : "Loose", thrcur);
}

void cphfthrs(int& stage, int& count, double resid, bool osc, double& thrcur, double& thrlast,
              double thrfinal, double thres) {
  // count restarts at 1 with a new threshold, so count >= 5 below means the fifth call at the same
  // one.
  if (thrcur == thrlast) {
    ++count;
  } else {
    count = 1;
    thrlast = thrcur;
  }
  const double sharp = 10.0 * thrfinal;
  auto to_final = [&] {
    stage = 3;
    thrcur = thrfinal;
    threshold_line("Final", thrcur);
  };
  if (stage == 1) {
    if (resid <= 0.0005 || resid <= 10.0 * thres || osc || count >= 5) {
      // Stage 2 is worth a stop only when the loose threshold is nearly ten times the sharp one or
      // more. With 1e-8 and a final 1e-10, sharp is 1e-9 and the ratio 9, so stage 2 follows; from
      // 5e-9 the ratio is 4 and the final stage comes at once.
      if (std::abs(thrcur - sharp) / sharp >= 8.8) {
        stage = 2;
        thrcur = sharp;
        threshold_line("Sharp", thrcur);
      } else {
        to_final();
      }
    }
  } else if (stage == 2) {
    if (resid <= 10.0 * thres || osc || count >= 4) to_final();
  }
}

void cphfconv(const double* dens, const double* hblk, double thres, int n, int iter, double cpu,
              double wall, int& allconv, int stage, int* iflag, double& resid, int nat,
              CphfConvTrack& t, bool& osc) {
  const int nh = 3 * nat;
  osc = false;
  int nosc[3] = {0, 0, 0};
  double rmax = 0.0, dmax[3] = {0, 0, 0}, hmax[3] = {0, 0, 0};
  for (int i = 0; i < nat; ++i) {
    if (iflag[i] != 0) continue;
    for (int c = 0; c < 3; ++c) {
      double h = 0.0;
      for (int c2 = 0; c2 < 3; ++c2) h = std::max(h, std::abs(hblk[(3 * i + c) + std::size_t(3 * i + c2) * nh]));
      t.curH[c][i] = h;
      const double* d = dens + (3 * std::size_t(i) + c) * n;
      t.curD[c][i] = n > 0 ? std::abs(d[cblas_idamax(n, d, 1)]) : 0.0;
    }
  }
  for (int i = 0; i < nat; ++i) {
    if (iflag[i] != 0) continue;
    double dm = 0.0, hm = 0.0;
    for (int c = 0; c < 3; ++c) {
      // Growth counts as oscillation only from iteration 4 on, when both changes rise and both
      // previous ones were still above 10 thres, so noise close to convergence does not raise the
      // flag.
      if (iter > 3 && t.prevD[c][i] > 10.0 * thres && t.prevH[c][i] > 10.0 * thres &&
          t.curD[c][i] > t.prevD[c][i] && t.curH[c][i] > t.prevH[c][i]) {
        ++nosc[c];
        osc = true;
      }
      dm = std::max(dm, t.curD[c][i]);
      hm = std::max(hm, t.curH[c][i]);
    }
    // An atom's residual is the smaller of its two maxima: 3e-6 in the density and 2e-5 in the
    // Hessian pass a thres of 1e-5.
    const double r = std::min(dm, hm);
    // The mark waits for stage 3, since a marked atom is skipped here from then on and a small
    // change at a looser threshold does not show convergence at the final one.
    if (r <= thres && stage == 3) iflag[i] = 1;
    rmax = std::max(rmax, r);
    for (int c = 0; c < 3; ++c) {
      t.prevD[c][i] = t.curD[c][i];
      t.prevH[c][i] = t.curH[c][i];
      dmax[c] = std::max(dmax[c], t.curD[c][i]);
      hmax[c] = std::max(hmax[c], t.curH[c][i]);
    }
  }
  resid = rmax;
  allconv = rmax <= thres ? 1 : 0;

  std::string l1 = fmt::ff("(I3,3X,3(1X,E11.4),1X,2(F8.2,1X),L5)",
                           {iter, dmax[0], dmax[1], dmax[2], cpu / 60.0, wall / 60.0, osc ? 1 : 0});
  if (osc) l1 += fmt::ff("(' xyz=',3(I2,1X))", {nosc[0], nosc[1], nosc[2]});
  put(l1);
  put(fmt::ff("(6X,3(1X,E11.4))", {hmax[0], hmax[1], hmax[2]}));

  std::vector<fmt::FArg> conv;
  for (int i = 0; i < nat; ++i)
    if (iflag[i] == 1) conv.emplace_back(i + 1);
  const int nconv = int(conv.size());
  if (nconv > g_last_converged) {
    if (getivalf(key::printh) > 0) {
      conv.insert(conv.begin(), nconv);
      put(fmt::ff("('   ',' cphf converged for ',I4,' unique atoms no :',6(I3,1X),/,(43X,6(I3,1X)))",
                  conv));
    } else {
      put(fmt::ff("('   ',' cphf converged for ',I4,' unique atoms ')", {nconv}));
    }
  }
  g_last_converged = nconv;
}

void cphfconv_reset() { g_last_converged = 0; }

}  // namespace xal
