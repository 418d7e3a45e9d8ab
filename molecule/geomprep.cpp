// Geometry set-up: settings from .control, centres from .coord, the
// symmetry step, the printout and the job files. Centres are 1-based in
// files and messages; arrays below are 0-based (centre i at xyz[3*i]).
#include "molecule/geomprep.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/getmass.h"
#include "framework/hessrot.h"
#include "framework/keys.h"
#include "framework/linalg.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "jobfiles/control.h"
#include "jobfiles/coordfile.h"
#include "jobfiles/derivfiles.h"
#include "jobfiles/resultsec.h"
#include "jobfiles/symfile.h"
#include "molecule/geometry.h"
#include "molecule/geomprint.h"
#include "molecule/symframe.h"

namespace xal {
namespace {

constexpr int kUnit = 1;                 // .control and .coord within one call
constexpr const char* kModule = "GEOMETRY module";
constexpr double kFieldPos = 57.0;       // bohr, field pseudo-centres on each axis
constexpr double kHessRotTol = 0.00001;  // frame change that rotates .hess
constexpr double kFrameTol = 1e-6;       // bohr: centres of a recorded Hessian frame that are the present ones

std::string job_file(std::string_view ext) { return getchtrim(key::jobname) + std::string(ext); }

void open_old(const std::string& path) {
  io::OpenSpec spec;
  spec.status = io::Status::Old;
  if (io::open(kUnit, path, spec) != 0) fatalerr(1, kModule, "Unable to open file " + path);
}

long long work_length(long long n) { return std::max(9 * n * n + 9, 9 * n + 840); }

// Labels of the field pseudo-centres, upper case so that no input symbol
// equals them; a pair per non-zero component, its positive centre first.
void field_centres(const double* f, std::vector<std::string>& lab, std::vector<double>& xyz) {
  std::string yp = "Q1", ym = "X1";
  if (f[1] == f[0]) {
    yp = "Q";
    ym = "X";
  } else if (f[1] == -f[0]) {
    yp = "X";
    ym = "Q";
  }
  std::string zp = "Q2", zm = "X2";
  if (f[2] == f[0]) {
    zp = "Q";
    zm = "X";
  } else if (f[2] == -f[0]) {
    zp = "X";
    zm = "Q";
  }
  if (f[2] == f[1]) {
    zp = yp;
    zm = ym;
  } else if (f[2] == -f[1]) {
    zp = ym;
    zm = yp;
  }
  const std::string plus[3] = {"Q", yp, zp}, minus[3] = {"X", ym, zm};
  for (int c = 0; c < 3; ++c) {
    if (f[c] == 0.0) continue;
    for (const double s : {1.0, -1.0}) {
      lab.push_back(pad(s > 0 ? plus[c] : minus[c], 8));
      double p[3] = {0.0, 0.0, 0.0};
      p[c] = s * kFieldPos;
      xyz.insert(xyz.end(), p, p + 3);
    }
  }
}

// The field in the frame the symmetry search turned the molecule into: the
// pair of field centres of each non-zero component (positive centre first,
// x, y, z, as field_centres places them) at `centres` in that frame gives
// the image of its axis.
void field_to_frame(const double* f, const double* centres, double* turned) {
  for (int a = 0; a < 3; ++a) turned[a] = 0.0;
  int p = 0;
  for (int c = 0; c < 3; ++c) {
    if (f[c] == 0.0) continue;
    const double* plus = centres + 6 * p;
    const double* minus = plus + 3;
    for (int a = 0; a < 3; ++a) turned[a] += f[c] * (plus[a] - minus[a]) / (2.0 * kFieldPos);
    ++p;
  }
}

// Proper rotation R (by columns) that carries the centred searched centres
// xold best onto xnew in the least-squares sense: the unit quaternion is the
// eigenvector of the largest eigenvalue of Horn's 4 x 4 matrix. It turns the
// uncharged dummies as the frame turned; frames built from the centres
// alone come out mirrored for some planar molecules and unsteady when a
// loose threshold snaps a centre onto the origin.
void frame_rotation(int n, const double* xold, const double* xnew, double* R) {
  double S[3][3] = {};
  for (int i = 0; i < n; ++i)
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) S[a][b] += xold[3 * i + a] * xnew[3 * i + b];
  const double K[16] = {S[0][0] + S[1][1] + S[2][2], S[1][2] - S[2][1], S[2][0] - S[0][2],
                        S[0][1] - S[1][0],           S[1][2] - S[2][1], S[0][0] - S[1][1] - S[2][2],
                        S[0][1] + S[1][0],           S[2][0] + S[0][2], S[2][0] - S[0][2],
                        S[0][1] + S[1][0],           S[1][1] - S[0][0] - S[2][2], S[1][2] + S[2][1],
                        S[0][1] - S[1][0],           S[2][0] + S[0][2], S[1][2] + S[2][1],
                        S[2][2] - S[0][0] - S[1][1]};
  double E[4], V[16];
  eigql(4, 4, K, E, V);
  const double* q = V + 12;  // eigenvector of the largest eigenvalue
  const double w = q[0], x = q[1], y = q[2], z = q[3];
  const double r[9] = {w * w + x * x - y * y - z * z, 2 * (x * y + w * z), 2 * (x * z - w * y),
                       2 * (x * y - w * z), w * w - x * x + y * y - z * z, 2 * (y * z + w * x),
                       2 * (x * z + w * y), 2 * (y * z - w * x), w * w - x * x - y * y + z * z};
  std::copy(r, r + 9, R);
}

// The turn from the axes of the Hessian file to the final frame xout of
// the nreal atoms, into R. A file that records its frame (the atoms'
// coordinates in its axes) gives it by comparison: the unit matrix when
// those are the present centres, else the best-fitting rotation. A file
// without one keeps R, the turn of this set-up (its Hessian is taken to
// be in the input axes). work: 6 nreal words.
void hess_frame_rotation(const std::string& hess, int nreal, const double* xout, double* work,
                         double* R) {
  double* old = work;
  double* now = work + 3 * std::size_t(nreal);
  if (!RdHessFrame(hess, nreal, old)) return;
  std::copy(xout, xout + 3 * std::size_t(nreal), now);
  for (double* x : {old, now}) {
    double c[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < nreal; ++i)
      for (int a = 0; a < 3; ++a) c[a] += x[3 * i + a] / nreal;
    for (int i = 0; i < nreal; ++i)
      for (int a = 0; a < 3; ++a) x[3 * i + a] -= c[a];
  }
  double dev = 0.0;
  for (int k = 0; k < 3 * nreal; ++k) dev = std::max(dev, std::abs(old[k] - now[k]));
  // The same axes (the fit of a linear molecule would turn it about its
  // axis at random).
  if (dev <= kFrameTol) {
    unitmat(3, 1.0, R);
    return;
  }
  frame_rotation(nreal, old, now, R);
}

}  // namespace

