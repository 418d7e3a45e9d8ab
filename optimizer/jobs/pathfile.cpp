// The path file <job>.path, byte by byte: records framed by 4-byte
// little-endian lengths, 4-byte integers and logicals (-1 true), 8-byte
// reals, blank-padded texts.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "framework/fatal.h"
#include "framework/units.h"
#include "optimizer/jobs/rpath.h"

namespace xal {

namespace {

// Saves the state of a reaction path search between passes and restores it. Writing gathers the
// fields into one or two records in memory, frames them and puts them on disk through a second
// file that is renamed over the old one. Reading loads the whole file, checks the lengths against
// sizes worked out from the atom, coordinate and z-matrix line counts, and only then takes the
// fields out. The format carries no field tags, so writer, reader and the two size functions must
// agree on order and width. A mismatch stops the run.
constexpr const char* kModule = "REACTION PATH module";
static_assert(sizeof(double) == 8 && sizeof(std::int32_t) == 4);

// Appends little-endian bytes (the machines this runs on are little-endian;
// the static check in put keeps it so).
class Bytes {
 public:
  void i4(std::int32_t v) { put(&v, 4); }
  void l4(bool v) { i4(v ? -1 : 0); }
  void r8(double v) { put(&v, 8); }
  // The count n alone decides the bytes written: a shorter vector is filled up with zeros and a
  // longer one is cut, so the record length can be computed beforehand.
  void r8(const std::vector<double>& v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) r8(i < v.size() ? v[i] : 0.0);
  }
  void i4(const std::vector<int>& v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) i4(i < v.size() ? v[i] : 0);
  }
  // Cuts or blank-pads to exactly n characters; "abc" with n = 8 is written with five blanks after
  // it.
  void a(const std::string& s, std::size_t n) {
    std::string t = s.substr(0, std::min(n, s.size()));
    t.resize(n, ' ');
    put(t.data(), n);
  }
  const std::vector<unsigned char>& data() const { return b_; }

 private:
  void put(const void* p, std::size_t n) {
    static_assert(std::endian::native == std::endian::little);
    const auto* q = static_cast<const unsigned char*>(p);
    b_.insert(b_.end(), q, q + n);
  }
  std::vector<unsigned char> b_;
};

// A cursor over bytes it does not own: the buffer must outlive it, and the calls must follow the
// order of the writer's.
class Reader {
 public:
  Reader(const unsigned char* p, std::size_t n) : p_(p), n_(n) {}
  std::int32_t i4() { std::int32_t v; get(&v, 4); return v; }
  // Tests the low bit, which is set in the -1 that l4 writes and clear in 0.
  bool l4() { return (i4() & 1) != 0; }
  double r8() { double v; get(&v, 8); return v; }
  void r8(std::vector<double>& v, std::size_t n) { v.resize(n); for (double& x : v) x = r8(); }
  void i4(std::vector<int>& v, std::size_t n) { v.resize(n); for (int& x : v) x = i4(); }
  std::string a(std::size_t n) { std::string s(n, ' '); get(s.data(), n); return s; }

 private:
  void get(void* q, std::size_t n) {
    // Copying avoids an alignment demand: dmax, for one, starts at byte 12 of the file, after the
    // length word and two integers.
    std::memcpy(q, p_ + pos_, n);  // lengths are checked before a record is read
    pos_ += n;
  }
  const unsigned char* p_;
  std::size_t n_, pos_ = 0;
};

// Bytes of record 1 after its header, and of record 2.
constexpr std::size_t kHead1 = 4 + 4 + 8 + 4 + 4 + 8 + 4 + 4 + 4 + 7 * 8 + 4;
// The scalars take 104 bytes; with nvec = 9 the four vectors and the square matrix add 8 * (36 +
// 81) = 936, giving 1040.
std::size_t rec1_bytes(std::size_t nvec) { return kHead1 + 8 * (4 * nvec + nvec * nvec); }
// In the order written: iz, zval, ivar, zvar, zsym, names. That is 108 bytes for each z-matrix
// line, so 324 for three.
std::size_t rec2_bytes(std::size_t nz) { return 4 * 4 * nz + 8 * 3 * nz + 4 * 3 * nz + 8 * 3 * nz + 8 * nz + 8 * 3 * nz; }

