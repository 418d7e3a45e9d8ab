// The optimizer's checkpoint <job>.optchk and the records of the state
// (constraint list, primitive list, z-matrix correspondence) in its arrays.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "jobfiles/fileio.h"
#include "optimizer/jobs/optstate.h"

namespace xal {

// Moves the optimiser's state between its flat work arrays, small typed records and the checkpoint
// file. One template, record, lists the items of each numbered record for Writer and Reader alike,
// so both directions share a single layout. A checkpoint is the fingerprint of sizes and symbols,
// then the records that records_of derives from the state, then the origin record. On reading,
// each record is checked as soon as it is in, because its counts size the records after it;
// references between records are checked at the end.
conrec opt_constraints(const OptState& s) {
  conrec c;
  const auto n = std::size_t(s.ncons);
  c.ictyp.assign(s.ictyp.begin(), s.ictyp.begin() + std::ptrdiff_t(n));
  c.ic.assign(s.iconat.begin(), s.iconat.begin() + std::ptrdiff_t(4 * n));
  c.rcon.assign(s.rcon.begin(), s.rcon.begin() + std::ptrdiff_t(n));
  // The first ncons entries of book are the primitives of the constraints; the array itself may be
  // longer.
  c.iprim.assign(s.book.begin(), s.book.begin() + std::ptrdiff_t(n));
  c.ncomp.assign(s.ncompv.begin(), s.ncompv.begin() + s.ncomp);
  // Each composite component takes five integers, its type and then four atoms, hence the factor 5
  // against one weight and one primitive per component.
  c.icomp.assign(s.icompv.begin(), s.icompv.begin() + 5 * std::ptrdiff_t(s.ncprim));
  c.wcomp.assign(s.wcomp.begin(), s.wcomp.begin() + s.ncprim);
  c.iprimc.assign(s.icflag.begin(), s.icflag.begin() + s.ncprim);
  return c;
}

void opt_store_constraints(OptState& s, const conrec& c) {
  // Room is checked before anything is copied, so the state is never left half overwritten.
  const int n = c.ncon();
  if (n > s.sz.C || c.ncmp() > s.sz.ncomp || c.ncprim() > s.sz.ncprim)
    fatalerr(1, "OPTIMIZE module", "More constraints than the optimizer's arrays hold (count, room)",
             n, s.sz.C);
  s.ncons = n;
  std::copy(c.ictyp.begin(), c.ictyp.end(), s.ictyp.begin());
  std::copy(c.ic.begin(), c.ic.end(), s.iconat.begin());
  std::copy(c.rcon.begin(), c.rcon.end(), s.rcon.begin());
  // The whole of book is cleared first, so entries past the new constraints do not keep primitives
  // of an earlier, longer list.
  std::fill(s.book.begin(), s.book.end(), 0);
  std::copy(c.iprim.begin(), c.iprim.end(), s.book.begin());
  std::copy(c.ncomp.begin(), c.ncomp.end(), s.ncompv.begin());
  std::copy(c.icomp.begin(), c.icomp.end(), s.icompv.begin());
  std::copy(c.wcomp.begin(), c.wcomp.end(), s.wcomp.begin());
  std::copy(c.iprimc.begin(), c.iprimc.end(), s.icflag.begin());
}

primint opt_primitives(const OptState& s) {
  // The result is sized for P primitives but only the first nprim are filled; np tells how many
  // count.
  primint p(s.sz.P);
  p.np = s.nprim;
  std::copy_n(s.ptype.begin(), s.nprim, p.ktyp.begin());
  std::copy_n(s.patoms.begin(), 4 * s.nprim, p.klist.begin());
  std::copy_n(s.pwt.begin(), s.nprim, p.wt.begin());
  std::copy_n(s.pref.begin(), s.nprim, p.ref.begin());
  return p;
}

void opt_store_primitives(OptState& s, const primint& p) {
  s.nprim = p.np;
  std::copy_n(p.ktyp.begin(), p.np, s.ptype.begin());
  std::copy_n(p.klist.begin(), 4 * p.np, s.patoms.begin());
  std::copy_n(p.wt.begin(), p.np, s.pwt.begin());
  std::copy_n(p.ref.begin(), p.np, s.pref.begin());
}

// A delocalised set keeps the z-matrix of its primitives in the z-matrix
// arrays: the table in the references, the atom order and its flag in the
// map, the primitives of the parameters in the second list.
zmatmap opt_zmatmap(const OptState& s) {
  zmatmap z;
  const std::size_t N = std::size_t(s.natoms);
  // Arrays too small for a z-matrix give back the default zmatmap, so a caller has to look at the
  // flag before using the tables.
  if (s.ziz.size() < 4 * N || s.zmap.size() < 2 * N + 1) return z;
  // The flag sits directly behind the 2N entries of the atom order: with 5 atoms those are entries
  // 0 to 9 and the flag is entry 10. A flag of -1 means the tables are not to be read.
  z.flag = s.zmap[2 * N];
  if (z.flag == -1) return z;
  z.iz.assign(s.ziz.begin(), s.ziz.begin() + std::ptrdiff_t(4 * N));
  z.iord.assign(s.zmap.begin(), s.zmap.begin() + std::ptrdiff_t(2 * N));
  // Three atoms or more have 3N - 6 parameters, so 5 atoms give 9; the guard keeps the unsigned
  // subtraction from wrapping for smaller molecules.
  const std::size_t np = N >= 3 ? 3 * N - 6 : 0;
  z.iprim.resize(np);
  // zpar2 is an array of reals, so the primitive numbers are converted on the way out and back
  // again when stored.
  for (std::size_t k = 0; k < np; ++k) z.iprim[k] = int(s.zpar2[k]);
  return z;
}

void opt_store_zmatmap(OptState& s, const zmatmap& z) {
  const std::size_t N = std::size_t(s.natoms);
  if (s.ziz.size() < 4 * N || s.zmap.size() < 2 * N + 1) return;
  // The flag is stored even when it is -1; the old tables then stay in place but opt_zmatmap no
  // longer returns them.
  s.zmap[2 * N] = z.flag;
  if (z.flag == -1) return;
  std::copy(z.iz.begin(), z.iz.end(), s.ziz.begin());
  std::copy(z.iord.begin(), z.iord.end(), s.zmap.begin());
  for (std::size_t k = 0; k < z.iprim.size(); ++k) s.zpar2[k] = z.iprim[k];
}

namespace {

constexpr std::string_view kModule = "OPTIMIZE module";

// The sizes a checkpoint was written with (its fingerprint, with the atoms'
// symbols).
struct Print {
  int N = 0, NDIM = 0, C = 0, P = 0, Z = 0, g = 0, ncons_user = 0;
};

// One record as one buffer: a writer appends the items, a reader takes
// them back in the same order.
struct Writer {
  std::vector<std::byte> buf;
  // The pointer is not const only so that record can make the same call on a Writer and on a
  // Reader; the data is just copied.
  void bytes(void* p, std::size_t n) {
    if (n == 0) return;  // an empty array of a pass may have no storage
    const auto* b = static_cast<const std::byte*>(p);
    buf.insert(buf.end(), b, b + n);
  }
  bool text(std::vector<std::string>& v, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) {
      // Every string becomes exactly 8 bytes, padded with blanks or cut, and missing entries
      // become blanks. The length of a record therefore depends on n alone, which the reader
      // relies on.
      std::string e = k < v.size() ? v[k] : std::string();
      e.resize(8, ' ');
      bytes(e.data(), 8);
    }
    return true;
  }
  template <class T>
  bool arr(std::span<T> v, std::size_t n) {
    // Here n is taken as given, so the caller must not ask for more items than v holds.
    bytes(v.data(), n * sizeof(T));
    return true;
  }
};
struct Reader {
  std::vector<std::byte> buf;
  std::size_t at = 0;
  // Once false it stays false, and later reads leave their targets alone. The caller can thus run
  // through a whole record and test ok once at the end.
  bool ok = true;
  void bytes(void* p, std::size_t n) {
    if (!ok || at + n > buf.size()) {
      ok = false;
      return;
    }
    if (n == 0) return;  // an empty array of a pass may have no storage
    std::memcpy(p, buf.data() + at, n);
    at += n;
  }
  bool text(std::vector<std::string>& v, std::size_t n) {
    // A count beyond the record (a damaged file) is not sized first.
    if (!ok || n > (buf.size() - at) / 8) return ok = false;
    // The vector grows if needed but is never shortened, so entries past n keep their old text.
    if (v.size() < n) v.resize(n);
    for (std::size_t k = 0; k < n && ok; ++k) {
      v[k].assign(8, ' ');
      bytes(v[k].data(), 8);
    }
    return ok;
  }
  bool finite = true;  // every real read is a finite number
  template <class T>
  bool arr(std::span<T> v, std::size_t n) {
    // The array is not resized to fit the file: a count beyond the room already set up fails the
    // record.
    if (n > v.size()) return ok = false;
    bytes(v.data(), n * sizeof(T));
    // Only reals can be infinite or NaN, so other types skip the scan. The result is kept apart
    // from ok, which lets optchk_read report a bad value differently from a bad size.
    if constexpr (std::is_same_v<T, double>)
      for (std::size_t k = 0; k < n && ok; ++k) finite = finite && std::isfinite(v[k]);
    return ok;
  }
};

template <class IO, class T>
void num(IO& io, T& v) {
  // A single real goes through arr when read, so that it gets the same finiteness check as the
  // arrays.
  if constexpr (std::is_same_v<IO, Reader> && std::is_same_v<T, double>)
    io.arr(std::span<T>(&v, 1), 1);
  else
    io.bytes(&v, sizeof(T));
}

bool lagrange(const optrec& o) { return o[opt::contype] == 1 || o[opt::contype] == -1; }
bool delocalised(int oc) { return oc == 1 || oc == -1 || oc == 4; }
// Delocalised sets count here too, because opt_store_zmatmap puts the z-matrix of their primitives
// into the same arrays.
bool zmatrix_data(int oc) { return delocalised(oc) || oc == 2 || oc == -2; }

// The items of record k of the state, with the print's sizes.
template <class IO>
void record(IO& io, int k, OptState& s, const Print& p) {
  // Array lengths come from the print, not from the present set-up, so a checkpoint written with
  // smaller sizes is still read with the lengths it was written with.
  const std::size_t NDIM = std::size_t(p.NDIM), N = std::size_t(p.N), K = 3 * N, C = std::size_t(p.C),
                    P = std::size_t(p.P), Z = std::size_t(p.Z), g = std::size_t(std::max(p.g, 0));
  switch (k) {
    case 1: {
      // These counts come first because later records are sized by them: ndum gives the length of
      // record 4, ncomp and ncprim that of record 6. Changing the order of items here changes the
      // file format.
      for (int* v : {&s.ncycle, &s.natoms, &s.ndeg, &s.nfree, &s.ndum, &s.nfix, &s.ncons, &s.ncint,
                     &s.ncomp, &s.ncprim})
        num(io, *v);
      io.text(s.symbols, NDIM);
      io.arr(s.xc, NDIM);
      io.arr(s.xold, NDIM);
      io.arr(s.charges, N);
      io.arr(s.masses, N);
      num(io, s.ndiis);
      io.arr(std::span<int>(s.opt.v), s.opt.v.size());
      num(io, s.eold);
      io.arr(s.grad, NDIM);
      io.arr(s.gold, NDIM);
      io.arr(s.hessc, K * K);
      io.arr(s.dxc, NDIM);
      io.arr(s.modevec, NDIM);
      io.text(s.ztext, 3 * N + 14 * Z);
      // book serves two uses of different length, so the longer of the two is stored.
      io.arr(s.book, std::max(NDIM, C));
      break;
    }
    case 2:
      io.arr(s.diisx, K * g);
      io.arr(s.diisg, K * g);
      break;
    case 3: io.arr(s.ifix, NDIM); break;
    case 4: io.arr(s.dumatoms, 8 * std::size_t(s.ndum)); break;
    case 5:
      io.arr(s.ictyp, C);
      io.arr(s.rcon, C);
      io.arr(s.iconat, 4 * C);
      io.arr(s.icskip, C);
      break;
    case 6:
      // These lengths come from the state, which on reading means from record 1; bad_count must
      // have accepted them before this record is read.
      io.arr(s.ncompv, std::size_t(s.ncomp));
      io.arr(s.icompv, 5 * std::size_t(s.ncprim));
      io.arr(s.icflag, std::size_t(s.ncprim));
      io.arr(s.wcomp, std::size_t(s.ncprim));
      break;
    case 7: {
      // The flag travels as an int of fixed size. When writing, the assignment after it just puts
      // the same value back.
      int losc = s.losc ? 1 : 0;
      num(io, s.lagcyc);
      io.arr(s.ehist, 3);
      io.arr(s.chist, 3 * C);
      num(io, s.nosc);
      num(io, losc);
      s.losc = losc != 0;
      break;
    }
    case 8:
      io.arr(s.intval, NDIM);
      io.arr(s.gint, NDIM);
      io.arr(s.hint, NDIM * NDIM);
      io.arr(s.dint, NDIM);
      break;
    case 9:
      num(io, s.nprim);
      num(io, s.backflag);
      io.arr(s.ptype, P);
      io.arr(s.patoms, 4 * P);
      io.arr(s.pwt, P);
      io.arr(s.pref, P);
      break;
    case 10: io.arr(s.umat, K * P); break;
    case 11:
      num(io, s.npold);
      num(io, s.iunit);
      io.arr(s.pmat, P * P);
      break;
    case 12:
      num(io, s.nzvar);
      io.text(s.zsym, Z);
      io.arr(s.zval, 3 * Z);
      io.arr(s.ziz, 4 * Z);
      io.arr(s.zpar2, 3 * Z);
      io.arr(s.zmap, 3 * Z);
      io.text(s.zvname, 3 * Z);
      break;
  }
}

// The fingerprint record: the sizes, the atoms' symbols.
template <class IO>
void fingerprint(IO& io, Print& p, std::vector<std::string>& sym) {
  // N has to be read before the symbols, whose number it gives; a negative N from a damaged file
  // reads none, and optchk_read then refuses it.
  for (int* v : {&p.N, &p.NDIM, &p.C, &p.P, &p.Z, &p.g, &p.ncons_user}) num(io, *v);
  io.text(sym, std::size_t(std::max(p.N, 0)));
}

// What the optimisation is of: the checkpoint's last record, after the
// records of the state (a checkpoint of an earlier version has none).
constexpr std::string_view kOriginTag = "origin01";
template <class IO>
void origin(IO& io, OptState::Origin& o) {
  std::vector<std::string> w{std::string(kOriginTag)};
  io.text(w, 1);
  // A record of the right length but with another tag is marked bad, which is how read_origin
  // tells it from a true origin record.
  if constexpr (std::is_same_v<IO, Reader>)
    if (w[0] != kOriginTag) io.ok = false;
  io.arr(std::span<int>(o.card.v), o.card.v.size());
  num(io, o.sections);
  num(io, o.scan);
  io.arr(std::span<int>(o.scan_atoms), 4);
  // The word passes through a one-element list and comes back 8 characters wide, when writing as
  // well, so the comparison of scans trims it first.
  w.assign(1, o.scan_word);
  io.text(w, 1);
  o.scan_word = w[0];
}

// Why a checkpoint of `was` does not continue the optimisation `now`;
// empty when it does.
std::string other_optimisation(const OptState::Origin& was, const OptState::Origin& now) {
  // The first difference found is the one reported: options, then sections, then the scan.
  std::string why = optrec_difference(was.card, now.card);
  if (!why.empty()) return why;
  if (was.sections != now.sections)
    return "other sections ($fix, $dummy, $constraint, $connect, $surface) than this job's card";
  auto scan = [](const OptState::Origin& o) {
    // Scans are compared through their text. The atoms enter it only for scan type 1 and zeros are
    // left out, so atoms 1, 2, 0, 0 add just "1 2".
    if (o.scan == 0) return std::string("no scanned coordinate");
    std::string t = "the scanned coordinate " + rtrim(o.scan_word);
    for (int a : o.scan_atoms)
      if (a != 0 && o.scan == 1) t += " " + std::to_string(a);
    return t;
  };
  if (scan(was) != scan(now)) return scan(was) + ", this job " + scan(now);
  return {};
}

std::vector<int> records_of(const OptState& s, int g) {
  const int oc = s.opt[opt::optcoord];
  // Writer and reader both take their order from this list, and record 1 must stay first since the
  // other choices rest on what it holds. With optcoord at -1, no constraints and the other options
  // off, the list is 1, 8, 9, 10, 12.
  std::vector<int> r{1};
  if (g > 1) r.push_back(2);
  if (s.nfix != 0) r.push_back(3);
  if (s.ndum != 0) r.push_back(4);
  if (s.ncons != 0) r.push_back(5);
  if (s.ncomp != 0) r.push_back(6);
  if (lagrange(s.opt)) r.push_back(7);
  if (oc != 0) r.push_back(8);
  if (delocalised(oc)) r.push_back(9), r.push_back(10);
  if (s.opt[opt::regenerate] > 0) r.push_back(11);
  if (zmatrix_data(oc)) r.push_back(12);
  return r;
}

// Does not return, and the callers depend on that: they go on without a test of their own after a
// failed check.
[[noreturn]] void refuse(const std::string& path, const std::string& why) {
  fatalerr(1, kModule, "The checkpoint " + path + " " + why + "; delete it to start anew");
}

// The counts a record just read (record k) brought, against the
// fingerprint's sizes and the set-up's room: the text of the first one out
// of its range, empty when all fit.
std::string bad_count(int k, const OptState& s, const Print& p) {
  struct Count {
    const char* what;
    long long v, lo, hi;
  };
  const long long NDIM = p.NDIM, C = p.C, P = p.P, Z = p.Z;
  std::vector<Count> c;
  // The upper limit on the cycle leaves room for one more increment in an int. The constraint
  // coordinates must fit beside the others: with NDIM 30, ndeg and nfree 24 and C 10, at most
  // min(10, 6) = 6 are accepted.
  if (k == 1)
    c = {{"its cycle", s.ncycle, -1, INT32_MAX - 1},
         {"its atom count", s.natoms, p.N, p.N},
         {"its coordinate count", s.ndeg, 0, NDIM},
         {"its count of free coordinates", s.nfree, 0, NDIM},
         {"its dummy atom count", s.ndum, 0, s.sz.ndum},
         {"its count of fixed coordinates", s.nfix, 0, NDIM},
         {"its constraint count", s.ncons, 0, C},
         {"its count of constraint coordinates", s.ncint, 0, std::min(C, NDIM - std::max(s.ndeg, s.nfree))},
         {"its composite count", s.ncomp, 0, s.sz.ncomp},
         {"its count of composite components", s.ncprim, 0, s.sz.ncprim},
         {"its GDIIS history", s.ndiis, 0, std::max(p.g, 0)},
         {"its coordinate choice", s.opt[opt::optcoord], -2, 4}};
  if (k == 7) c = {{"its Lagrange cycle count", s.lagcyc, 0, INT32_MAX}, {"its oscillation count", s.nosc, 0, INT32_MAX}};
  if (k == 9) c = {{"its primitive count", s.nprim, 0, P}};
  if (k == 11) c = {{"its previous primitive count", s.npold, 0, P}};
  if (k == 12) c = {{"its z-matrix variable count", s.nzvar, 0, 3 * Z}};
  for (const Count& x : c)
    if (x.v < x.lo || x.v > x.hi)
      return "holds " + std::string(x.what) + " " + std::to_string(x.v) + ", outside " + std::to_string(x.lo) +
             " to " + std::to_string(x.hi);
  // Values job.coord (and .zmat) must hold again: coordinates within 1e4
  // bohr, charges and masses from 0 to 1e4.
  auto beyond = [](std::string_view what, std::span<const double> v, std::size_t n, double lo) -> std::string {
    // The condition is written as a negation so that a NaN, for which every comparison is false,
    // is reported too.
    for (std::size_t j = 0; j < n && j < v.size(); ++j)
      if (!(v[j] >= lo && std::abs(v[j]) < 1e4))
        return "holds " + std::string(what) + " " + std::to_string(j + 1) + " as " + trim(fmt::E(v[j], 12, 4)) +
               ", outside " + (lo < 0 ? "-1e4" : "0") + " to 1e4";
    return {};
  };
  // Current coordinates are checked for real and dummy atoms, the previous ones, charges and
  // masses for the real atoms only.
  const std::size_t N3 = 3 * std::size_t(p.N);
  for (const std::string& t :
       k == 1 ? std::vector<std::string>{beyond("its coordinate", s.xc, N3 + 3 * std::size_t(std::max(s.ndum, 0)), -1e4),
                                         beyond("its previous coordinate", s.xold, N3, -1e4),
                                         beyond("its nuclear charge", s.charges, std::size_t(p.N), 0),
                                         beyond("its atomic mass", s.masses, std::size_t(p.N), 0)}
       : k == 12 ? std::vector<std::string>{beyond("its z-matrix value", s.zval, 3 * std::size_t(p.Z), -1e4)}
                 : std::vector<std::string>{})
    if (!t.empty()) return t;
  if (k == 1) {
    // The options are checked for range before step_defaults works from them. It yields the GDIIS
    // size that will really be used, and that size, not the raw option, must fit the room.
    const std::string o = optrec_outside(s.opt, p.N);
    if (!o.empty()) return o;
    int gdiis = 0, update = 0;
    step_defaults(s.opt, s.ndeg, s.natoms, gdiis, update);
    if (gdiis > s.sz.g)
      return "holds a GDIIS subspace of " + std::to_string(gdiis) + ", beyond the " + std::to_string(s.sz.g) +
             " the options give room for";
  }
  return {};
}

// The first of the n values of v outside lo to hi: its text, empty when
// all fit.
std::string outside(std::string_view what, std::span<const int> v, std::size_t n, long long lo, long long hi) {
  // Positions in the message count from 1, so v[0] is reported as number 1.
  for (std::size_t k = 0; k < n && k < v.size(); ++k)
    if (v[k] < lo || v[k] > hi)
      return "holds " + std::string(what) + " " + std::to_string(k + 1) + " as " + std::to_string(v[k]) +
             ", outside " + std::to_string(lo) + " to " + std::to_string(hi);
  return {};
}

// The atoms and types a record just read (record k) names, against the
// molecule: the text of the first one out of its range, empty when all fit.
std::string bad_entry(int k, const OptState& s) {
  // Relies on bad_count having passed record 1, since the counts are turned into unsigned sizes
  // here. Constraints and primitives may name dummy atoms, which are numbered after the real ones
  // up to ntot.
  const long long N = s.natoms, ntot = N + s.ndum;
  const std::size_t nd = std::size_t(s.ndum), nc = std::size_t(s.ncons);
  auto first = [](std::initializer_list<std::string> texts) {
    for (const std::string& t : texts)
      if (!t.empty()) return t;
    return std::string();
  };
  // Type codes and, for each of the n entries, the atoms its type uses.
  auto typed = [&](std::string_view what, std::span<const int> type, std::span<const int> atoms,
                   std::size_t n, std::size_t stride, bool composite) -> std::string {
    for (std::size_t t = 0; t < n; ++t) {
      const int ty = type[t];
      // Zero atoms marks a type that is not known, with one exception: a composite constraint is
      // let through where allowed, and its atoms are checked with record 6 instead.
      const int na = prim_atoms(ty);
      if (na == 0 && !(composite && ty == kComposite))
        return "holds " + std::string(what) + " " + std::to_string(t + 1) + " of the type " + std::to_string(ty);
      for (int a = 0; a < na; ++a) {
        const int at = atoms[stride * t + std::size_t(a)];
        if (at < 1 || at > ntot)
          return "holds " + std::string(what) + " " + std::to_string(t + 1) + " on the atom " +
                 std::to_string(at) + ", outside 1 to " + std::to_string(ntot);
      }
    }
    return {};
  };
  switch (k) {
    case 3: return outside("its fixed-coordinate flag", s.ifix, std::size_t(s.sz.NDIM), 0, 1);
    case 4: {
      // dumatoms(ndum, 8) by columns: the type, then the real atoms.
      const std::span<const int> d = s.dumatoms;
      std::string t = outside("the type of its dummy atom", d, nd, 1, 3);
      // Column c starts at c * ndum, so with two dummy atoms the first atom column begins at entry
      // 2. Only real atoms are accepted here, or 0.
      for (std::size_t c = 1; c < 8 && t.empty(); ++c)
        t = outside("an atom of its dummy atom", d.subspan(c * nd), nd, 0, N);
      return t;
    }
    case 5:
      return first({typed("its constraint", s.ictyp, s.iconat, nc, 4, true),
                    outside("the skip flag of its constraint", s.icskip, nc, -1, 1)});
    case 6: {
      // Each composite may take only what the earlier ones left: with 5 components in all, sizes 3
      // and 3 fail at the second, where 2 remain.
      long long sum = 0;
      for (int c = 0; c < s.ncomp; ++c) {
        const int n = s.ncompv[std::size_t(c)];
        if (n < 1 || n > s.ncprim - sum)
          return "holds composite constraint " + std::to_string(c + 1) + " of " + std::to_string(n) +
                 " components, outside 1 to " + std::to_string(s.ncprim - sum);
        sum += n;
      }
      // Types and atoms are split out of the groups of five so that typed can check them like any
      // other list, with four atoms per entry.
      std::vector<int> type(std::size_t(s.ncprim)), atoms(4 * std::size_t(s.ncprim));
      for (std::size_t c = 0; c < type.size(); ++c) {
        type[c] = s.icompv[5 * c];
        std::copy_n(s.icompv.begin() + std::ptrdiff_t(5 * c + 1), 4, atoms.begin() + std::ptrdiff_t(4 * c));
      }
      // The loop above only rules out too many components; this catches too few, such as sizes 3
      // and 1 out of 5.
      if (sum != s.ncprim)
        return "holds " + std::to_string(sum) + " composite components, record 1 " + std::to_string(s.ncprim);
      return typed("its composite component", type, atoms, type.size(), 4, false);
    }
    case 9:
      return first({outside("its backtransformation flag", std::span<const int>(&s.backflag, 1), 1, -1, 1),
                    typed("its primitive", s.ptype, s.patoms, std::size_t(s.nprim), 4, false)});
    case 11: return outside("its unit-start flag", std::span<const int>(&s.iunit, 1), 1, 0, 1);
  }
  return {};
}

// What the records read refer to across records: the primitives of the
// constraints and components, the z-matrix of a delocalised set.
std::string bad_reference(const OptState& s) {
  // Has to wait until everything is read: the constraints' primitives are in record 1, but the
  // number of primitives they must stay within comes with record 9.
  const int oc = s.opt[opt::optcoord];
  if (!delocalised(oc)) return {};
  const long long np = s.nprim;
  // A primitive of 0 passes for constraints and components, whereas the z-matrix parameters below
  // must name one from 1 up.
  std::string t = outside("the primitive of its constraint", s.book, std::size_t(s.ncons), 0, np);
  if (t.empty()) t = outside("the primitive of its composite component", s.icflag, std::size_t(s.ncprim), 0, np);
  // The z-matrix of the primitives, where the back-transformation uses it
  // (no full back-transformation, an ordinary molecule).
  const std::size_t N = std::size_t(s.natoms);
  if (t.empty() && s.zmap.size() > 2 * N) {
    const int flag = s.zmap[2 * N];
    t = outside("its z-matrix flag", std::span<const int>(&flag, 1), 1, -1, 1);
    if (t.empty() && flag != -1 && s.opt[opt::backtrans] != 1 && s.opt[opt::coordtype] == 0) {
      if (flag == 1) t = outside("the atom of its z-matrix line", s.zmap, N, 1, (long long)N);
      const std::size_t npz = N >= 3 ? 3 * N - 6 : 0;
      // The test is made on the reals, before opt_zmatmap converts them to int, because a
      // conversion out of the range of int is undefined.
      for (std::size_t j = 0; j < npz && j < s.zpar2.size() && t.empty(); ++j)
        if (!(s.zpar2[j] >= 1 && s.zpar2[j] <= double(np)))
          t = "holds the primitive of its z-matrix parameter " + std::to_string(j + 1) + " as " +
              std::to_string(s.zpar2[j]) + ", outside 1 to " + std::to_string(np);
    }
  }
  return t;
}

// The origin record of a checkpoint: true when its last record is one.
bool read_origin(const std::string& path, OptState::Origin& o) {
  // This unit differs from the one optchk_read already has open on the same file, so the scan does
  // not disturb its position.
  constexpr int kUnit = 41;
  io::OpenSpec spec;
  spec.status = io::Status::Old;
  spec.form = io::Form::Unformatted;
  if (io::open(kUnit, path, spec) != 0) return false;
  // Writing a default origin into memory gives the exact record length; the length is constant
  // because the word always takes 8 bytes.
  Writer probe;
  OptState::Origin sized;
  origin(probe, sized);
  bool last = false;
  for (;;) {
    std::int64_t len = 0;
    if (io::peek_record_length(kUnit, len) != 0 || len < 0) break;
    // Reset for every record, so a match counts only if nothing follows it. The caller must ignore
    // o when the result is false, as an earlier match may have filled it.
    last = false;
    if (std::size_t(len) != probe.buf.size()) {
      // A record of another length is stepped over without keeping its contents.
      if (io::read_record(kUnit, {}) != 0) break;
      continue;
    }
    Reader r;
    r.buf.assign(std::size_t(len), std::byte{0});
    if (io::read_record(kUnit, {std::span<std::byte>(r.buf)}) != 0) break;
    OptState::Origin got;
    origin(r, got);
    if (r.ok && r.at == r.buf.size()) {
      o = got;
      last = true;
    }
  }
  io::close(kUnit);
  return last;
}

}  // namespace

