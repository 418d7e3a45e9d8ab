// Density totals and potential changes of the incremental build, with the
// checked record layer of the batch files.
#include "dft/densf.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "dft/gridfile.h"
#include "dft/xcfock.h"
#include "framework/fatal.h"
#include "framework/units.h"

namespace xal {

namespace {

constexpr std::int32_t kRecTag = 0x58424154;  // marks a written record

// One array of a record. With n = 0 the pointer is never followed, so a local functional may leave
// its gradient arrays null.
struct Part {
  double* p;
  std::ptrdiff_t n;
};

// Record buffer: the leading word, then the values.
std::vector<double>& recbuf(std::ptrdiff_t n) {
  // One buffer per thread that only grows. The reference is good until the next call on the same
  // thread, which may reallocate or overwrite it.
  thread_local std::vector<double> buf;
  if (std::ptrdiff_t(buf.size()) < n + 1) buf.resize(std::size_t(n + 1));
  return buf;
}

const char* driver(bool closed) { return closed ? "DFTFockC" : "DFTFockU"; }

// The file on a unit, or the unit itself when none is open there.
std::string unit_file(int unit) {
  const std::string path = io::unit_path(unit);
  return path.empty() ? "on unit " + std::to_string(unit) : path;
}

std::string routine_text(const char* name) { return std::string("File IO routine <") + name + ">"; }

// Gathers the parts behind the leading word so that the record goes out in one write. The two
// 32-bit integers of the head fill exactly the one double reserved for them.
void put_rec(int unit, int rec, int npts, const char* name, std::initializer_list<Part> parts) {
  std::ptrdiff_t n = 0;
  for (const Part& q : parts) n += q.n;
  std::vector<double>& buf = recbuf(n);
  const std::int32_t head[2] = {kRecTag, npts};
  std::memcpy(buf.data(), head, sizeof head);
  double* at = buf.data() + 1;
  for (const Part& q : parts) {
    if (q.n > 0) std::memcpy(at, q.p, std::size_t(q.n) * sizeof(double));
    at += q.n;
  }
  const int st = io::write_direct(unit, rec, io::bytes_of(buf.data(), std::size_t(n + 1)));
  if (st != 0) fatalerr(13, routine_text(name), "Error Writing Batch file " + unit_file(unit), rec, st);
}

// Mirror of put_rec: the parts must have the same order and lengths as at the write. The head is
// checked before anything is copied out, and npts in it catches a batch division that differs from
// the one that wrote the file.
void get_rec(int unit, int rec, int npts, const char* name, std::initializer_list<Part> parts) {
  std::ptrdiff_t n = 0;
  for (const Part& q : parts) n += q.n;
  std::vector<double>& buf = recbuf(n);
  const int st = io::read_direct(unit, rec, io::bytes_of_mut(buf.data(), std::size_t(n + 1)));
  // Zeros stay here after a failed read, so the stale buffer is not taken for a head.
  std::int32_t head[2] = {0, 0};
  if (st == 0) std::memcpy(head, buf.data(), sizeof head);
  if (st != 0 || head[0] != kRecTag || head[1] != npts)
    fatalerr(13, routine_text(name), "Error Reading Batch file " + unit_file(unit), rec, st);
  const double* at = buf.data() + 1;
  for (const Part& q : parts) {
    if (q.n > 0) std::memcpy(q.p, at, std::size_t(q.n) * sizeof(double));
    at += q.n;
  }
}

// Brings the density of one batch up to date for NS spins. Below incr 2 the input is the total
// itself; from 2 on it is a change added to the stored total, and the sum replaces the record for
// the next cycle.
template <int NS>
void densf_batch(int ifun, int incr, int npts, int rec, const double* const* rho,
                 const double* const* drho, double* const* tot, double* const* dtot,
                 const char* name) {
  const bool gga = xc_gga(ifun);
  // With n3 = 0 the gradient loops and record parts vanish for local functionals.
  const std::ptrdiff_t n = npts, n3 = gga ? 3 * n : 0;
  // Reading and writing share this part list, so the two layouts cannot drift apart.
  auto store = [&](auto io_rec) {
    if constexpr (NS == 1)
      io_rec(kDensUnit, rec, npts, name, {{tot[0], n}, {dtot[0], n3}});
    else
      io_rec(kDensUnit, rec, npts, name, {{tot[0], n}, {tot[1], n}, {dtot[0], n3}, {dtot[1], n3}});
  };
  if (incr < 2) {
    for (int s = 0; s < NS; ++s) {
      for (std::ptrdiff_t k = 0; k < n; ++k) tot[s][k] = std::abs(rho[s][k]);
      for (std::ptrdiff_t k = 0; k < n3; ++k) dtot[s][k] = drho[s][k];
    }
    if (incr == 1) store(put_rec);
    return;
  }
  store(get_rec);
  for (int s = 0; s < NS; ++s) {
    // The absolute value is taken after the addition and is also what gets stored: 0.30 with a
    // change of -0.02 gives 0.28. Gradients keep their sign.
    for (std::ptrdiff_t k = 0; k < n; ++k) tot[s][k] = std::abs(tot[s][k] + rho[s][k]);
    for (std::ptrdiff_t k = 0; k < n3; ++k) dtot[s][k] += drho[s][k];
  }
  store(put_rec);
}

// Turns a new potential into the change since the last cycle where one is stored, then packs the
// points that matter to the front. Below incr 2 vold and vgold are not touched. The Fock driver
// lends its total-density arrays for them, which is possible because the totals are already on
// file and used by then.
template <int NS>
void xcpotf_batch(int ifun, int incr, int npts, double thint, int rec, double* const* vold,
                  double* const* vgold, double* const* v, double* const* vg, int* keep,
                  int& nkeep, const char* name) {
  const bool gga = xc_gga(ifun);
  const std::ptrdiff_t n = npts, n3 = gga ? 3 * n : 0;
  auto record = [&](auto io_rec, double* const* a, double* const* g) {
    if constexpr (NS == 1)
      io_rec(kPotsUnit, rec, npts, name, {{a[0], n}, {g[0], n3}});
    else
      io_rec(kPotsUnit, rec, npts, name, {{a[0], n}, {a[1], n}, {g[0], n3}, {g[1], n3}});
  };
  if (incr >= 2) {
    // The order matters: the old record is read before it is overwritten, and the full new
    // potential is written before the subtraction. Otherwise the next cycle would take its
    // difference from a change.
    record(get_rec, vold, vgold);
    record(put_rec, v, vg);
    for (int s = 0; s < NS; ++s) {
      for (std::ptrdiff_t k = 0; k < n; ++k) v[s][k] -= vold[s][k];
      for (std::ptrdiff_t k = 0; k < n3; ++k) vg[s][k] -= vgold[s][k];
    }
  } else if (incr == 1) {
    record(put_rec, v, vg);
  }
  nkeep = 0;
  for (int k = 0; k < npts; ++k) {
    double mag = 0.0;
    for (int s = 0; s < NS; ++s) mag += std::abs(v[s][k]);
    // The test comes after the subtraction, so in later cycles points whose potential hardly moved
    // drop out. Only v decides; vg follows its point.
    if (!(mag > thint)) continue;
    for (int s = 0; s < NS; ++s) {
      // Packing in place works because nkeep never exceeds k. With thint 0.01, v = 0.5, 0.001,
      // -0.2 becomes 0.5, -0.2 in front with keep = 1, 3; entries from nkeep on are leftovers.
      v[s][nkeep] = v[s][k];
      if (gga)
        for (int c = 0; c < 3; ++c) vg[s][3 * nkeep + c] = vg[s][3 * std::ptrdiff_t(k) + c];
    }
    keep[nkeep++] = k + 1;
  }
}

// Unlike xcpotf_batch this tests the signed sum: va = 0.3 with vb = -0.3 gives 0 and is dropped
// for any thr from 0 up, where the sum of magnitudes would be 0.6.
template <int NS>
void cmppot_batch(int npts, double thr, double* const* v, int* keep, int& nkeep) {
  nkeep = 0;
  for (int k = 0; k < npts; ++k) {
    double sum = 0.0;
    for (int s = 0; s < NS; ++s) sum += v[s][k];
    if (!(sum > thr)) continue;
    for (int s = 0; s < NS; ++s) v[s][nkeep] = v[s][k];
    keep[nkeep++] = k + 1;
  }
}

}  // namespace

// The pointers are wrapped in arrays of one so that both shells share a template; the name passed
// on appears in the error text.
void DensFC(int ifun, int incr, int npts, int rec, const double* rho, const double* drho,
            double* tot, double* dtot) {
  const double* r[1] = {rho};
  const double* g[1] = {drho};
  double* t[1] = {tot};
  double* dt[1] = {dtot};
  densf_batch<1>(ifun, incr, npts, rec, r, g, t, dt, "DensFC");
}

void DensFU(int ifun, int incr, int npts, int rec, const double* rhoa, const double* rhob,
            const double* drhoa, const double* drhob, double* tota, double* totb, double* dtota,
            double* dtotb) {
  const double* r[2] = {rhoa, rhob};
  const double* g[2] = {drhoa, drhob};
  double* t[2] = {tota, totb};
  double* dt[2] = {dtota, dtotb};
  densf_batch<2>(ifun, incr, npts, rec, r, g, t, dt, "DensFU");
}

void XCPotFC(int ifun, int incr, int npts, double thint, int rec, double* vold, double* vgold,
             double* v, double* vg, int* keep, int& nkeep) {
  double* o[1] = {vold};
  double* og[1] = {vgold};
  double* a[1] = {v};
  double* g[1] = {vg};
  xcpotf_batch<1>(ifun, incr, npts, thint, rec, o, og, a, g, keep, nkeep, "XCPotFC");
}

void XCPotFU(int ifun, int incr, int npts, double thint, int rec, double* vaold,
             double* vbold, double* vgaold, double* vgbold, double* va, double* vb, double* vga,
             double* vgb, int* keep, int& nkeep) {
  double* o[2] = {vaold, vbold};
  double* og[2] = {vgaold, vgbold};
  double* a[2] = {va, vb};
  double* g[2] = {vga, vgb};
  xcpotf_batch<2>(ifun, incr, npts, thint, rec, o, og, a, g, keep, nkeep, "XCPotFU");
}

void CmpPotC(int npts, double thr, double* v, int* keep, int& nkeep) {
  double* a[1] = {v};
  cmppot_batch<1>(npts, thr, a, keep, nkeep);
}

void CmpPotU(int npts, double thr, double* va, double* vb, int* keep, int& nkeep) {
  double* a[2] = {va, vb};
  cmppot_batch<2>(npts, thr, a, keep, nkeep);
}

// Must cover the largest record put_rec builds: a closed-shell gradient functional has 4 values a
// point, so 50 points need 8 * (1 + 200) = 1608 bytes.
std::int64_t incf_reclen(int ifun, bool closed, int maxbatch) {
  const std::int64_t per_point = (closed ? 1 : 2) * (xc_gga(ifun) ? 4 : 1);
  return 8 * (1 + per_point * std::int64_t(maxbatch));
}

// Shell type, functional kind and maxbatch must stay the same through a series, since they fix the
// record length and the files of cycle 1 are reopened later. Any incr other than 1 asks for
// existing files, so callers skip this for 0 and below.
void open_batch_files(int atom, int ifun, bool closed, int maxbatch, int incr) {
  io::OpenSpec spec;
  spec.status = incr == 1 ? io::Status::Replace : io::Status::Old;
  spec.form = io::Form::Unformatted;
  spec.access = io::Access::Direct;
  spec.reclen = incf_reclen(ifun, closed, maxbatch);
  for (const auto& [unit, kind] : {std::pair{kPotsUnit, "pots"}, {kDensUnit, "dens"}}) {
    const std::string name = AtomFileName(kind, atom);
    const int st = io::open(unit, name, spec);
    if (st != 0) fatalerr(13, routine_text(driver(closed)), "Error Opening Batch file " + name, atom, st);
  }
}

void close_batch_files(bool closed) {
  for (int unit : {kPotsUnit, kDensUnit}) {
    // The name is looked up by unit, so it is fetched while the file is still open.
    const std::string name = unit_file(unit);
    const int st = io::close(unit);
    if (st != 0) fatalerr(13, routine_text(driver(closed)), "Error Closing Batch file " + name, 0, st);
  }
}

}  // namespace xal