void geomprep(int nfree, double* work, int& natom, int& ndummy) {
  open_old(job_file(".control"));
  int natoms = 0, nmol = 0;
  double rv = 0.0, field[3] = {0.0, 0.0, 0.0};
  std::string cv;
  rdcntrl(kUnit, 7, "$natoms", 1, natoms, rv, cv);
  rdcntrl(kUnit, 5, "$nmol", 1, nmol, rv, cv);
  bool found = false;
  RdFIELD(kUnit, field, found);
  io::close(kUnit);

  int nfield = 0;
  if (found)
    for (const double f : field)
      if (f != 0.0) nfield += 2;
  const long long n = (long long)natoms + nfield;
  const long long lwork = work_length(n);
  const long long block = lwork + nmol + 129 * n + 1081;
  if (natoms < 1 || nmol < 1)
    fatalerr(2, kModule, "Bad centre or molecule count in <control> file", natoms, nmol);
  if (block > nfree) {
    const long long bytes = 8 * block;
    const long long lcore = ivalexf(key::lcore) ? getivalf(key::lcore) : nfree;
    errstopi(int(std::min<long long>(bytes, std::numeric_limits<int>::max())), 8, "GEOMETRY",
             memory_card_hint(lcore - nfree + block));
  }
  std::fill(work, work + block, 0.0);

  // Real arrays in the block, in its order; the integer tables (molecule
  // end list, unique atoms, equivalence table) are typed arrays of their own.
  double* xout = work;
  double* xin = xout + 3 * n;
  double* charges = xin + 3 * n + (nmol + 1);
  double* masses = charges + n;
  double* ops = masses + 2 * n;
  double* wk = ops + 9 * kMaxOps + 120 * n;  // after the room of the equivalence table
  std::vector<int> molend(std::size_t(nmol) + 1, 0), uniq(std::size_t(n), 0),
      neqv(std::size_t(kMaxOps) * std::size_t(n), 0);

  natom = natoms;
  int ntrans = kMaxOps;
  geomset(natom, ntrans, xin, xout, nmol, molend.data(), charges, masses, uniq.data(), ops,
          neqv.data(), nfield, field, ndummy, lwork, wk);
}

