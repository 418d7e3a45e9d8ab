// The packed value of the MP2 files (.htr, .Tij, .Kov and the bins): a real
// in units of the integral threshold, v = r / thresh, kept as a signed
// 1-byte range code c and a signed 4-byte integer m, 5 bytes in all.
//   |v| < 2^31:              c = 0, m = trunc(v)
//   2^31 <= |v| < 128 2^31:  c = trunc(|v| 2^-31), m = trunc(v - s c 2^31)
//   larger:                  c = -D, D = trunc(log10(|v| 2^-31) + 1),
//                            m = trunc(v 10^-D)
// Decoding: c = 0 gives m; c > 0 gives m + s c 2^31 with s the sign of m
// (+1 for m = 0); c < 0 gives m 10^-c. A negative value of the second range
// whose remainder truncates to 0 is stored as c - 1 and m = INT32_MIN, which
// these rules read back as -c 2^31 (for c = 1 that is the first range's
// INT32_MIN). Every conversion truncates toward zero.
#pragma once

#include <cstdint>
#include <cstddef>
#include <span>
#include <vector>

namespace xal {

struct Mp2Packed {
  std::int8_t code = 0;
  std::int32_t value = 0;
};

// One value v (already in units of thresh).
Mp2Packed mp2pack(double v);
// The value in units of thresh.
double mp2unpack(std::int8_t code, std::int32_t value);

// r[k] * scale packed into codes[k] and values[k], k = 0..n-1 (the spans
// of equal length, at least r.size()).
void mp2pack_array(std::span<const double> r, double scale, std::span<std::int8_t> codes,
                   std::span<std::int32_t> values);
// r[k] = scale * (the value of codes[k], values[k]), k = 0..r.size()-1.
void mp2unpack_array(std::span<const std::int8_t> codes, std::span<const std::int32_t> values,
                     double scale, std::span<double> r);

}  // namespace xal

namespace xal {

// One packed record of a direct-access MP2 file: nhead 4-byte integers,
// then n codes, then n 4-byte integers (.htr: nhead 2; .Tij, .Kov: 0). The
// byte buffer is sized once; each call copies through it.
class Mp2Record {
 public:
  Mp2Record(int nhead, std::int64_t n);
  std::int64_t bytes() const { return std::int64_t(buf_.size()); }
  // Writes record rec (from 1) of the unit; returns the iostat.
  int write(int unit, std::int64_t rec, std::span<const std::int32_t> head,
            std::span<const std::int8_t> codes, std::span<const std::int32_t> values);
  // Reads record rec into head, codes and values; returns the iostat.
  int read(int unit, std::int64_t rec, std::span<std::int32_t> head, std::span<std::int8_t> codes,
           std::span<std::int32_t> values);

 private:
  int nhead_;
  std::int64_t n_;
  std::vector<std::byte> buf_;
};

}  // namespace xal
