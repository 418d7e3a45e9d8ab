// The COSMO gradient terms beside the FORCE module's COSMO frame.
#include "derivatives/force/cosmograd.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "properties/cosmo/cosmo.h"

namespace xal {

namespace {

constexpr int kMsgLen = 100;

void fail(int& status, std::string& message, std::string_view text) {
  status = -1;
  message = pad(text, kMsgLen);
}

// The next free-format value of the file (blanks, commas or line ends
// between values); false at the end or on a field that is not a number.
struct FreeReader {
  int unit;
  std::string line;
  std::size_t at = 0;
  bool next(std::string& tok) {
    for (;;) {
      while (at < line.size() && (line[at] == ' ' || line[at] == ',' || line[at] == '\t')) ++at;
      if (at < line.size()) break;
      if (io::read_line(unit, line) != 0) return false;
      at = 0;
    }
    const std::size_t b = at;
    while (at < line.size() && line[at] != ' ' && line[at] != ',' && line[at] != '\t') ++at;
    tok = line.substr(b, at - b);
    return true;
  }
  bool real(double& v) {
    std::string t;
    if (!next(t)) return false;
    for (char& c : t)
      if (c == 'd' || c == 'D') c = 'e';
    char* end = nullptr;
    v = std::strtod(t.c_str(), &end);
    return end && *end == '\0' && std::isfinite(v);
  }
  bool integer(int& v) {
    std::string t;
    if (!next(t)) return false;
    char* end = nullptr;
    const long x = std::strtol(t.c_str(), &end, 10);
    v = int(x);
    return end && *end == '\0';
  }
};

}  // namespace

void reasude(int nip, double* reals, int* ints, int& status, std::string& message) {
  status = 0;
  if (nip < 1) return;
  const std::string name = getchtrim(key::c_sude);
  int unit = 0;
  for (int u = 10; u <= 99 && unit == 0; ++u)
    if (!io::is_open(u)) unit = u;
  if (unit == 0) return fail(status, message, "COSMO: get_file: cannot find free filehandle");
  io::OpenSpec spec;
  spec.status = io::Status::Old;
  if (io::open(unit, name, spec) != 0)
    return fail(status, message, "COSMO: reasude  cannot open file sude");
  FreeReader in{unit, {}, 0};
  std::string first;
  bool ok = io::read_line(unit, first) == 0;
  for (int k = 0; k < 4 * nip && ok; ++k) ok = in.real(reals[k]);
  for (int k = 0; k < 4 * nip && ok; ++k) ok = in.integer(ints[k]);
  io::close(unit);
  if (!ok) fail(status, message, "COSMO: reasude  cannot read file sude");
}

void cosmo_dsurf(int nratom, const double* xyz, int nps, const double* cosurf, const int* iatsp,
                 const double* q, const double* ar, int nip, const double* sreal,
                 const int* sint, int lcavit, double* g, const int* nucchg) {
  // Term 1: segment pairs of different atoms (pairs at one place skipped).
  for (int i = 0; i < nps; ++i) {
    const double* si = cosurf + 3 * i;
    double* gi = g + 3 * (iatsp[i] - 1);
    for (int j = i + 1; j < nps; ++j) {
      if (iatsp[j] == iatsp[i]) continue;
      const double* sj = cosurf + 3 * j;
      const double d[3] = {sj[0] - si[0], sj[1] - si[1], sj[2] - si[2]};
      const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      if (r < 1.0e-10) continue;
      const double t = q[i] * q[j] / (r * r * r);
      double* gj = g + 3 * (iatsp[j] - 1);
      for (int x = 0; x < 3; ++x) {
        gi[x] -= t * d[x];
        gj[x] += t * d[x];
      }
    }
  }
  // Term 2: the seam segments' self-energy 1/2 sum q^2 3.7221530869/sqrt(area)
  // as the seam areas follow the distance of the two atoms.
  if (lcavit == 1) {
    for (int r = 0; r < nip; ++r) {
      const double* x = sreal + 4 * r;
      const int* n = sint + 4 * r;
      const int a = n[0], b = n[1], cnt = n[2], off = n[3];
      double sa = 0.0, sb = 0.0, area_a = 0.0, area_b = 0.0;
      for (int i = off; i < off + cnt && i < nps; ++i) {
        const double v = q[i] * q[i] / std::sqrt(ar[i]);
        if (iatsp[i] == a) {
          sa += v;
          area_a += ar[i];
        } else {
          sb += v;
          area_b += ar[i];
        }
      }
      // A band half far below its segments' area would make g/a explode.
      const double aa = x[0] < 0.5 * area_a ? area_a : x[0];
      const double ab = x[1] < 0.5 * area_b ? area_b : x[1];
      const double rr = (aa > 0.0 ? sa * x[2] / aa : 0.0) + (ab > 0.0 ? sb * x[3] / ab : 0.0);
      const double* xa = xyz + 3 * (a - 1);
      const double* xb = xyz + 3 * (b - 1);
      const double d[3] = {xb[0] - xa[0], xb[1] - xa[1], xb[2] - xa[2]};
      const double dist = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      if (dist <= 0.0) continue;
      const double t = 0.9305382717253959 * rr / dist;
      for (int c = 0; c < 3; ++c) {
        g[3 * (a - 1) + c] -= t * d[c];
        g[3 * (b - 1) + c] += t * d[c];
      }
    }
  }
  for (int k = 0; k < 3 * nratom; ++k) g[k] = -g[k];
  // Term 3: segments and the nuclei of the other atoms.
  for (int i = 0; i < nps; ++i) {
    const double* si = cosurf + 3 * i;
    double* gi = g + 3 * (iatsp[i] - 1);
    for (int j = 0; j < nratom; ++j) {
      if (j + 1 == iatsp[i]) continue;
      const double* xj = xyz + 3 * j;
      const double d[3] = {si[0] - xj[0], si[1] - xj[1], si[2] - xj[2]};
      const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      if (!(r > 1.0e-5)) continue;
      const double t = q[i] / (r * r * r) * double(nucchg[j]);
      for (int x = 0; x < 3; ++x) {
        g[3 * j + x] += t * d[x];
        gi[x] -= t * d[x];
      }
    }
  }
}

void cosmo_dpseg(const double* s, int atom, int ncs, const int* inx, const double* basdat,
                 const double* D, double* F, double q, VnePairWork& w, double* dA, double* dB,
                 double* fc) {
  // The segment acts as a nucleus of charge q at s that belongs to atom.
  double own[3] = {0.0, 0.0, 0.0};
  VneCentreForce(w, inx, basdat, ncs, D, s, q, atom, F, dA, dB, own);
  for (int x = 0; x < 3; ++x) {
    F[3 * (atom - 1) + x] += own[x];
    if (fc) fc[x] = own[x];
  }
}

void cosmo_dpot(const double* D, double* F, const double* q, const double* cosurf, const int* inx,
                const double* basdat, const int* iatsp, int nps, int ncs, int /*ncf*/,
                int /*ntri*/, double* fseg) {
  if (nps < 1) return;
  const auto w = std::make_unique<VnePairWork>();
  std::vector<double> dA(kVnePairMax), dB(kVnePairMax);
  for (int i = 0; i < nps; ++i)
    cosmo_dpseg(cosurf + 3 * i, iatsp[i], ncs, inx, basdat, D, F, q[i], *w, dA.data(), dB.data(),
                fseg ? fseg + 3 * i : nullptr);
}

void cosmo_dcavity(int natoms, int nratom, const double* xyz, const int* nucchg, int nps,
                   const double* cosurf, const int* iatsp, const double* ar, const double* q,
                   int nip, const double* sreal, const int* sint, int lcavit, const double* fseg,
                   double* F, int& status, std::string& message) {
  status = 0;
  if (nps < 1 || nratom < 1) return;
  // The radii and the cavity of the SCF, rebuilt: the same segments.
  std::vector<double> crad(static_cast<std::size_t>(natoms)), xr(3 * std::size_t(natoms));
  std::vector<int> zr(static_cast<std::size_t>(natoms));
  int maxnps = 0, nr = 0;
  cosmo_radii(natoms, crad.data(), xr.data(), zr.data(), maxnps, nr);
  CosmoCavity ref;
  std::string why;
  const auto same_place = [&](const CosmoCavity& c) {
    if (c.nps != nps) return false;
    for (int k = 0; k < 3 * nps; ++k)
      if (std::abs(c.cosurf[std::size_t(k)] - cosurf[k]) > 1e-8) return false;
    return true;
  };
  if (nr != nratom || !cosmo_cavity_build(nratom, xyz, zr.data(), crad.data(), ref, why) ||
      !same_place(ref))
    return fail(status, message, "COSMO: the cavity rebuilt for the gradient is not the SCF's");

  // The force on each charge at fixed charges: all nuclei and the electrons.
  std::vector<double> f(3 * std::size_t(nps), 0.0);
  for (int i = 0; i < nps; ++i) {
    const double* si = cosurf + 3 * i;
    for (int b = 0; b < nratom; ++b) {
      const double* xb = xyz + 3 * b;
      const double d[3] = {si[0] - xb[0], si[1] - xb[1], si[2] - xb[2]};
      const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      if (!(r > 1.0e-5)) continue;
      const double t = q[i] * double(nucchg[b]) / (r * r * r);
      for (int x = 0; x < 3; ++x) f[3 * std::size_t(i) + x] += t * d[x];
    }
    if (fseg)
      for (int x = 0; x < 3; ++x) f[3 * std::size_t(i) + x] += fseg[3 * i + x];
  }

  // A cavity of the moved atom that has the reference's segments (no grid
  // point has changed sides): its segments may be compared one by one.
  const auto comparable = [&](const CosmoCavity& c) {
    if (c.nps != ref.nps || c.npspher != ref.npspher) return false;
    for (int i = 0; i < nps; ++i)
      if (c.iatsp[std::size_t(i)] != ref.iatsp[std::size_t(i)] ||
          c.nar[std::size_t(i)] != ref.nar[std::size_t(i)] ||
          (i < ref.npspher && c.ar[std::size_t(i)] != ref.ar[std::size_t(i)]))
        return false;
    return true;
  };
  constexpr double h = 1e-4;
  std::vector<double> moved(xyz, xyz + 3 * nratom), grad(3 * std::size_t(nratom), 0.0);
  std::vector<unsigned char> done(3 * std::size_t(nratom), 0);
  std::vector<unsigned char> pick(static_cast<std::size_t>(nps));
  CosmoCavity side[2];
  for (int b = 0; b < nratom; ++b)
    for (int k = 0; k < 3; ++k) {
      bool ok[2];
      for (int s = 0; s < 2; ++s) {
        moved[std::size_t(3 * b + k)] = xyz[3 * b + k] + (s == 0 ? h : -h);
        ok[s] = cosmo_cavity_build(nratom, moved.data(), zr.data(), crad.data(), side[s], why) &&
                comparable(side[s]);
      }
      moved[std::size_t(3 * b + k)] = xyz[3 * b + k];
      if (!ok[0] && !ok[1]) continue;  // terms 1 and 2 stay for this coordinate
      // The segments that move or change their area; the step between the
      // two cavities compared (the reference stands in for a side that
      // cannot be compared).
      const CosmoCavity& up = ok[0] ? side[0] : ref;
      const CosmoCavity& down = ok[1] ? side[1] : ref;
      const double step = (ok[0] ? h : 0.0) + (ok[1] ? h : 0.0);
      for (int i = 0; i < nps; ++i) {
        bool changed = up.ar[std::size_t(i)] != down.ar[std::size_t(i)];
        for (int x = 0; x < 3; ++x)
          changed = changed || up.cosurf[3 * std::size_t(i) + x] != down.cosurf[3 * std::size_t(i) + x];
        pick[std::size_t(i)] = changed ? 1 : 0;
      }
      // The reference decides the near pairs: a pair that crosses the
      // limit between the two cavities would add a step of the energy.
      double de = (cosmo_qaq(up, q, pick.data(), cosurf) - cosmo_qaq(down, q, pick.data(), cosurf)) /
                  step;
      for (int i = 0; i < nps; ++i) {
        if (!pick[std::size_t(i)]) continue;
        for (int x = 0; x < 3; ++x) {
          double ds = (up.cosurf[3 * std::size_t(i) + x] - down.cosurf[3 * std::size_t(i) + x]) / step;
          if (iatsp[i] == b + 1 && x == k) ds -= 1.0;  // the rigid part is in terms 3 and 4
          de -= f[3 * std::size_t(i) + x] * ds;
        }
      }
      grad[std::size_t(3 * b + k)] = de;
      done[std::size_t(3 * b + k)] = 1;
    }
  // These replace terms 1 and 2 (the cavity moving rigidly with its atoms,
  // 1/r for every pair, the seams' band model), which F holds as forces.
  std::vector<double> g12(3 * std::size_t(nratom), 0.0);
  const std::vector<int> none(std::size_t(nratom), 0);
  cosmo_dsurf(nratom, xyz, nps, cosurf, iatsp, q, ar, nip, sreal, sint, lcavit, g12.data(),
              none.data());
  for (int k = 0; k < 3 * nratom; ++k)
    if (done[std::size_t(k)]) F[k] += g12[std::size_t(k)] - grad[std::size_t(k)];
}

}  // namespace xal
