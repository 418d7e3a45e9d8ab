/*
 * Keeps the stored integrals on eight scratch files that intfopen opens together and intfdel
 * removes. A writer puts out one unformatted record and a reader takes one, so reads must follow
 * the order and lengths of the writes, with intfrewind before another pass. A failed operation
 * ends in fatalerr. valclass picks the storage form from a quartet's largest value.
 */
#include "integrals/fock/intdisk.h"

#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/units.h"

namespace xal {

namespace {

constexpr const char* kExt[8] = {".numbq", ".sizes", ".quart", ".label",
                                 ".integ", ".split", ".int72", ".int62"};

void check(int st, const char* routine, const char* what, int unit) {
  if (st != 0)
    fatalerr(1, routine, std::string("cannot ") + what + " stored-integral unit " + std::to_string(unit),
             unit, st);
}

// A negative count cast to size_t would become a huge length.
std::int64_t cnt(std::int64_t n) { return n < 0 ? 0 : n; }

template <class T>
void wr(int unit, const T* a, std::int64_t n, const char* routine) {
  check(io::write_record(unit, {io::bytes_of(a, std::size_t(cnt(n)))}), routine, "write", unit);
}
template <class T>
void rd(int unit, T* a, std::int64_t n, const char* routine) {
  check(io::read_record(unit, {io::bytes_of_mut(a, std::size_t(cnt(n)))}), routine, "read", unit);
}

}  // namespace

// The upper limits are tested first, so values in the last three classes stay below 32767 and fit
// 16 bits. With A = 1e-10 the lower bounds are 5000 and 500: M = 6000 gives kCI2, 1000 kC62, 100
// kC72. With A = 1e-12 both bounds exceed 32767, and kCI2 and kC62 do not occur.
int valclass(double M, double A) {
  if (M <= 0.5) return -1;
  if (M >= 21474836.0) return kCR8;
  if (M >= 32767.0) return kCI4;
  if (M >= 5.0e-7 / A) return kCI2;
  if (M >= 5.0e-8 / A) return kC62;
  return kC72;
}

void intfopen() {
  const std::string prefix = getchtrim(key::scrf);
  io::OpenSpec spec;
  spec.status = io::Status::Unknown;
  spec.form = io::Form::Unformatted;
  for (int k = 0; k < 8; ++k) {
    const int st = io::open(kIntUnit0 + k, prefix + kExt[k], spec);
    if (st != 0)
      fatalerr(1, "intfopen", "cannot open stored-integral file " + prefix + kExt[k],
               kIntUnit0 + k, st);
  }
}

void intfdel() {
  // Units that are not open are skipped, so intfdel may follow a partial open.
  for (int k = 0; k < 8; ++k)
    if (io::is_open(kIntUnit0 + k)) check(io::close(kIntUnit0 + k, true), "intfdel", "delete", kIntUnit0 + k);
}

void intfrewind() {
  for (int k = 0; k < 8; ++k) check(io::rewind(kIntUnit0 + k), "int_fock", "rewind", kIntUnit0 + k);
}

void wrblkhdr(int unit, int a, int b, int c) {
  const int h[3] = {a, b, c};
  wr(unit, h, 3, "wrblkhdr");
}
// Both arrays share one record. rdqrtrec needs the same n, because the counts start after 2n
// integers: at the seventh for n = 3.
void wrqrtrec(int unit, const int* pairs, const int* counts, int n) {
  const std::size_t m = std::size_t(cnt(n));
  check(io::write_record(unit, {io::bytes_of(pairs, 2 * m), io::bytes_of(counts, 5 * m)}),
        "wrqrtrec", "write", unit);
}
void wri2arr(int unit, const std::int16_t* a, std::int64_t n) { wr(unit, a, n, "wri2arr"); }
void wri4arr(int unit, const std::int32_t* a, std::int64_t n) { wr(unit, a, n, "wri4arr"); }
void wrr8arr(int unit, const double* a, std::int64_t n) { wr(unit, a, n, "wrr8arr"); }

void rdblkhdr(int unit, int& a, int& b, int& c) {
  int h[3] = {};
  rd(unit, h, 3, "rdblkhdr");
  a = h[0], b = h[1], c = h[2];
}
void rdqrtrec(int unit, int* pairs, int* counts, int n) {
  const std::size_t m = std::size_t(cnt(n));
  check(io::read_record(unit, {io::bytes_of_mut(pairs, 2 * m), io::bytes_of_mut(counts, 5 * m)}),
        "rdqrtrec", "read", unit);
}
void rdi2arr(int unit, std::int16_t* a, std::int64_t n) { rd(unit, a, n, "rdi2arr"); }
void rdi4arr(int unit, std::int32_t* a, std::int64_t n) { rd(unit, a, n, "rdi4arr"); }
void rdr8arr(int unit, double* a, std::int64_t n) { rd(unit, a, n, "rdr8arr"); }

}  // namespace xal