// Uses the room for GDIIS in the set-up, as optchk_write does; optchk_read takes the value from
// the file's fingerprint instead.
std::vector<int> optchk_records(const OptState& s) { return records_of(s, s.sz.g); }

void optchk_write(OptState& s) {
  // The state cannot be const here, since record and origin take references they could also read
  // into.
  OptState& w = s;
  Print p{s.natoms, s.sz.NDIM, s.sz.C, s.sz.P, s.sz.Z, s.sz.g, s.ncons_user};
  // All records are built in memory before the file is touched, so the write itself only has to
  // hand over finished buffers.
  std::vector<std::vector<std::byte>> recs;
  {
    Writer io;
    std::vector<std::string> sym(w.symbols);
    fingerprint(io, p, sym);
    recs.push_back(std::move(io.buf));
  }
  for (int k : records_of(s, p.g)) {
    Writer io;
    record(io, k, w, p);
    recs.push_back(std::move(io.buf));
  }
  {
    Writer io;
    origin(io, w.origin);
    recs.push_back(std::move(io.buf));
  }
  io::OpenSpec spec;
  spec.form = io::Form::Unformatted;
  jfio::replace_file_with(
      jfio::job_file(".optchk"), spec,
      [&](int unit) {
        // The first failed write stops the loop and is reported through the return value.
        for (const auto& r : recs)
          if (io::write_record(unit, {std::span<const std::byte>(r)}) != 0) return false;
        return true;
      },
      kModule);
}

