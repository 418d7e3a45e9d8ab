// Reader of the Hessian file.
#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/listread.h"
#include "framework/units.h"
#include "jobfiles/derivfiles.h"
#include "jobfiles/fileio.h"

namespace xal {
namespace {

// The same number as kMosUnit, so a Hessian file and an orbital file cannot be open at the same
// time.
constexpr int kUnit = 40;
constexpr std::string_view kModule = "OPTIMIZE module";

[[noreturn]] void fail(int num, std::string msg) {
  // A long file name can push the end of the message past 80 characters, where it is cut.
  if (msg.size() > 80) msg.resize(80);
  fatalerr(num, kModule, msg);
}

}  // namespace

void RdHESS(std::string_view fname, int nlen, int n, int iprnt, double* H, int& istat) {
  istat = -1;
  const std::string name(fname);
  io::OpenSpec spec;
  spec.status = io::Status::Old;
  // The one failure handed back to the caller, with istat still -1; the later ones stop the
  // program.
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
  // The dimension stands in columns 12 to 16 of the line after the marker. A line of 11 characters
  // or fewer gives parse_int an empty text, since substr would throw on a start beyond the end.
  if (next() != 0 || !parse_int(line.size() > 11 ? std::string_view(line).substr(11, 5) : "", dim) ||
      dim != n)
    fail(42, "Hessian dimension on file <" + name + "> incompatible with current system");

  // Row i (0-based): i + 1 values in free format, over as many lines as
  // they need. A value left on the row's last line would belong to no row
  // (a doubled line shifts every later row): refused.
  const std::size_t ld = std::size_t(n);
  for (int i = 0; i < n; ++i) {
    int got = 0;
    while (got <= i) {
      if (next() != 0)
        fatalerr(45, kModule, "Unexpected end of Hessian file " + name + " in row", i + 1);
      // A new reader for each line, and `got` starts at 0 for each row, so a row may run over
      // several lines but two rows never share one.
      ListReader rd(line);
      while (got <= i) {
        double v = 0.0;
        const int rc = rd.next_real(v);
        // Negative means the line is used up and the row goes on with the next one; positive means
        // a value that cannot be read.
        if (rc < 0) break;
        if (rc > 0)
          fatalerr(46, kModule, "Unreadable value on Hessian file " + name + " line", lineno);
        // Only the lower triangle is in the file; each value goes to both places of the full n x n
        // array. With n = 3, row 2 and column 0 (0-based) fill words 2 and 6.
        H[std::size_t(got) * ld + std::size_t(i)] = v;
        H[std::size_t(i) * ld + std::size_t(got)] = v;
        ++got;
      }
      if (got > i && !rd.at_end())
        fatalerr(47, kModule,
                 "Line " + std::to_string(lineno) + " of Hessian file " + name +
                     " holds more values than row " + std::to_string(i + 1) + " needs");
    }
  }
  // The marker must follow the last row directly, so a file with more rows than n stops here.
  if (next() != 0 || line.compare(0, 4, "$end") != 0)
    fail(44, "No End-of-File $end found on Hessian file " + name);
  istat = 0;
  if (iprnt >= 2) io::write_line(getivalf(key::iout), fmt::ld({"Hessian read from file ", name}));
  io::close(kUnit);
}

int hess_dimension(std::string_view fname) {
  const std::string name(fname);
  io::OpenSpec spec;
  spec.status = io::Status::Old;
  if (io::open(kUnit, name, spec) != 0) return -1;
  std::string line;
  int dim = 0;
  while (io::read_line(kUnit, line) == 0) {
    if (line.compare(0, 5, "$hess") != 0) continue;
    // No marker, an unreadable dimension and a negative one all give 0, which keeps -1 for a file
    // that could not be opened.
    if (io::read_line(kUnit, line) != 0 ||
        !parse_int(line.size() > 11 ? std::string_view(line).substr(11, 5) : "", dim) || dim < 0)
      dim = 0;
    break;
  }
  io::close(kUnit);
  return dim;
}

bool hess_of_other_molecule(std::string_view fname, int n, int iout, std::string_view what,
                            bool readable_only) {
  const int dim = hess_dimension(fname);
  // With readable_only a file that is absent or has no usable dimension is passed over in silence;
  // otherwise its -1 or 0 differs from a positive n and brings the warning.
  if (dim == n || (readable_only && dim <= 0)) return false;
  io::write_line(iout, " WARNING - Hessian file " + std::string(fname) + " (dimension " + std::to_string(dim) +
                           ") is not of this molecule (dimension " + std::to_string(n) + "): " + std::string(what));
  return true;
}

bool RdHessFrame(std::string_view fname, int natoms, double* xyz) {
  const std::string name(fname);
  io::OpenSpec spec;
  spec.status = io::Status::Old;
  if (io::open(kUnit, name, spec) != 0) return false;
  std::string line;
  int lineno = 0;
  auto next = [&]() {
    const int rc = io::read_line(kUnit, line);
    if (rc == 0) ++lineno;
    return rc == 0;
  };
  // Closes the unit and stops, so the loops below need no way out after calling it.
  auto damaged = [&](const std::string& what) {
    io::close(kUnit);
    fatalerr(48, kModule, "The $frame section of Hessian file " + name + " " + what);
  };
  bool found = false;
  while (!found && next()) found = line.compare(0, 6, "$frame") == 0;
  // A file without the section is no error: the caller gets false and xyz is untouched.
  if (!found) {
    io::close(kUnit);
    return false;
  }
  for (int a = 0; a < natoms; ++a) {
    // A line starting with "$" means the section ended early; `a` is then the number of atoms read
    // so far.
    if (!next() || line.compare(0, 1, "$") == 0)
      damaged("ends at line " + std::to_string(lineno) + " after " + std::to_string(a) +
              " atoms; the Hessian has " + std::to_string(natoms));
    jfio::FieldReader r(line);
    // The first 10 columns are passed over; x, y and z take 20 columns each, from column 11 to
    // column 70.
    r.skip(10);
    double* x = xyz + 3 * std::size_t(a);
    if (!(r.f(20, 14, x[0]) && r.f(20, 14, x[1]) && r.f(20, 14, x[2])))
      damaged("holds an unreadable line " + std::to_string(lineno));
  }
  // More atom lines than natoms are caught here, because the next line is then not the end marker.
  if (!next() || line.compare(0, 4, "$end") != 0)
    damaged("has no \"$end\" at line " + std::to_string(lineno) + " after " +
            std::to_string(natoms) + " atoms");
  io::close(kUnit);
  return true;
}

}  // namespace xal
