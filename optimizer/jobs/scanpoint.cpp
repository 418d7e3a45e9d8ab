// One pass of the potential scan: the definition, the geometry and the
// scan file in, the next point (or the end) out.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/jobstat.h"
#include "framework/keys.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "jobfiles/ckptfile.h"
#include "jobfiles/control.h"
#include "jobfiles/coordfile.h"
#include "jobfiles/fileio.h"
#include "jobfiles/resultsec.h"
#include "integrals/onel/symimg.h"
#include "molecule/zmatfile.h"
#include "optimizer/jobs/looppass.h"
#include "optimizer/jobs/scan.h"

namespace xal {

namespace {

constexpr int kUnit = 1, kScanUnit = 40;
constexpr const char* kWords[6] = {"stre", "bend", "outp", "tors", "linc", "linp"};

// Record 1 of .scan: the point, then what the scan is of (atoms N, z-matrix
// lines NZ, the type code, the four atoms or the variable name); record 2
// of a primitive scan: NP, NDEG, the types, atoms and reference values of
// the primitives and the coefficients U (NP, 3N). Either direction.
struct ScanFile {
  int index = -1, N = 0, nz = 0, type = 0;
  int atoms[4] = {0, 0, 0, 0};
  std::string name;
};

template <class Io>
void record1(Io& r, ScanFile& f, bool zmat) {
  r.record();
  r.io(f.index);
  r.io(f.N);
  r.io(f.nz);
  r.io(f.type);
  if (zmat)
    r.io(f.name, 8);
  else
    r.io(std::span<int>(f.atoms, 4));
}

template <class Io>
void record2(Io& r, ScanPrims& p) {
  r.record();
  r.io(p.np);
  r.io(p.ndeg);
}
template <class Io>
void record2_arrays(Io& r, ScanPrims& p, int N) {
  const std::size_t np = std::size_t(p.np);
  r.io(std::span<int>(p.prim.ktyp.data(), np));
  r.io(std::span<int>(p.prim.klist.data(), 4 * np));
  r.io(std::span<double>(p.prim.ref.data(), np));
  r.io(std::span<double>(p.U.data(), 3 * std::size_t(N) * np));
}

std::string word4(std::string s) {
  s.resize(4, ' ');
  return s;
}

}  // namespace

void ScanPOINT(ScanSizes& sz, bool& finished) {
  const int N = sz.n, NA = sz.na;

  // 1. Symmetry (one operation: the identity).
  LoopSymmetry sym = read_loop_symmetry(N, sz.ntrans);

  // 2. The definition, the energy of the last point, the print level.
  ScanDef d;
  double energy = 0.0;
  bool have_energy = false;
  int iprint = 0;
  const std::string control = jfio::job_file(".control");
  {
    jfio::open_or_fail(kUnit, control, io::Status::Old, "SCAN Module");
    RdSCAN(kUnit, d.zmat, d.word, d.atoms[0], d.atoms[1], d.atoms[2], d.atoms[3], d.start, d.end, d.step);
    d.word = word4(d.word);
    int flag = 1, iv = 0;
    std::string cv;
    fdcntrl(kUnit, 7, "$energy", flag);
    have_energy = flag == 0;
    if (have_energy) rdcntrl(kUnit, 7, "$energy", 2, iv, energy, cv);
    double rv = 0.0;
    rdcntrl(kUnit, 6, "$print", 1, iprint, rv, cv);
    jfio::close(kUnit);
  }

  // 3. The z-matrix, or the primitive in bohr and radians.
  const bool zmat = sz.nz > 0;
  ScanPoint s;
  s.def = &d;
  ZmatTables zt(std::max(sz.nz, 1));
  std::vector<std::string> zsymbols;
  if (zmat) {
    RdZMAT(sz.nz, zt.zsym, zt.ztok, zt.zpar, zt.parval, zt.zval, zt.iz, zt.ivar, zt.zvname, zt.zsign, zt.nvar);
    zsymbols.assign(std::size_t(sz.nz), std::string(8, ' '));
    atsymchk(sz.nz, zt.zsym, zsymbols);
    s.start = d.start;
    s.end = d.end;
    s.step = d.step;
  } else {
    int type = 0;
    for (int k = 0; k < 6; ++k)
      if (d.word == kWords[k]) type = k + 1;
    if (type == 0) fatalerr(4, "SCAN Module", "Unrecognizable Type of Primitive Internal to Scan");
    s.type = type;
    const int na = type == 1 ? 2 : type == 2 ? 3 : 4;
    // The atoms must be atoms of the molecule, each once.
    for (int k = 0; k < na; ++k) {
      bool ok = d.atoms[k] >= 1 && d.atoms[k] <= N;
      for (int j = 0; j < k; ++j) ok = ok && d.atoms[j] != d.atoms[k];
      if (!ok)
        fatalerr(12, "SCAN Module",
                 "The scanned coordinate names atom " + std::to_string(d.atoms[k]) +
                     ", which is not a distinct atom of 1.." + std::to_string(N));
    }
    const double c = type == 1 ? physconst[1] : physconst[0] / 180.0;
    s.start = c * d.start;
    s.end = c * d.end;
    s.step = c * d.step;
    // A coordinate that the molecule's symmetry does not keep (one O-H
    // distance of water) is scanned without it, as are the cards inside.
    if (sym.ntrans > 1 &&
        !scan_keeps_symmetry(N, type, d.atoms, sym.ntrans, sym.ops.data(), sym.images.data())) {
      sym = read_loop_symmetry(N, 1);
      sym.group = "c1  ";
      sym.nuniq = N;
      for (int a = 0; a < N; ++a) sym.unique[std::size_t(a)] = a + 1;
      loop_symmetry(false);
    }
  }
  const long long last = scan_last_index(s.start, s.end, s.step);

  // 4. The geometry of the last point: the real atoms first, then the
  // dummy centres, which keep their positions.
  std::vector<std::string> labels(std::size_t(NA), std::string(8, ' '));
  std::vector<double> x(3 * std::size_t(NA), 0.0), charges(std::size_t(NA), 0.0), masses(std::size_t(NA), 0.0);
  std::vector<int> imol(std::size_t(sz.nmol) + 1, 0);
  jfio::open_or_fail(kUnit, jfio::job_file(".coord"), io::Status::Old, "SCAN Module");
  RdCoordF(kUnit, NA, labels, x.data(), 0, imol, charges.data(), masses.data());
  jfio::close(kUnit);

  // 5. The scan so far.
  ScanPrims p;
  p.prim = primint(std::max(sz.np, 1));
  const std::string scanfile = jfio::job_file(".scan");
  ScanFile fr;
  CkptReader cr(kScanUnit, scanfile, "SCAN module", 11);
  if (ckpt_open_records(cr, kScanUnit, scanfile)) {
    record1(cr, fr, zmat);
    const bool same = fr.N == N && fr.nz == sz.nz &&
                      (zmat ? word4(fr.name) == d.word
                            : fr.type == s.type && std::equal(fr.atoms, fr.atoms + 4, d.atoms));
    if (!same || fr.index < 0) cr.refuse("belongs to another scan or molecule");
    if (fr.index > last)
      cr.refuse("holds point " + std::to_string(std::int64_t(fr.index) + 1) + ", beyond the " +
                std::to_string(last + 1) + " points of this scan");
    if (!zmat) {
      record2(cr, p);
      if (p.np < 1 || p.np > sz.np || p.ndeg < 1 || p.ndeg > std::min(3 * N, p.np))
        cr.refuse("holds " + std::to_string(p.np) + " primitives and " + std::to_string(p.ndeg) +
                  " coordinates, more than this scan has room for (" + std::to_string(sz.np) + ")");
      p.prim.np = p.np;
      p.U.assign(3 * std::size_t(N) * std::size_t(p.np), 0.0);
      p.q.assign(std::size_t(p.np), 0.0);
      record2_arrays(cr, p, N);
      for (int q = 1; q <= p.np; ++q) {
        const int t = p.prim.type(q);
        bool ok = t >= 1 && t <= 7;
        for (int k = 1; k <= 4 && ok; ++k) {
          const int a = p.prim.atom(q, k);
          ok = a >= (k <= prim_atoms(t) ? 1 : 0) && a <= N;
        }
        if (!ok) cr.refuse("holds a primitive outside this molecule");
      }
      // The scanned coordinate must be one of the primitives.
      primint probe = p.prim;
      conrec con;
      con.add(s.type, d.atoms[0], d.atoms[1], d.atoms[2], d.atoms[3], 0.0);
      int nfull = 0;
      ConPRIM(con, 0, probe, nfull);
      if (nfull != 0 || probe.np != p.np) cr.refuse("holds primitives without the scanned coordinate");
    }
    cr.done();
    ckpt_close(kScanUnit);
    s.index = fr.index;
    // The point of .scan was written for the loop body, which left its
    // energy in .control (the pass writing it removed the one before).
    if (!have_energy && ckpt_written_by_job(scanfile))
      fatalerr(13, "SCAN module",
               "No energy in " + control + " for scan point " + std::to_string(fr.index + 1) +
                   ": the cards between scan and jump computed none (an scf card is missing)");
  } else {
    s.index = -1;
    energy = 0.0;
  }

  // 6. The next point.
  s.iprint = iprint;
  s.energy = energy;
  s.N = N;
  s.symbols = labels;
  s.x = x.data();
  s.nmol = sz.nmol;
  s.imol = imol;
  s.group = sym.group;
  s.nuniq = sym.nuniq;
  s.ntrans = sym.ntrans;
  s.ops = sym.ops.data();
  s.images = sym.images.data();
  s.p = &p;
  s.nz = sz.nz;
  s.zval = &zt.zval;
  s.zvname = zt.zvname;
  s.zsign = zt.zsign;
  s.free = sz.scratch;
  // The .scan of an earlier job (one stopped inside the loop, met by the
  // rerun's first pass): its point is computed again unless .control holds
  // its energy, which it does only at that point's geometry (an SCF of the
  // deck's start geometry before the loop may have left another one) and
  // with no optimisation of it under way.
  if (fr.index >= 0 && !ckpt_written_by_job(scanfile)) {
    double dv = scan_value(s) - (fr.index * s.step + s.start);
    if (!zmat && s.type >= 3) dv = std::remainder(dv, 2.0 * physconst[0]);
    const bool at_point = std::abs(dv) <= (zmat ? 1e-5 : 1e-6);
    if (!have_energy || !at_point || io::file_exists(jfio::job_file(".optchk"))) {
      s.index = fr.index - 1;
      s.redo = s.index >= 0;
    }
  }
  PotSCAN(s, finished);

  // 7. The end: the scan file goes, the geometry of the last point stays.
  if (finished) {
    ckpt_remove(scanfile);
    return;
  }

  // 8. The new point. An optimisation checkpoint of the last point (one that
  // reached its cycle limit) would restore the old geometry; one of the
  // point computed again is its own. The energy in .control is the last
  // point's: it goes before the new point is recorded.
  if (s.index != fr.index) ckpt_remove(jfio::job_file(".optchk"));
  jfio::open_or_fail(kUnit, control, io::Status::Old, "SCAN Module");
  wrcntrl(kUnit, 7, "$energy", -1, 0, 0.0, "");
  jfio::close(kUnit);
  CkptOut out;
  fr.index = s.index;
  fr.N = N;
  fr.nz = sz.nz;
  fr.type = s.type;
  std::copy(d.atoms, d.atoms + 4, fr.atoms);
  fr.name = d.word;
  record1(out, fr, zmat);
  if (!zmat) {
    record2(out, p);
    p.U.resize(3 * std::size_t(N) * std::size_t(p.np), 0.0);
    record2_arrays(out, p, N);
  }
  ckpt_write_records(kScanUnit, scanfile, out, "SCAN module");
  if (zmat) {
    // .coord goes: the loop body rebuilds it from the new .zmat.
    WrZMAT(sz.nz, zt.zval, zt.ivar, zt.zvname, zt.zsign, true);
    set_loop_geometry("scan");
    return;
  }
  WrCoord(NA, labels, x.data(), sz.nmol, imol, charges.data(), masses.data());
  if (s.index == 0) setival(key::npscan, p.np);
  set_loop_geometry("scan");
}

}  // namespace xal