// Returns false, with s untouched, when the file cannot be opened or belongs to another
// optimisation. A checkpoint that is damaged or does not fit ends the run through fail, so a
// partly filled state never reaches the caller.
bool optchk_read(OptState& s) {
  constexpr int kUnit = 40;
  const std::string path = jfio::job_file(".optchk");
  io::OpenSpec spec;
  spec.status = io::Status::Old;
  spec.form = io::Form::Unformatted;
  if (io::open(kUnit, path, spec) != 0) return false;
  auto next = [&](Reader& r) {
    std::int64_t len = 0;
    if (io::peek_record_length(kUnit, len) != 0 || len < 0) return false;
    r.buf.assign(std::size_t(len), std::byte{0});
    return io::read_record(kUnit, {std::span<std::byte>(r.buf)}) == 0;
  };
  // Closes the unit and then ends the run, so the code after each call may assume that the check
  // passed.
  auto fail = [&](const std::string& why) {
    io::close(kUnit);
    refuse(path, why);
  };
  Print p;
  std::vector<std::string> sym;
  OptState::Origin was;
  const bool has_origin = read_origin(path, was);
  {
    Reader r;
    if (!next(r)) fail("cannot be read");
    fingerprint(r, p, sym);
    // Requiring the record to be used up exactly catches one that is too long as well as one that
    // is too short.
    if (!r.ok || r.at != r.buf.size() || p.NDIM < 0 || p.C < 0 || p.P < 0 || p.Z < 0) fail("cannot be read");
  }
  // Equal atom counts are needed before the symbols are compared, as the loop below indexes both
  // lists by p.N.
  if (p.N != s.sz.N) fail("is of " + std::to_string(p.N) + " atoms, this job has " + std::to_string(s.sz.N));
  for (int a = 0; a < p.N; ++a)
    if (sym[std::size_t(a)] != s.symbols[std::size_t(a)].substr(0, 8))
      fail("names atom " + std::to_string(a + 1) + " \"" + sym[std::size_t(a)] + "\", this job \"" +
           s.symbols[std::size_t(a)] + "\"");
  // The checkpoint of another optimisation of the molecule: a new one.
  const std::string other = has_origin ? other_optimisation(was, s.origin) : std::string();
  // A checkpoint with no origin record is not compared and goes on as one of this optimisation.
  if (!other.empty()) {
    io::close(kUnit);
    const std::string line = "\n**WARNING** The checkpoint " + path + " is of another optimization (" + other +
                             "): not used, the optimization starts anew";
    intc::out(line);
    io::write_lines(getivalf(key::icond), line);
    return false;
  }
  // Smaller sizes than the set-up's are accepted; larger ones are stopped here, before any array
  // is read.
  if (p.NDIM > s.sz.NDIM || p.C > s.sz.C || p.P > s.sz.P || p.Z > s.sz.Z || p.g > s.sz.g)
    fail("needs more room than the options give (coordinates, constraints, primitives, z-matrix or GDIIS)");
  if (p.ncons_user < 0 || p.ncons_user > std::max(p.C, 0))
    fail("holds its count of the deck's constraints " + std::to_string(p.ncons_user) + ", outside 0 to " +
         std::to_string(std::max(p.C, 0)));
  s.ncons_user = p.ncons_user;
  // Record 1 first: its counts and option record decide the rest.
  std::vector<int> done;
  for (std::size_t i = 0;; ++i) {
    // The list is worked out anew on every pass. Before the first read it reflects the state of
    // the set-up, but its first entry is 1 in any case; from then on it follows the counts and
    // options that came from the file.
    const std::vector<int> want = records_of(s, p.g);
    if (i >= want.size()) break;
    Reader r;
    if (!next(r)) fail("ends before record " + std::to_string(want[i]));
    record(r, want[i], s, p);
    if (!r.ok || r.at != r.buf.size()) fail("has a record " + std::to_string(want[i]) + " of another size");
    if (!r.finite) fail("holds a value in record " + std::to_string(want[i]) + " that is not a finite number");
    // The order matters: bad_entry uses the counts as array lengths, so it runs only after
    // bad_count has found them in range.
    std::string bad = bad_count(want[i], s, p);
    if (bad.empty()) bad = bad_entry(want[i], s);
    // Record 1 overwrote the symbols of the state, so they are held against the fingerprint, which
    // was already matched with this job's molecule.
    for (int a = 0; a < p.N && bad.empty() && want[i] == 1; ++a)
      if (s.symbols[std::size_t(a)] != sym[std::size_t(a)])
        bad = "names atom " + std::to_string(a + 1) + " \"" + s.symbols[std::size_t(a)] + "\" in record 1, \"" +
              sym[std::size_t(a)] + "\" before";
    if (!bad.empty()) fail(bad);
  }
  const std::string bad = bad_reference(s);
  if (!bad.empty()) fail(bad);
  // The origin record behind the last wanted one is left unread here, as read_origin has dealt
  // with it.
  io::close(kUnit);
  return true;
}

}  // namespace xal
