// Reader of the Hessian file.
#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/listread.h"
#include "framework/units.h"
#include "jobfiles/derivfiles.h"

namespace xal {
namespace {

constexpr int kUnit = 40;
constexpr std::string_view kModule = "OPTIMIZE module";

[[noreturn]] void fail(int num, std::string msg) {
  if (msg.size() > 80) msg.resize(80);
  fatalerr(num, kModule, msg);
}

}  // namespace

void RdHESS(std::string_view fname, int nlen, int n, int iprnt, double* H, int& istat) {
  istat = -1;
  const std::string name(fname);
  io::OpenSpec spec;
  spec.status = io::Status::Old;
  if (io::open(kUnit, name, spec) != 0) return;

  std::string line;
  int lineno = 0;
  auto next = [&]() {
    const int rc = io::read_line(kUnit, line);
    if (rc == 0) ++lineno;
    return rc;
  };
  for (;;) {
    if (next() != 0) fail(43, "No $hess marker found on Hessian file " + name);
    if (line.compare(0, 5, "$hess") == 0) break;
  }
  int dim = 0;
  if (next() != 0 || !parse_int(line.size() > 11 ? std::string_view(line).substr(11, 5) : "", dim) ||
      dim != n)
    fail(42, "Hessian dimension on file <" + name + "> incompatible with current system");

  // Row i: i values in free format, over as many lines as they need.
  const std::size_t ld = std::size_t(n);
  for (int i = 0; i < n; ++i) {
    int got = 0;
    while (got <= i) {
      if (next() != 0)
        fatalerr(45, kModule, "Unexpected end of Hessian file " + name + " in row", i + 1);
      ListReader rd(line);
      while (got <= i) {
        double v = 0.0;
        const int rc = rd.next_real(v);
        if (rc < 0) break;
        if (rc > 0)
          fatalerr(46, kModule, "Unreadable value on Hessian file " + name + " line", lineno);
        H[std::size_t(got) * ld + std::size_t(i)] = v;
        H[std::size_t(i) * ld + std::size_t(got)] = v;
        ++got;
      }
    }
  }
  if (next() != 0 || line.compare(0, 4, "$end") != 0)
    fail(44, "No End-of-File $end found on Hessian file " + name);
  istat = 0;
  if (iprnt >= 2) io::write_line(getivalf(key::iout), fmt::ld({"Hessian read from file ", name}));
  io::close(kUnit);
}

}  // namespace xal
