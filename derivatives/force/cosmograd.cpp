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
                 const double* D, double* F, double q, VnePairWork& w, double* dA, double* dB) {
  // The segment acts as a nucleus of charge q at s that belongs to atom.
  VneCentreForce(w, inx, basdat, ncs, D, s, q, atom, F, dA, dB);
}

void cosmo_dpot(const double* D, double* F, const double* q, const double* cosurf, const int* inx,
                const double* basdat, const int* iatsp, int nps, int ncs, int /*ncf*/,
                int /*ntri*/) {
  if (nps < 1) return;
  const auto w = std::make_unique<VnePairWork>();
  std::vector<double> dA(kVnePairMax), dB(kVnePairMax);
  for (int i = 0; i < nps; ++i)
    cosmo_dpseg(cosurf + 3 * i, iatsp[i], ncs, inx, basdat, D, F, q[i], *w, dA.data(), dB.data());
}

}  // namespace xal
