/*
 * Stores reals as a one-byte code and a 32-bit integer, and moves whole records of them to and
 * from direct-access files. The code selects the range: 0 for a plain integer, positive for
 * multiples of 2^31 to add, negative for a power of ten to multiply by. Mp2Record uses one buffer
 * for reading and writing, so its contents last only until the next call.
 */
#include "mp2/canonical/mp2pack.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "framework/units.h"

namespace xal {

namespace {
constexpr double kTwo31 = 2147483648.0;
}

Mp2Packed mp2pack(double v) {
  const double a = std::fabs(v);
  Mp2Packed p;
  if (a < kTwo31) {
    // Truncates toward zero: 3.7 becomes 3, and anything below 1 in size is lost.
    p.value = static_cast<std::int32_t>(v);
    return p;
  }
  const double q = a / kTwo31;
  if (q < 128.0) {
    const int c = static_cast<int>(q);
    const double s = v >= 0.0 ? 1.0 : -1.0;
    // For v = 5e9, c = 2 and m = 5e9 - 4294967296 = 705032704; mp2unpack adds the 2 * 2^31 back.
    const auto m = static_cast<std::int32_t>(v - s * c * kTwo31);
    // mp2unpack takes the sign from value, which a zero cannot carry: -2^32 is stored as code 1
    // with value -2^31.
    if (m == 0 && v < 0.0) {
      // keeps the sign: (c - 1) 2^31 + 2^31 in magnitude, m negative
      p.code = static_cast<std::int8_t>(c - 1);
      p.value = std::numeric_limits<std::int32_t>::min();
    } else {
      p.code = static_cast<std::int8_t>(c);
      p.value = m;
    }
    return p;
  }
  // q is at least 128 here, so d is at least 3, and v is scaled below 2^31 at the cost of its last
  // digits: q = 128 gives d = 3 and value 274877906.
  const int d = static_cast<int>(std::log10(q) + 1.0);
  p.code = static_cast<std::int8_t>(-d);
  p.value = static_cast<std::int32_t>(v * std::pow(10.0, -d));
  return p;
}

double mp2unpack(std::int8_t code, std::int32_t value) {
  if (code == 0) return value;
  if (code > 0) {
    const double s = value < 0 ? -1.0 : 1.0;
    return value + s * code * kTwo31;
  }
  return value * std::pow(10.0, -code);
}

void mp2pack_array(std::span<const double> r, double scale, std::span<std::int8_t> codes,
                   std::span<std::int32_t> values) {
  for (std::size_t k = 0; k < r.size(); ++k) {
    const Mp2Packed p = mp2pack(r[k] * scale);
    codes[k] = p.code;
    values[k] = p.value;
  }
}

void mp2unpack_array(std::span<const std::int8_t> codes, std::span<const std::int32_t> values,
                     double scale, std::span<double> r) {
  for (std::size_t k = 0; k < r.size(); ++k) r[k] = scale * mp2unpack(codes[k], values[k]);
}

}  // namespace xal

namespace xal {

namespace {
// A record without a header or values hands in empty spans, whose data may
// be null: memcpy must not see them.
void copy_bytes(void* to, const void* from, std::size_t n) {
  if (n != 0) std::memcpy(to, from, n);
}
}  // namespace

Mp2Record::Mp2Record(int nhead, std::int64_t n)
    : nhead_(nhead), n_(n), buf_(std::size_t(4 * std::int64_t(nhead) + 5 * n)) {}

int Mp2Record::write(int unit, std::int64_t rec, std::span<const std::int32_t> head,
                     std::span<const std::int8_t> codes, std::span<const std::int32_t> values) {
  // The values start at byte 4 nhead + n, which need not be a multiple of 4, hence the byte
  // copies.
  std::byte* p = buf_.data();
  copy_bytes(p, head.data(), 4 * std::size_t(nhead_));
  copy_bytes(p + 4 * nhead_, codes.data(), std::size_t(n_));
  copy_bytes(p + 4 * nhead_ + n_, values.data(), 4 * std::size_t(n_));
  return io::write_direct(unit, rec, buf_);
}

int Mp2Record::read(int unit, std::int64_t rec, std::span<std::int32_t> head, std::span<std::int8_t> codes,
                    std::span<std::int32_t> values) {
  const int ios = io::read_direct(unit, rec, buf_);
  // On failure the caller's spans stay unchanged.
  if (ios != 0) return ios;
  const std::byte* p = buf_.data();
  copy_bytes(head.data(), p, 4 * std::size_t(nhead_));
  copy_bytes(codes.data(), p + 4 * nhead_, std::size_t(n_));
  copy_bytes(values.data(), p + 4 * nhead_ + n_, 4 * std::size_t(n_));
  return 0;
}

}  // namespace xal
