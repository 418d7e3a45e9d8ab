/*
 * Writes a job's gradient, Hessian, .deriv and .aat files and reads back all but the Hessian. The
 * sections of three-number lines share one layout: data_line formats them, find_header looks for
 * the "$" line that opens them and read_data takes them one by one. Writers fill a staged copy, so
 * a complete file replaces the earlier one. Apart from WrHESS, which passes its lines on as a
 * whole, the routines work on kUnit directly, so none may start while that unit is in use. A
 * missing gradient stops the job, while a missing .deriv or .aat file only leaves the flags false.
 */
#include "jobfiles/derivfiles.h"

#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/fortfmt.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "jobfiles/fileio.h"
#include "jobfiles/written.h"

namespace xal {
namespace {

constexpr int kUnit = 40;

// Ten blanks and three F20.14 fields make 70 columns, inside the 80 that read_data asks for; it
// skips the same ten.
std::string data_line(double a, double b, double c) {
  return std::string(10, ' ') + fmt::F(a, 20, 14) + fmt::F(b, 20, 14) + fmt::F(c, 20, 14);
}

// One data line; a header or "$end" where a data line should stand means
// the section is shorter than the caller's count (not a row of zeros).
void read_data(std::string_view routine, double& a, double& b, double& c) {
  std::string line;
  jfio::read_fixed_or_fail(kUnit, line, 80, routine, "the data lines");
  if (line[0] == '$')
    jfio::io_fail(routine, kUnit, "Fewer data lines than expected before \"" + rtrim(line) + "\"");
  jfio::FieldReader r(line);
  r.skip(10);
  if (!(r.f(20, 14, a) && r.f(20, 14, b) && r.f(20, 14, c)))
    jfio::io_fail(routine, kUnit, "Unreadable data line \"" + rtrim(line) + "\"");
}

// Reads lines up to one that begins with `head`; false at the end of file.
bool find_header(std::string_view head, std::string_view routine) {
  std::string line;
  for (;;) {
    const int rc = jfio::read_fixed(kUnit, line, 80);
    if (rc == io::kEof) return false;
    if (rc != 0) jfio::io_fail(routine, kUnit, "Read error");
    // Only the length of head is compared, so "$dipole" finds "$dipole derivatives". The search
    // runs forward from where the unit stands, so sections must be asked for in file order.
    if (line.compare(0, head.size(), head) == 0) return true;
  }
}

void open_new(const std::string& path, std::string_view routine) {
  jfio::open_staged(kUnit, path, io::Status::Replace, routine);
}

}  // namespace

void WrGRAD(int natoms, const double* g) {
  constexpr std::string_view kWr = "File IO routine <WrGRAD>";
  open_new(jfio::job_file(".grad"), kWr);
  jfio::write(kUnit, "$gradient", kWr);
  for (int i = 0; i < natoms; ++i)
    jfio::write(kUnit, data_line(g[3 * i], g[3 * i + 1], g[3 * i + 2]), kWr);
  jfio::write(kUnit, "$end", kWr);
  jfio::commit(kUnit, kWr);
}

void RdGRAD(int natoms, double* g, std::string_view disp) {
  constexpr std::string_view kRd = "File IO routine <RdGRAD>";
  if (!jfio::try_open(kUnit, jfio::job_file(".grad"), io::Status::Old))
    fatalerr(6, kRd, "Unable to find <grad> file!");
  if (!find_header("$gradient", kRd)) {
    jfio::close(kUnit);
    fatalerr(7, kRd, "No $gradient section found on <grad> file!");
  }
  for (int i = 0; i < natoms; ++i) read_data(kRd, g[3 * i], g[3 * i + 1], g[3 * i + 2]);
  std::string line;
  const int rc = jfio::read_fixed(kUnit, line, 80);
  // The line after the last atom must begin with "$". A section with more data lines than natoms
  // therefore stops here too, with the same message.
  if (rc != 0 || line[0] != '$') {
    jfio::close(kUnit);
    fatalerr(8, kRd, "No End-Of-File marker ($end) found on <grad> file");
  }
  // Reading uses the file up by default: any disp other than save or keep, an empty one included,
  // deletes it on closing.
  const std::string d = jfio::padto(disp, 4);
  const bool del = !(d == "save" || d == "keep");
  jfio::close(kUnit, del);
  if (del) note_removed(jfio::job_file(".grad"));
}

void need_loop_grad(std::string_view module, int errnum, std::string_view what) {
  const std::string grad = jfio::job_file(".grad");
  // Both tests are needed. A file on disk may come from an earlier pass or job, and one written in
  // this pass may be gone again, as RdGRAD deletes it by default.
  if (!written_in_pass(grad) || !io::file_exists(grad))
    fatalerr(errnum, module,
             "No gradient file " + grad + ": " + std::string(what) + " computed no forces (a forc card is missing)" +
                 (!io::file_exists(grad)   ? ""
                  : written_in_run(grad) ? "; the gradient there is the one of the previous pass"
                                         : "; the one there is an earlier job's"));
}

void WrHESS(std::string_view filename, int namelen, int kind, int n, const double* H,
            std::span<const double> frame) {
  static constexpr const char* kHeads[] = {"$hessian", "$hessian approximate", "$hessint",
                                           "$hessprim", "$hessian forcefield"};
  constexpr std::string_view kWr = "File IO routine <WrHESS>";
  (void)namelen;
  // kind indexes kHeads directly, so the range is checked before the first use.
  if (kind < 0 || kind > 4) fatalerr(42, "OPTIMIZE module", "Unknown Hessian Type in routine <WrHESS>");
  std::vector<std::string> lines{kHeads[kind], "Dimension  " + fmt::I(n, 5)};
  // Row i: H(i,1..i), list-directed, continued on new lines at 80 columns.
  for (int i = 1; i <= n; ++i) {
    std::string line;
    for (int j = 1; j <= i; ++j) {
      // H is stored by columns, and only its lower triangle is written. For n = 3, row 3 takes
      // H[2], H[5] and H[8].
      std::string item = fmt::ldreal(H[std::size_t(j - 1) * n + (i - 1)]);
      // The leading blank separates neighbouring numbers for a free-format read. The test for an
      // empty line keeps a blank line from being written ahead of the first number of a row.
      if (item.empty() || item[0] != ' ') item.insert(0, 1, ' ');
      if (!line.empty() && line.size() + item.size() > 80) {
        lines.push_back(line);
        line.clear();
      }
      line += item;
    }
    lines.push_back(line);
  }
  lines.push_back("$end");
  // The frame: the atoms' coordinates in the axes the Hessian is given in.
  if (!frame.empty()) {
    lines.push_back("$frame");
    // Only whole triples are written: a frame of 7 values gives two lines.
    for (std::size_t a = 0; a + 2 < frame.size(); a += 3)
      lines.push_back(data_line(frame[a], frame[a + 1], frame[a + 2]));
    lines.push_back("$end");
  }
  // Written to a staged copy renamed over the file: a failure leaves the
  // old one.
  const std::string path(filename);
  jfio::replace_file(path, lines, kWr);
  // Set after the replacement, so the key names a file that has been written.
  setchval(key::hessjob, path);
}

void WrDERIV(int n, const double* d, const double* p, bool havedip, bool havepol) {
  constexpr std::string_view kWr = "File IO routine <WrDERIV>";
  open_new(jfio::job_file(".deriv"), kWr);
  if (havedip) {
    jfio::write(kUnit, "$dipole derivatives", kWr);
    // d holds three columns of length n, one line per row: with n = 9 the first line takes d[0],
    // d[9] and d[18].
    for (int i = 0; i < n; ++i) jfio::write(kUnit, data_line(d[i], d[n + i], d[2 * n + i]), kWr);
  }
  if (havepol) {
    jfio::write(kUnit, "$polarizability derivatives", kWr);
    for (int i = 0; i < n; ++i) {
      // The six columns of p take two lines per row, columns 1-3 and then 4-6; RdDERIV reads them
      // in the same pairs.
      jfio::write(kUnit, data_line(p[i], p[n + i], p[2 * n + i]), kWr);
      jfio::write(kUnit, data_line(p[3 * n + i], p[4 * n + i], p[5 * n + i]), kWr);
    }
  }
  jfio::write(kUnit, "$end", kWr);
  jfio::commit(kUnit, kWr);
}

void RdDERIV(int n, double* d, double* p, bool& gotdip, bool& gotpol) {
  constexpr std::string_view kRd = "File IO routine <RdDERIV>";
  gotdip = gotpol = false;
  if (!jfio::try_open(kUnit, jfio::job_file(".deriv"), io::Status::Old)) return;
  if (find_header("$dipole", kRd)) {
    for (int i = 0; i < n; ++i) read_data(kRd, d[i], d[n + i], d[2 * n + i]);
    gotdip = true;
    // Looked for only behind the dipole section, so gotpol is never true without gotdip.
    if (find_header("$polarizability", kRd)) {
      for (int i = 0; i < n; ++i) {
        read_data(kRd, p[i], p[n + i], p[2 * n + i]);
        read_data(kRd, p[3 * n + i], p[4 * n + i], p[5 * n + i]);
      }
      gotpol = true;
    }
  }
  jfio::close(kUnit);
}

void WrAAT(int natoms, const double* a) {
  constexpr std::string_view kWr = "File IO routine <WrAAT>";
  open_new(jfio::job_file(".aat"), kWr);
  jfio::write(kUnit, "$aa tensors", kWr);
  // Each line takes three consecutive words of a, three lines per atom.
  for (int l = 0; l < 3 * natoms; ++l)
    jfio::write(kUnit, data_line(a[3 * l], a[3 * l + 1], a[3 * l + 2]), kWr);
  jfio::write(kUnit, "$end", kWr);
  jfio::commit(kUnit, kWr);
}

void RdAAT(int n, double* a, bool& gotaat) {
  constexpr std::string_view kRd = "File IO routine <RdAAT>";
  gotaat = false;
  if (!jfio::try_open(kUnit, jfio::job_file(".aat"), io::Status::Old)) return;
  if (find_header("$aa tensors", kRd)) {
    // Here n is the number of lines, and each is spread over three columns of that length: with n
    // = 9 the first goes to a[0], a[9] and a[18].
    for (int i = 0; i < n; ++i) read_data(kRd, a[i], a[n + i], a[2 * n + i]);
    gotaat = true;
  }
  jfio::close(kUnit);
}

}  // namespace xal