void geomset(int& natoms, int& ntrans, double* xin, double* xout, int nmol, int* molend,
             double* charges, double* masses, int* uniq, double* ops, int* neqv, int nfield,
             const double* field, int& ndum, long long lwork, double* work) {
  const int iout = getivalf(key::iout);
  const int icond = getivalf(key::icond);
  physcon();

  // Settings.
  open_old(job_file(".control"));
  int iprint = 0, ndum1 = 0, ndum2 = 0, iv = 0;
  double thresh = 0.0, distthr = 0.0, rv = 0.0;
  std::string cv;
  rdcntrl(kUnit, 14, "$sym_threshold", 2, iv, thresh, cv);
  rdcntrl(kUnit, 6, "$print", 1, iprint, rv, cv);
  cntrl_ndummy(kUnit, ndum1, ndum2);
  if (cntrl_has(kUnit, 18, "$dist_print_thresh"))
    rdcntrl(kUnit, 18, "$dist_print_thresh", 2, iv, distthr, cv);
  const bool noorient = cntrl_has(kUnit, 9, "$noorient");
  const bool nocms = cntrl_has(kUnit, 6, "$nocms");
  io::close(kUnit);

  if (iprint >= 1) {
    if (noorient) io::write_line(iout, " WARNING - coordinate axes will NOT be reoriented");
    if (nocms) io::write_line(iout, " WARNING - system will NOT use \"centre-of-mass\" frame");
  }

  // Centres.
  const std::size_t nall = std::size_t(natoms + nfield);
  std::vector<std::string> labels(nall, std::string(8, ' '));
  open_old(job_file(".coord"));
  RdCoordF(kUnit, natoms, labels, xin, 0, std::span<int>(molend, std::size_t(nmol) + 1), charges,
           masses);
  io::close(kUnit);

  double rot[9];
  unitmat(3, 1.0, rot);
  double turned[3] = {field[0], field[1], field[2]};
  const bool symm = thresh > 0.0 && natoms != 1;
  if (nocms && symm)
    fatalerr(7, kModule, "MUST Use \"Centre-of-Mass\" Axis System With Symmetry");
  if (!symm) nfield = 0;
  ndum = ndum1 + ndum2;
  const int nreal = natoms - ndum;

  for (int i = 0; i < nreal; ++i) {
    if (masses[i] != 0.0) continue;
    std::string sym = labels[std::size_t(i)].substr(0, 2);
    int z = 0;
    symtoz(sym, z);
    GetMASS(1, &z, masses + i);
  }

  std::string group = "c1  ";
  int ndeg = 0;
  int nsearch = natoms - ndum2;  // leading dimension of neqv
  if (symm) {
    const int nch = natoms - ndum2;  // real atoms and charged dummies
    std::vector<std::string> clean(nall);
    cleanlab(natoms, labels, clean);
    if (nfield > 0) {
      for (int i = natoms - 1; i >= nch; --i) {
        clean[std::size_t(i + nfield)] = clean[std::size_t(i)];
        std::copy(xin + 3 * i, xin + 3 * i + 3, xin + 3 * (i + nfield));
      }
      std::vector<std::string> flab;
      std::vector<double> fxyz;
      field_centres(field, flab, fxyz);
      // A uniform field has no place: its axes run through the centroid of
      // the searched centres, so that where the molecule sits in the input
      // frame does not change its symmetry.
      double c[3] = {0.0, 0.0, 0.0};
      for (int i = 0; i < nch; ++i)
        for (int a = 0; a < 3; ++a) c[a] += xin[3 * i + a] / nch;
      for (int f = 0; f < nfield; ++f) {
        clean[std::size_t(nch + f)] = flab[std::size_t(f)];
        for (int a = 0; a < 3; ++a) xin[3 * (nch + f) + a] = fxyz[std::size_t(3 * f + a)] + c[a];
      }
    }
    nsearch = nch + nfield;
    const double shift[3] = {xin[0], xin[1], xin[2]};
    int orient = noorient ? 0 : 1;
    SYMTRY(nsearch, std::span<const std::string>(clean.data(), std::size_t(nsearch)), xin, thresh,
           orient, iprint, lwork, work, xout, rot, group, ntrans, ops, neqv);
    chksymq(iout, nsearch, nch, ntrans, neqv, charges);
    if (nfield > 0) field_to_frame(field, xout + 3 * nch, turned);

    // Uncharged dummies follow the molecule: the centroid shift of the
    // search, then the turn into the final frame. They go back to their
    // own places, over the field centres.
    if (ndum2 > 0) {
      const double c[3] = {shift[0] - xin[0], shift[1] - xin[1], shift[2] - xin[2]};
      double R[9];
      frame_rotation(nsearch, xin, xout, R);
      for (int i = nch; i < natoms; ++i) {
        const double* x = xin + 3 * (i + nfield);
        const double d[3] = {x[0] - c[0], x[1] - c[1], x[2] - c[2]};
        matxvec(3, R, d, xout + 3 * i);
      }
    }
  } else {
    cpyd(3 * natoms, xin, xout);
    if (!nocms) {
      double cx = 0.0, cy = 0.0, cz = 0.0;
      geocent(natoms, cx, cy, cz, xout);
    }
    group = "c1  ";
    ntrans = 1;
    unitmat(3, 1.0, ops);
    for (int i = 0; i < nsearch; ++i) neqv[i] = i + 1;
    ndeg = nreal <= 1 ? 0 : nreal == 2 ? 1 : 3 * nreal - 6;
  }

  if (nfield + ndum1 >= 1) eqvtrim(nsearch, nreal, ntrans, neqv, neqv);
  if (symm) linsym(nreal, ntrans, ops, group, neqv, ndeg);
  int nuniq = 0;
  {
    std::vector<int> scratch(std::size_t(std::max(nreal, 1)));
    uniqatom(nreal, ntrans, xout, neqv, nuniq, uniq, scratch.data());
  }

  if (iprint >= 1) {
    prstdor(iout, natoms, labels, xout, group, ndeg);
    if (iprint >= 3) {
      const int ng = natoms - ndum2;
      std::vector<int> iz(std::size_t(std::max(ng, 1))), ic(std::size_t(ng) * std::size_t(ng) + 1);
      prgeom(iout, ng, labels, xout, iz.data(), ic.data());
    }
    if (distthr > 0.0) prdistth(iout, natoms, labels, xout, distthr);
    if (iprint >= 2) {
      prstdor(icond, natoms, labels, xout, group, ndeg);
      io::flush(icond);
    }
  }

  // The field turns with the molecule: its components in the final frame
  // go to .control and to the field values the SCF and FORCE read.
  if (nfield > 0) {
    open_old(job_file(".control"));
    WrFIELD(kUnit, turned);
    io::close(kUnit);
    setrval(key::fieldX, turned[0]);
    setrval(key::fieldY, turned[1]);
    setrval(key::fieldZ, turned[2]);
    for (int k = 0; k < 3; ++k) extfield[2 + k] = turned[k];
  }

  WrSYM(nreal, rot, group, ntrans, ndeg, nuniq, std::span<const int>(uniq, std::size_t(nuniq)),
        std::span<const double>(ops, 9 * std::size_t(ntrans)),
        std::span<const int>(neqv, std::size_t(nreal) * std::size_t(ntrans)));
  WrCoord(natoms, labels, xout, nmol, std::span<const int>(molend, std::size_t(nmol) + 1), charges,
          masses);

  // An existing Hessian follows the new frame, unless a Z-matrix drives the job.
  if (io::file_exists(job_file(".zmat"))) return;
  const std::string hess = job_file(".hess");
  if (!io::file_exists(hess)) return;
  const int nh = 3 * nreal;
  // One of another molecule is no concern of this step: a step that reads
  // it refuses it there.
  if (hess_of_other_molecule(hess, nh, iout, "left as it is", false)) return;
  double R[9];
  std::copy(rot, rot + 9, R);
  hess_frame_rotation(hess, nreal, xout, work, R);
  bool rotated = false;
  ChkROT(R, iprint, kHessRotTol, rotated);
  if (!rotated) return;
  int istat = 0;
  RdHESS(hess, int(hess.size()), nh, iprint, work, istat);
  if (istat != 0) return;
  RotHESS(nreal, R, work + std::size_t(nh) * std::size_t(nh), work);
  WrHESS(hess, int(hess.size()), 0, nh, work, std::span<const double>(xout, std::size_t(nh)));
  io::write_line(iout, " WARNING - Existing Hessian rotated to new orientation");
}

}  // namespace xal
