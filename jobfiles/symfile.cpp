/*
 * Writes and reads a job's symmetry file through one fixed unit. Both directions share small
 * helpers for matrices and integer lists, and these must stay mirror images because the reader
 * goes by line order and column widths, not by heading text. WrSYM stages the file and commits it
 * after the last line. RdSYM searches for the opening line, reads the fixed head, then either
 * loads the full symmetry data or fills in values for no symmetry.
 */
#include "jobfiles/symfile.h"

#include <algorithm>

#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/textutil.h"
#include "jobfiles/fileio.h"

namespace xal {
namespace {

constexpr std::string_view kWr = "File IO routine <WrSYM>";
constexpr std::string_view kRd = "File IO routine <RdSYM>";
constexpr int kUnit = 40;

// M is stored by columns, so a stride of 3 walks along a row: the second line holds M[1], M[4],
// M[7].
void write_matrix(const double* M) {
  for (int i = 0; i < 3; ++i)
    jfio::write(kUnit, fmt::F(M[i], 20, 14) + fmt::F(M[3 + i], 20, 14) + fmt::F(M[6 + i], 20, 14),
                kWr);
}

// n integers, 20 to a line in I4; one empty line when n is 0.
void write_ints(const int* v, int n) {
  if (n <= 0) {
    jfio::write(kUnit, "", kWr);
    return;
  }
  // A list of 45 integers gives lines of 20, 20 and 5.
  for (int s = 0; s < n; s += 20) {
    std::string line;
    for (int m = s; m < std::min(n, s + 20); ++m) line += fmt::I(v[m], 4);
    jfio::write(kUnit, line, kWr);
  }
}

// The 80 columns are exactly one full line of 20 I4 numbers.
std::string next_line() {
  std::string line;
  jfio::read_fixed_or_fail(kUnit, line, 80, kRd, "the <sym> file");
  return line;
}

[[noreturn]] void bad(const std::string& line) {
  jfio::io_fail(kRd, kUnit, "Unreadable line \"" + rtrim(line) + "\"");
}

// skip is the width of the key with its blanks, 8 for "$natoms " and 19 for "$sym_unique_atoms  ";
// the key itself is not compared.
int read_key_int(int skip) {
  const std::string line = next_line();
  jfio::FieldReader r(line);
  r.skip(skip);
  int v = 0;
  if (!r.i(4, v)) bad(line);
  return v;
}

void read_matrix(double* M) {
  for (int i = 0; i < 3; ++i) {
    const std::string line = next_line();
    jfio::FieldReader r(line);
    bool ok = true;
    for (int j = 0; j < 3; ++j) ok = r.f(20, 14, M[3 * j + i]) && ok;
    if (!ok) bad(line);
  }
}

void read_ints(int* v, int n) {
  int m = 0;
  // The body runs once even for n = 0, which consumes the empty line write_ints leaves for an
  // empty list.
  do {
    const std::string line = next_line();
    jfio::FieldReader r(line);
    for (int c = 0; c < 20 && m < n; ++c, ++m)
      if (!r.i(4, v[m])) bad(line);
  } while (m < n);
}

}  // namespace

void WrSYM(int n, const double* R, std::string_view group, int t, int f, int u,
           std::span<const int> unique, std::span<const double> ops, std::span<const int> images) {
  jfio::open_staged(kUnit, jfio::job_file(".sym"), io::Status::Replace, kWr);
  jfio::write(kUnit, "$symmetry", kWr);
  jfio::write(kUnit, "$group  " + jfio::padto(group, 4), kWr);
  jfio::write(kUnit, "$natoms " + fmt::I(n, 4), kWr);
  jfio::write(kUnit, "$ntrans " + fmt::I(t, 4), kWr);
  jfio::write(kUnit, "$ndeg   " + fmt::I(f, 4), kWr);
  jfio::write(kUnit, "$rotation_matrix:", kWr);
  write_matrix(R);
  jfio::write(kUnit, "$sym_unique_atoms  " + fmt::I(u, 4), kWr);
  write_ints(unique.data(), u);
  for (int k = 1; k <= t; ++k) {
    jfio::write(kUnit, "symmetry_operation:  " + fmt::I(k, 4), kWr);
    write_matrix(ops.data() + 9 * (k - 1));
  }
  jfio::write(kUnit, "$equivalent_atoms_array:", kWr);
  for (int k = 1; k <= t; ++k) write_ints(images.data() + std::size_t(n) * (k - 1), n);
  jfio::write(kUnit, "$end", kWr);
  jfio::commit(kUnit, kWr);
}

void RdSYM(bool usesym, int& n, double* R, std::string& group, int& t, int& f, int& u,
           std::span<int> unique, std::span<double> ops, std::span<int> images) {
  constexpr std::string_view kMsg = "Unable to find or Unexpected End of <sym> file!";
  if (!jfio::try_open(kUnit, jfio::job_file(".sym"), io::Status::Old)) fatalerr(5, kRd, kMsg);
  std::string line;
  for (;;) {
    // Read directly instead of through next_line, so that a missing opening line ends in fatal 5
    // while other read errors go to io_fail.
    const int rc = jfio::read_fixed(kUnit, line, 80);
    if (rc == io::kEof) {
      jfio::close(kUnit);
      fatalerr(5, kRd, kMsg);
    }
    if (rc != 0) jfio::io_fail(kRd, kUnit, "Read error in the <sym> file");
    if (line.compare(0, 4, "$sym") == 0) break;
  }
  line = next_line();
  jfio::FieldReader gr(line);
  gr.skip(8);
  group = gr.a(4);
  lowerc(group, 4);
  // Kept because the next line overwrites n with the file's count.
  const int nin = n;
  n = read_key_int(8);
  t = read_key_int(8);
  f = read_key_int(8);
  next_line();
  read_matrix(R);
  if (usesym) {
    // The arrays are laid out for nin centres: a file of another molecule
    // cannot be read into them.
    if (n != nin)
      fatalerr(6, kRd, "Number of centres on <sym> file differs from the current molecule", n,
               nin);
    u = read_key_int(19);
    // Clamping at 0 keeps a negative count from turning into a huge unsigned size. With t = 4 and
    // n = 3, ops needs 36 elements and images 12.
    if (u < 0 || std::size_t(u) > unique.size() || ops.size() < 9 * std::size_t(std::max(t, 0)) ||
        images.size() < std::size_t(std::max(t, 0)) * std::size_t(std::max(n, 0)))
      fatalerr(7, kRd, "Symmetry data on <sym> file exceed the arrays", u, t);
    read_ints(unique.data(), u);
    for (int k = 1; k <= t; ++k) {
      next_line();
      read_matrix(ops.data() + 9 * (k - 1));
    }
    next_line();
    // The stride n equals the caller's column length, as checked above.
    for (int k = 1; k <= t; ++k) read_ints(images.data() + std::size_t(n) * (k - 1), n);
  } else {
    group = "c1  ";
    // Three centres give 3; one or two centres would give -3 or 0 and are raised to 1.
    f = std::max(3 * n - 6, 1);
    u = n;
    if (std::size_t(std::max(n, 0)) > unique.size())
      fatalerr(7, kRd, "Symmetry data on <sym> file exceed the arrays", u, t);
    for (int i = 0; i < n; ++i) unique[std::size_t(i)] = i + 1;
  }
  jfio::close(kUnit);
}

}  // namespace xal