void frame(std::vector<unsigned char>& out, const Bytes& rec) {
  Bytes len;
  len.i4(std::int32_t(rec.data().size()));
  out.insert(out.end(), len.data().begin(), len.data().end());
  out.insert(out.end(), rec.data().begin(), rec.data().end());
  out.insert(out.end(), len.data().begin(), len.data().end());
}

[[noreturn]] void refuse(const std::string& path, const std::string& why) {
  fatalerr(4, kModule, "The path file " + path + " does not belong to this search: " + why +
                          "; delete it to start the search anew");
}

}  // namespace

// The common length of the four vectors and the order of H: the largest of 3 * natoms, nwork and,
// with a z-matrix, 3 * nz - 6 (at least 1). Three atoms with six z-matrix lines and nwork 9 give
// 12, from the z-matrix.
std::size_t path_nvec(int natoms, int nwork, int nz) {
  std::size_t n = 3 * std::size_t(natoms);
  n = std::max(n, std::size_t(std::max(nwork, 0)));
  if (nz > 0) n = std::max(n, std::size_t(std::max(3 * nz - 6, 1)));
  return n;
}

void write_path_file(const std::string& path, const PathState& s, const PathVectors& v, const PathZmat* z) {
  const int nz = z ? z->nz : 0;
  // A sets the length for B, C, D and H too; it must equal path_nvec for the same system, or the
  // next read refuses the record.
  const std::size_t nvec = v.A.size();
  Bytes r1;
  r1.i4(s.k);
  r1.i4(s.nwork);
  r1.r8(s.dmax);
  r1.i4(s.sign);
  r1.i4(s.iter);
  r1.r8(s.dtol);
  r1.i4(s.iprint);
  r1.i4(s.state);
  r1.i4(s.L);
  for (double x : {s.E1, s.x1, s.E2, s.x2, s.E3, s.x3, s.xt}) r1.r8(x);
  r1.l4(s.P);
  r1.r8(v.A, nvec);
  r1.r8(v.B, nvec);
  r1.r8(v.C, nvec);
  r1.r8(v.D, nvec);
  r1.r8(v.H, nvec * nvec);
  std::vector<unsigned char> out;
  frame(out, r1);
  if (nz > 0) {
    const std::size_t n = std::size_t(nz);
    Bytes r2;
    r2.i4(z->iz, 4 * n);
    r2.r8(z->zval, 3 * n);
    r2.i4(z->ivar, 3 * n);
    r2.r8(z->zvar, 3 * n);
    for (std::size_t i = 0; i < n; ++i) r2.a(i < z->zsym.size() ? z->zsym[i] : "", 8);
    for (std::size_t i = 0; i < 3 * n; ++i) r2.a(i < z->names.size() ? z->names[i] : "", 8);
    frame(out, r2);
  }
  const std::string tmp = io::stage_path(path);
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    // Closing comes before the test because buffered bytes may fail to reach the disk only then.
    f.close();
    if (!f) {
      std::error_code ec;
      std::filesystem::remove(tmp, ec);
      fatalerr(4, kModule, "Unable to write the path file " + path);
    }
  }
  std::error_code ec;
  // Until this rename the previous path file is untouched, so a failed write leaves the last saved
  // state in place.
  std::filesystem::rename(tmp, path, ec);
  if (ec) fatalerr(4, kModule, "Unable to replace the path file " + path + ": " + ec.message());
}

