/*
 * Prints the parts of the job summary that a code selects, reading them from the control file,
 * which JobSumm opens once and keeps open on unit 1 while the helpers search it. The coordinate
 * and basis files take turns on unit 40, each closed before its helper returns. The wave function
 * name read by the code -2 call stays in g_wavefunc and decides in later calls how the energy is
 * labelled and whether properties are printed, so that call has to come first. Before it the name
 * is blank, which counts as not MP2.
 */
#include "jobfiles/jobsumm.h"

#include <array>
#include <cmath>
#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/textutil.h"
#include "jobfiles/control.h"
#include "jobfiles/fileio.h"
#include "jobfiles/resultsec.h"

namespace xal {
namespace {

constexpr int kLog = 8;
constexpr int kCtl = 1;
constexpr int kAux = 40;
constexpr std::string_view kJs = "File IO routine <JobSumm>";

// Functional names by the number of the $dft line.
constexpr std::array<std::string_view, 27> kXcNames = {
    "hfs",   "svwn",  "svwn5", "hfb",   "bvwn",  "bvwn5",  "bp86",   "bpw91", "blyp",
    "bvp86", "optx",  "ovwn",  "ovwn5", "op86",  "opw91",  "olyp",   "pw91",  "pbe",
    "o3lyp", "b3lyp", "b3pw91", "wah",  "user",  "b97",    "b97-1",  "b97-2", "hcth"};

// $wavefunc of the last code -2 call (20 characters, blanks removed).
std::string g_wavefunc(20, ' ');

void out(std::string_view line) { jfio::write(kLog, line, kJs); }

// The energy lines test the first four characters, the property lines the
// whole value.
bool mp2_energy() { return g_wavefunc.compare(0, 4, "RMP2") == 0; }
// The kept value may be blank-padded, hence the rtrim. A longer name that begins with "RMP2" gets
// the MP2 energy lines but is not an MP2 job here, so its properties are printed.
bool mp2_job() { return rtrim(g_wavefunc) == "RMP2"; }

void header() {
  int iv = 0, mult = 0, idft = 0;
  double charge = 0, rv = 0;
  std::string cv;
  out("");
  rdcntrl(kCtl, 7, "$charge", 2, iv, charge, cv);
  rdcntrl(kCtl, 13, "$multiplicity", 1, mult, rv, cv);
  // The electron counts are not printed; a job without them (geometry
  // only) is not stopped for them.
  if (cntrl_has_anywhere(kCtl, 7, "$nalpha")) rdcntrl(kCtl, 7, "$nalpha", 1, iv, rv, cv);
  if (cntrl_has_anywhere(kCtl, 6, "$nbeta")) rdcntrl(kCtl, 6, "$nbeta", 1, iv, rv, cv);
  RdDFT(kCtl, idft);
  // Cleared before the search, so a control file without $wavefunc does not inherit the name of an
  // earlier call.
  g_wavefunc.assign(20, ' ');
  const bool have_wf = cntrl_has_anywhere(kCtl, 9, "$wavefunc");
  if (have_wf) rdcntrl(kCtl, 9, "$wavefunc", 3, iv, rv, g_wavefunc);
  out("  Charge: " + fmt::F(charge, 9, 6) + "  Multiplicity: " + fmt::I(mult, 3));
  if (have_wf) {
    std::string l = "  Wavefunction:  " + g_wavefunc;
    // The number counts from 1: idft = 20 takes element 19, "b3lyp". Zero or a number past the
    // table leaves the potential out.
    if (idft >= 1 && idft <= int(kXcNames.size()))
      l += "    XC potential: " + jfio::padto(kXcNames[std::size_t(idft - 1)], 6);
    out(l);
  }
  if (cntrl_has_anywhere(kCtl, 6, "$basis")) {
    std::string basis;
    int n = 0;
    rdcntrl(kCtl, 6, "$basis", 3, iv, rv, basis);
    rmblank(int(basis.size()), basis, n);
    out(rtrim("  Basis set: " + basis));
    if (ivalexf(key::ncf))
      out("  Number of contracted basis functions: " + fmt::I(getivalf(key::ncf), 5));
    if (basis.compare(0, 11, "nonstandard") == 0) {
      jfio::open_or_fail(kAux, jfio::job_file(".basis"), io::Status::Old, kJs);
      // The loop below relies on this search leaving the unit just after the $basis line; it then
      // copies lines to the log up to "$end", and a file that ends earlier stops the job.
      rdcntrl(kAux, 6, "$basis", 0, iv, rv, cv);
      std::string line;
      for (;;) {
        jfio::read_fixed_or_fail(kAux, line, 136, kJs, "the <basis> file");
        if (line.compare(0, 4, "$end") == 0) break;
        out(rtrim("  " + line));
      }
      jfio::close(kAux);
    }
  }
  out("");
}

void energy(int code) {
  // The control file may have no energy, for example when none was written before the SCF gave up;
  // the warning for code -1 is printed all the same.
  if (!cntrl_has(kCtl, 7, "$energy")) {
    if (code == -1) out(" *** WARNING  SCF DID NOT CONVERGE ***");
    return;
  }
  int iv = 0;
  double e = 0, escf = 0;
  std::string cv;
  rdcntrl(kCtl, 7, "$energy", 2, iv, e, cv);
  if (mp2_energy()) {
    rdcntrl(kCtl, 5, "$escf", 2, iv, escf, cv);
    out("  MP2 Energy is: " + fmt::F(e, 20, 9));
    out("  SCF Energy is: " + fmt::F(escf, 20, 9));
  } else {
    out("  Energy is: " + fmt::F(e, 20, 9) + " au");
    out("");
  }
  if (code == -1) out(" *** WARNING  SCF DID NOT CONVERGE ***");
}

void geometry(bool converged) {
  int natoms = 0;
  double rv = 0;
  std::string cv;
  rdcntrl(kCtl, 7, "$natoms", 1, natoms, rv, cv);
  jfio::open_or_fail(kAux, jfio::job_file(".coord"), io::Status::Old, kJs);
  out("");
  out(converged ? std::string(25, ' ') + " CONVERGED GEOMETRY" : std::string(21, ' ') + " GEOMETRY AT THE CYCLE LIMIT");
  out(std::string(22, ' ') + " Coordinates (Angstroms)");
  out(std::string(22, ' ') + "X" + std::string(19, ' ') + "Y" + std::string(19, ' ') + "Z");
  int iv = 0;
  rdcntrl(kAux, 12, "$coordinates", 0, iv, rv, cv);
  const double angs = physconst[1];
  std::string line;
  for (;;) {
    jfio::read_fixed_or_fail(kAux, line, 80, kJs, "the <coord> file");
    if (line.compare(0, 4, "$end") == 0) break;
    // Other lines that begin with "$" inside the section are copied as they stand, since they hold
    // no coordinates to convert.
    if (line[0] == '$') {
      out(rtrim(line));
      continue;
    }
    // Eight label columns and two skipped ones put the coordinates at 0-based columns 10, 30 and
    // 50, so a full line ends at column 70, within the 80 read.
    jfio::FieldReader r(line);
    const std::string label = r.a(8);
    r.skip(2);
    double x[3];
    for (double& v : x)
      if (!r.f(20, 14, v))
        jfio::io_fail(kJs, kAux, "Unreadable centre line \"" + rtrim(line) + "\"");
    std::string o = label + "  ";
    // Dividing by physconst[1] turns the file's values into the Angstroms that the heading
    // promises.
    for (double v : x) o += fmt::F(v / angs, 20, 14);
    out(o);
  }
  jfio::close(kAux);
  out("");
}

void properties() {
  double d[3];
  bool found = false;
  RdDIPOLE(kCtl, d, found);
  if (found) {
    const double au_per_debye = getrvalf(key::deby);
    // The components are converted before the total is formed, so the total is in debye too.
    for (double& v : d) v /= au_per_debye;
    const double tot = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    out("  dipole/D =   " + fmt::F(d[0], 10, 6) + fmt::F(d[1], 10, 6) + fmt::F(d[2], 10, 6) +
        "  total=" + fmt::F(tot, 10, 6));
  }
  double s2v = 0, mult = 0;
  RdS2(kCtl, s2v, mult, found);
  if (found)
    out("  Expectation value of S**2:" + fmt::F(s2v, 11, 7) + "  Multiplicity:" +
        fmt::F(mult, 11, 7));
  out("");
}

}  // namespace

void jobsumm_reset() { g_wavefunc.assign(20, ' '); }

void JobSumm(int code) {
  if (!jfio::try_open(kCtl, jfio::job_file(".control"), io::Status::Old)) return;
  if (code == -2) {
    header();
  } else if (code == kSummCycleLimit) {
    geometry(false);
    if (!mp2_job()) properties();
  } else {
    if (code <= 0) energy(code);
    if (code > 0) geometry(true);
    if (code >= 0 && !mp2_job()) properties();
  }
  jfio::close(kCtl);
}

}  // namespace xal