void read_path_file(const std::string& path, int natoms, int nwork_expected, int nz, PathState& s,
             PathVectors& v, PathZmat* z) {
  std::ifstream f(path, std::ios::binary);
  if (!f) refuse(path, "it cannot be read");
  const std::vector<unsigned char> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::size_t pos = 0;
  // The next record: its bytes between two equal length words.
  auto record = [&](std::size_t expect, const char* which) {
    // The starting values differ and len is negative, so a length word that lies beyond the end of
    // the file is refused by the next test.
    std::int32_t len = -1, tail = -2;
    if (pos + 4 <= b.size()) std::memcpy(&len, b.data() + pos, 4);
    // The 8 covers both length words: a record of 1040 bytes needs 1048 from pos onwards.
    if (len < 0 || pos + 8 + std::size_t(len) > b.size())
      refuse(path, std::string(which) + " is missing or cut short");
    std::memcpy(&tail, b.data() + pos + 4 + std::size_t(len), 4);
    if (tail != len) refuse(path, std::string(which) + " is damaged (its two length words differ)");
    if (expect != 0 && std::size_t(len) != expect)
      refuse(path, std::string(which) + " holds " + std::to_string(len) + " bytes, this system's " +
                       std::to_string(expect));
    const std::size_t start = pos + 4;
    pos += 8 + std::size_t(len);
    // The Reader points into b, which lives until the function returns; pos already stands at the
    // next record.
    return Reader(b.data() + start, std::size_t(len));
  };
  {
    std::int32_t len = -1;
    if (b.size() >= kHead1 + 8) std::memcpy(&len, b.data(), 4);
    if (len < std::int32_t(kHead1)) refuse(path, "record 1 is missing or cut short");
  }
  // A first look at the header that leaves pos at 0. nwork is needed to compute nvec, and so the
  // expected length, before record 1 can be checked and read from its start.
  Reader h(b.data() + 4, kHead1);
  h.i4();  // the point counter, read with the record
  const int nwork = h.i4();
  if (nwork != nwork_expected)
    refuse(path, "it works on " + std::to_string(nwork) + " coordinates, this system on " +
                     std::to_string(nwork_expected));
  const std::size_t nvec = path_nvec(natoms, nwork, nz);
  Reader r = record(rec1_bytes(nvec), "record 1");
  s.k = r.i4();
  s.nwork = r.i4();
  s.dmax = r.r8();
  s.sign = r.i4();
  s.iter = r.i4();
  s.dtol = r.r8();
  s.iprint = r.i4();
  s.state = r.i4();
  s.L = r.i4();
  s.E1 = r.r8();
  s.x1 = r.r8();
  s.E2 = r.r8();
  s.x2 = r.r8();
  s.E3 = r.r8();
  s.x3 = r.r8();
  s.xt = r.r8();
  s.P = r.l4();
  // Negative values of k and L are refused here as well, before the vectors are read.
  if (s.state < 0 || s.state > 5 || s.k < 0 || s.L < 0) refuse(path, "its state is outside 0 to 5");
  r.r8(v.A, nvec);
  r.r8(v.B, nvec);
  r.r8(v.C, nvec);
  r.r8(v.D, nvec);
  r.r8(v.H, nvec * nvec);
  if (nz > 0 && z) {
    const std::size_t n = std::size_t(nz);
    Reader r2 = record(rec2_bytes(n), "record 2");
    z->nz = nz;
    r2.i4(z->iz, 4 * n);
    r2.r8(z->zval, 3 * n);
    r2.i4(z->ivar, 3 * n);
    r2.r8(z->zvar, 3 * n);
    z->zsym.resize(n);
    for (std::string& t : z->zsym) t = r2.a(8);
    z->names.resize(3 * n);
    for (std::string& t : z->names) t = r2.a(8);
  }
  // Bytes left over also catch a file with a z-matrix record when this search uses none, since
  // record 2 is then not read.
  if (pos != b.size()) refuse(path, "it has more records than this search writes");
}

}  // namespace xal
