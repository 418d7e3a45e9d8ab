// The converter: a job's files (.control, .coord, .basis, .mos, .mob) or a
// foreign geometry file, read through the main program's own readers and
// written as a viewer file.
#include "viewer/convert/convert.h"

#include "viewer/convert/fields.h"
#include "viewer/convert/histories.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "basis/setinx.h"
#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/elements.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/shelltypes.h"
#include "framework/units.h"
#include "jobfiles/basfiles.h"
#include "jobfiles/control.h"
#include "jobfiles/coordfile.h"
#include "jobfiles/derivfiles.h"
#include "jobfiles/mosfile.h"
#include "jobfiles/resultsec.h"
#include "molecule/geometry.h"
#include "molecule/readers.h"
#include "vibrations/freq.h"

namespace xalconv {
namespace {

constexpr double kBohrPerAngstrom = 1.88972666351;  // the viewer file's factor
constexpr int kCtl = 61, kCoord = 62, kBasis = 63, kGeom = 64, kReport = 65;

// Shell types of the main program's basis files carried into the viewer file.
constexpr int kTypeS = 1, kTypeL = 3, kTypeF = 6;

struct Centre {
  std::string symbol;
  double x, y, z;  // angstrom
};


std::string symbol_of(double charge) {
  const int z = int(std::lround(charge));
  const std::string s = z >= 1 ? xal::element_symbol(z) : std::string();
  return s.empty() ? "XX" : s;
}

std::string extension(const std::string& file) {
  const auto slash = file.find_last_of('/');
  const auto dot = file.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return file.substr(dot + 1);
}

bool readable(const std::string& path) {
  std::ifstream f(path);
  return bool(f);
}

// Opens `path` on `unit` as an existing formatted file.
bool open_old(int unit, const std::string& path) {
  xal::io::close(unit);
  xal::io::OpenSpec spec;
  spec.status = xal::io::Status::Old;
  return xal::io::open(unit, path, spec) == 0;
}

// The unit of the stops' full reports: it goes nowhere. A stop closes
// every unit, so it is opened again after one.
void open_report_unit() {
  if (xal::io::is_open(kReport)) return;
  xal::io::OpenSpec spec;
  if (xal::io::open(kReport, "/dev/null", spec) == 0) xal::set_err_output_unit(kReport);
}

void close_units() {
  for (int u : {kCtl, kCoord, kBasis, kGeom}) xal::io::close(u);
  open_report_unit();
}

// A stop of a reader, for a message of ours: the reader's own message has
// gone to standard error just before.
std::string stop_text(const xal::Termination&) { return "the reader stopped (message above)"; }

void write_coord(std::ostream& out, const std::vector<Centre>& c) {
  out << "$coord\n";
  char b[160];
  for (const Centre& a : c) {
    std::snprintf(b, sizeof b, "%18.10f %18.10f %18.10f %s\n", a.x, a.y, a.z, a.symbol.c_str());
    out << b;
  }
}

// A private folder for files a reader writes as part of its work (the
// Z-matrix reader's copy of its input), removed when done.
class ScratchDir {
 public:
  ScratchDir() {
    const char* t = std::getenv("TMPDIR");
    std::string templ = std::string(t && *t ? t : "/tmp") + "/xalconv.XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data())) path_ = buf.data();
  }
  ~ScratchDir() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// ---------------------------------------------------------------- foreign

// Lines of the file: the room the readers get for centres.
int line_count(const std::string& path) {
  std::ifstream f(path);
  int n = 0;
  std::string l;
  while (std::getline(f, l)) ++n;
  return n;
}

// The atom lines of an xyz file's first frame, or "" after a message
// naming the file and line.
std::string xyz_atom_lines(const std::string& file, std::ostream& err) {
  std::ifstream f(file);
  std::string line;
  long count = -1;
  if (std::getline(f, line)) {
    char* end = nullptr;
    count = std::strtol(line.c_str(), &end, 10);
    while (end && (*end == ' ' || *end == '\t' || *end == '\r')) ++end;
    if (end == line.c_str() || (end && *end != '\0')) count = -1;
  }
  if (count < 1) {
    err << "xalconv: " << file << ", line 1: no atom count" << "\n";
    return "";
  }
  if (!std::getline(f, line)) {
    err << "xalconv: " << file << ", line 2: the file ends before its title line\n";
    return "";
  }
  std::string atoms;
  for (long k = 0; k < count; ++k) {
    if (!std::getline(f, line)) {
      err << "xalconv: " << file << ", line " << k + 3 << ": the file ends before atom " << k + 1
          << " of " << count << "\n";
      return "";
    }
    if (line.find_first_not_of(" \t\r") == std::string::npos) {
      err << "xalconv: " << file << ", line " << k + 3 << ": a blank line for atom " << k + 1
          << " of " << count << "\n";
      return "";
    }
    atoms += line + "\n";
  }
  return atoms;
}

int convert_geometry(const std::string& file, const std::string& kind, std::ostream& out,
                     std::ostream& err) {
  if (!readable(file)) {
    err << "xalconv: cannot read " << file << "\n";
    return 1;
  }
  ScratchDir scratch;
  if (scratch.path().empty()) {
    err << "xalconv: no private scratch folder for " << file << "\n";
    return 1;
  }
  xal::setchval("jobname", scratch.path() + "/geom");
  const int room = std::max(line_count(file), 1);
  std::vector<double> xnuc(5 * std::size_t(room), 0.0), xmass(std::size_t(room), 0.0);
  std::vector<int> nmolend(std::size_t(room) + 1, 0);
  int nat = 0, nmol = 0;
  bool bohr = false;
  try {
    if (!open_old(kGeom, file)) {
      err << "xalconv: cannot read " << file << "\n";
      return 1;
    }
    if (kind == "xyz") {
      // Count line and title line, then the count's "symbol x y z" lines
      // (the first frame of a file of several), read by the native style
      // from a copy of just those lines.
      const std::string atoms = xyz_atom_lines(file, err);
      xal::io::close(kGeom);
      if (atoms.empty()) return 1;
      const std::string copy = scratch.path() + "/atoms.xyz";
      std::ofstream(copy) << atoms;
      if (!open_old(kGeom, copy)) {
        err << "xalconv: cannot read the atom lines of " << file << "\n";
        return 1;
      }
      xal::ReadXAL(kGeom, 0, xnuc, nat, xmass, nmol, nmolend);
    } else if (kind == "pdb") {
      xal::rdpdb(kGeom, xnuc, nat);
    } else if (kind == "mop") {
      xal::readmopac(kGeom, xnuc, nat);
    } else if (kind == "car") {
      xal::rdcar(kGeom, xnuc, nat, nmol, nmolend);
    } else if (kind == "hin") {
      xal::readhyper(kGeom, xnuc, nat);
    } else if (kind == "rv90") {
      xal::rdrv90(kGeom, xnuc, nat);
    } else if (kind == "zmat") {
      xal::rdzmatin(kGeom, 0, xnuc, room, nat);
      bohr = true;
    }
  } catch (const xal::Termination& t) {
    err << "xalconv: " << file << ": " << stop_text(t)
        << (kind == "xyz" ? " (its lines counted from the first atom line)" : "") << "\n";
    close_units();
    return 1;
  }
  close_units();
  if (nat < 1) {
    err << "xalconv: " << file << ": no atoms found\n";
    return 1;
  }
  std::vector<Centre> c(static_cast<std::size_t>(nat));
  const double f = bohr ? 1.0 / xal::kZmatBohrPerAngstrom : 1.0;
  for (int i = 0; i < nat; ++i) {
    const double* r = xnuc.data() + 5 * std::size_t(i);
    c[std::size_t(i)] = {symbol_of(r[0]), r[1] * f, r[2] * f, r[3] * f};
  }
  write_coord(out, c);
  out << "$end\n";
  return 0;
}

// ---------------------------------------------------------------- job

struct Job {
  std::string base;  // the job's files without their extensions
  int natoms = 0;
  std::vector<std::string> labels;
  std::vector<double> xyz;  // bohr, 3 per atom
  std::vector<double> charges;
};

// The basis of the job regrouped by atom as the viewer file holds it:
// shells in viewer order and, for each viewer function, the main
// program's function (0-based).
struct ViewerBasis {
  struct Shell {
    int atom;  // 1-based
    int type;  // viewer code: 1 s, 2 p, 3 d, 4 d6, 5 f
    std::vector<double> exps, coefs;
  };
  std::vector<Shell> shells;
  std::vector<int> from;       // viewer function -> orbital file's function, 0-based
  std::vector<double> scale;   // factor of each viewer function's coefficient
  int ncf = 0;            // functions of the job's basis
};

// Reads the job's .basis for its atoms. False (with a warning) when the
// basis does not fit them or holds shells the viewer file does not carry.
bool read_basis(const Job& job, ViewerBasis& vb, std::ostream& err) {
  const std::string path = job.base + ".basis";
  if (!readable(path)) return false;
  std::vector<int> shells;
  std::vector<double> basdat;
  try {
    if (!open_old(kBasis, path)) return false;
    const xal::BasisFit fit = xal::basis_fit(kBasis, job.natoms, job.labels);
    if (!fit.stray_label.empty() || fit.bare_atom != 0 || fit.nshell < 1) {
      err << "xalconv: warning: " << path << " does not fit the molecule of " << job.base
          << ".coord"
          << (fit.bare_atom ? " (atom " + std::to_string(fit.bare_atom) + " has no shells)"
                            : std::string())
          << "; orbitals left out\n";
      close_units();
      return false;
    }
    xal::io::rewind(kBasis);
    std::vector<int> atomlist(static_cast<std::size_t>(job.natoms));
    shells.assign(4 * std::size_t(fit.nshell), 0);
    basdat.assign(13 * std::size_t(fit.nprim), 0.0);
    xal::RdBASIS(kBasis, job.natoms, job.labels, job.xyz.data(), atomlist, shells, basdat);
    close_units();
    vb.ncf = int(fit.nfun);
  } catch (const xal::Termination& t) {
    err << "xalconv: warning: " << path << ": " << stop_text(t) << "; orbitals left out\n";
    close_units();
    return false;
  }
  const int ncs = int(shells.size() / 4);
  for (int s = 0; s < ncs; ++s) {
    const int type = shells[4 * std::size_t(s)];
    if (type < kTypeS || type > kTypeF) {
      err << "xalconv: warning: " << path << " holds "
          << (type >= 1 && type <= xal::kShellTypes ? xal::kShellTypeWord[std::size_t(type - 1)]
                                                    : "unknown")
          << " shells, which the viewer file does not carry (s, p, l, d, d6 and f only); "
             "orbitals left out\n";
      return false;
    }
  }
  // Three orders of the functions: the basis file's (its shells as read),
  // the main program's (its standard order, in which the orbital files
  // hold them) and the viewer's (by atom). reorder and SortBAS2 give the
  // maps from the first to the other two.
  std::vector<int> work(shells), inx(12 * std::size_t(ncs));
  std::vector<int> first_prim(static_cast<std::size_t>(ncs)), iz(static_cast<std::size_t>(job.natoms));
  for (int s = 0, p = 0; s < ncs; ++s) {
    first_prim[std::size_t(s)] = p;
    p += shells[4 * std::size_t(s) + 1];
  }
  for (int a = 0; a < job.natoms; ++a) iz[std::size_t(a)] = int(std::lround(job.charges[std::size_t(a)]));
  std::vector<int> inx_std, inx_atom, iw1(static_cast<std::size_t>(ncs)), iw2(inx.size()),
      perm(static_cast<std::size_t>(ncs)), to_std(static_cast<std::size_t>(vb.ncf)),
      to_atom(static_cast<std::size_t>(vb.ncf));
  try {
    xal::setinx(job.natoms, ncs, work.data(), inx.data());
    if (inx[12 * std::size_t(ncs - 1) + 9] != vb.ncf) {
      err << "xalconv: warning: " << path << " does not give its own function count; "
             "orbitals left out\n";
      return false;
    }
    inx_std = inx;
    xal::reorder(ncs, inx_std.data(), to_std.data(), iw1.data(), iw2.data(), iz.data());
    inx_atom = inx;
    xal::SortBAS2(ncs, iw2.data(), perm.data(), to_atom.data(), inx_atom.data());
  } catch (const xal::Termination& t) {
    err << "xalconv: warning: " << path << ": " << stop_text(t) << "; orbitals left out\n";
    close_units();
    return false;
  }
  vb.from.assign(std::size_t(vb.ncf), 0);
  for (int j = 0; j < vb.ncf; ++j)
    vb.from[std::size_t(to_atom[std::size_t(j)] - 1)] = to_std[std::size_t(j)] - 1;
  // Shells in the viewer's order; an l shell is an s and a p shell, a
  // general contraction one shell per contraction. The viewer's d
  // components are bare polynomials: the main program's first two carry
  // 1/(2 sqrt 3) and 1/2, which move into the coefficients.
  static constexpr double kD5[5] = {0.28867513459481287, 0.5, 1.0, 1.0, 1.0};
  // The main program's f radial part carries 1/sqrt(40) against the
  // viewer's and its last component is sqrt(40) xyz: the first six
  // coefficients take 1/sqrt(40), the last none.
  static constexpr double kF7[7] = {0.15811388300841897, 0.15811388300841897,
                                    0.15811388300841897, 0.15811388300841897,
                                    0.15811388300841897, 0.15811388300841897, 1.0};
  for (int k = 0; k < ncs; ++k) {
    const int s = perm[std::size_t(k)] - 1;
    const int* sh = shells.data() + 4 * std::size_t(s);
    const int type = sh[0], nprim = sh[1], atom = sh[2], ngc = sh[3];
    const double* rows = basdat.data() + 13 * std::size_t(first_prim[std::size_t(s)]);
    auto add = [&](int vtype, int word) {
      ViewerBasis::Shell v{atom, vtype, {}, {}};
      for (int p = 0; p < nprim; ++p) {
        v.exps.push_back(rows[13 * p]);
        v.coefs.push_back(rows[13 * p + word]);
      }
      vb.shells.push_back(std::move(v));
      static constexpr int kFuncs[] = {0, 1, 3, 5, 6, 7};  // by the viewer's code
      for (int f = 0; f < kFuncs[vtype]; ++f)
        vb.scale.push_back(vtype == 3 ? kD5[f] : vtype == 5 ? kF7[f] : 1.0);
    };
    static constexpr int kViewerType[] = {0, 1, 2, 0, 3, 4, 5};  // by the job's type code
    if (type == kTypeL) {
      add(1, 1);
      add(2, 2);
    } else {
      for (int g = 0; g <= ngc; ++g) add(kViewerType[type], 1 + g);
    }
  }
  return true;
}

// The viewer's limits of a basis section.
bool fits_viewer(const ViewerBasis& vb, const std::string& path, std::ostream& err) {
  std::vector<int> per_atom;
  for (const auto& s : vb.shells) {
    if (int(per_atom.size()) < s.atom) per_atom.resize(std::size_t(s.atom), 0);
    ++per_atom[std::size_t(s.atom - 1)];
    if (s.exps.size() > 30) {
      err << "xalconv: warning: " << path
          << " has a shell of more than 30 primitives; orbitals left out\n";
      return false;
    }
  }
  for (int n : per_atom)
    if (n > 49) {
      err << "xalconv: warning: " << path
          << " has an atom with more than 49 shells; orbitals left out\n";
      return false;
    }
  if (vb.shells.size() > 1500) {
    err << "xalconv: warning: " << path << " has more than 1500 shells; orbitals left out\n";
    return false;
  }
  return true;
}

void write_basis(std::ostream& out, const Job& job, const ViewerBasis& vb) {
  // One basis group per atom.
  out << "$atoms\n";
  for (int a = 1; a <= job.natoms; ++a)
    out << symbol_of(job.charges[std::size_t(a - 1)]) << " " << a << " \\\n   basis=basis\n";
  out << "$basis\n";
  std::size_t k = 0;
  for (int a = 1; a <= job.natoms; ++a) {
    out << "basis " << a << "\n*\n";
    for (; k < vb.shells.size() && vb.shells[k].atom == a; ++k) {
      const auto& s = vb.shells[k];
      static constexpr const char* kWord[] = {"", "s", "p", "d", "d6", "f"};
      out << s.exps.size() << " " << kWord[s.type] << "\n";
      for (std::size_t p = 0; p < s.exps.size(); ++p)
        out << g9(s.exps[p]) << " " << g9(s.coefs[p]) << "\n";
    }
    out << "*\n";
  }
}

// Orbitals of one file in the viewer's function order. False (with a
// warning) when the file is missing or does not fit the basis.
bool write_orbitals(std::ostream& out, const std::string& keyword, const std::string& path,
                    const ViewerBasis& vb, std::ostream& err) {
  const int n = vb.ncf;
  std::vector<double> c(std::size_t(n) * std::size_t(n), 0.0), eps(std::size_t(n), 0.0);
  int kind = 0, nmo = 0;
  const xal::MosRead r = xal::read_mos_file(n, c.data(), eps.data(), true, path, kind, nmo);
  if (r != xal::MosRead::Ok || kind != 1) {
    if (r != xal::MosRead::Missing)
      err << "xalconv: warning: " << path << " does not hold SCF orbitals of the "
          << n << " functions of the basis; its orbitals left out\n";
    return false;
  }
  std::ostringstream o;
  for (int m = 0; m < nmo; ++m) {
    o << m + 1 << " eigenvalue= " << g9(eps[std::size_t(m)]) << " count= " << n << "\n";
    const double* col = c.data() + std::size_t(m) * std::size_t(n);
    for (int f = 0; f < n; ++f)
      o << g9(col[vb.from[std::size_t(f)]] * vb.scale[std::size_t(f)]) << ((f % 4 == 3 || f == n - 1) ? "\n" : " ");
  }
  out << keyword << "\n" << o.str();
  return true;
}

// The frequency analysis of the job's .hess (and .deriv) run here, when
// the job ran one ($lowF in .control) and the Hessian fits the molecule.
bool write_vibrations(std::ostream& out, const Job& job, std::ostream& err) {
  const std::string hess = job.base + ".hess";
  const int n = 3 * job.natoms;
  const int dim = xal::hess_dimension(hess);
  if (dim == -1) return false;
  if (dim != n) {
    err << "xalconv: warning: " << hess << " holds a Hessian of dimension " << dim << ", not "
        << n << " for the " << job.natoms << " atoms of " << job.base
        << ".coord; vibrations left out\n";
    return false;
  }
  xal::FreqModes modes;
  try {
    std::vector<double> frame(std::size_t(n), 0.0);
    if (xal::RdHessFrame(hess, job.natoms, frame.data())) {
      double worst = 0.0;
      for (int k = 0; k < n; ++k)
        worst = std::max(worst, std::fabs(frame[std::size_t(k)] - job.xyz[std::size_t(k)]));
      if (worst > 1e-6) {
        err << "xalconv: warning: " << hess << " belongs to another geometry than " << job.base
            << ".coord (positions differ by up to " << worst << " bohr); vibrations left out\n";
        return false;
      }
    }
    // Translations and rotations: at most 120 symmetry operations.
    std::vector<double> work(std::size_t(xal::freq_work_words(job.natoms, 120)));
    xal::freq_modes(int(std::min<std::size_t>(work.size(), 0x7fffffff)), work.data(), modes);
  } catch (const xal::Termination& t) {
    err << "xalconv: warning: " << hess << ": " << stop_text(t) << "; vibrations left out\n";
    close_units();
    return false;
  }
  close_units();
  const int m = std::min(modes.nmodes, 500);  // the viewer's room
  if (m < 1) return false;
  out << "$vibrational spectrum\n";
  for (int k = 0; k < m; ++k) {
    std::string label = modes.labels[std::size_t(k)];
    label.erase(std::remove(label.begin(), label.end(), ' '), label.end());
    if (label.empty() || label == "???") label = "?";
    out << label << " " << g9(modes.wavenumber[std::size_t(k)]) << " "
        << g9(modes.ir[std::size_t(k)]) << " " << g9(modes.raman[std::size_t(k)]) << "\n";
  }
  // Atom by atom, x, y, z, five modes a line.
  out << "$vibrational normal modes\n";
  for (int a = 0; a < job.natoms; ++a)
    for (int c = 0; c < 3; ++c)
      for (int k0 = 0; k0 < m; k0 += 5) {
        out << a + 1 << " " << c + 1;
        for (int k = k0; k < std::min(m, k0 + 5); ++k)
          out << " " << g9(modes.modes[std::size_t(k) * std::size_t(n) + std::size_t(3 * a + c)]);
        out << "\n";
      }
  return true;
}

// The NMR step's shieldings when every printed nucleus is the job's atom of
// that number and element; else the section is left out with a warning.
void write_nmr(std::ostream& out, const std::vector<NmrShift>& shifts,
               const std::vector<Centre>& atoms, const std::string& log, std::ostream& err) {
  if (shifts.empty()) return;
  const auto lower = [](std::string t) {
    for (char& ch : t) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return t;
  };
  for (const NmrShift& n : shifts)
    if (n.atom < 1 || n.atom > int(atoms.size()) ||
        lower(n.symbol) != lower(atoms[std::size_t(n.atom - 1)].symbol)) {
      err << "xalconv: warning: " << log << ": the NMR shielding of " << n.symbol << " atom "
          << n.atom << " does not fit the job's atoms; the NMR section is left out\n";
      return;
    }
  out << "$nmr spectrum\n";
  for (const NmrShift& n : shifts)
    out << n.symbol << " " << n.atom << " " << g9(n.iso) << " " << g9(n.aniso) << "\n";
}

bool control_has(const std::string& key) {
  std::string line;
  return xal::cntrl_find_line(kCtl, int(key.size()), key, line);
}

int convert_job(const std::string& file, std::ostream& out, std::ostream& err) {
  Job job;
  const std::string ext = extension(file);
  job.base = ext.empty() ? file : file.substr(0, file.size() - ext.size() - 1);
  const std::string control = job.base + ".control", coord = job.base + ".coord";
  for (const std::string& p : {control, coord})
    if (!readable(p)) {
      err << "xalconv: cannot read " << p << " (the molecule of the job " << job.base << ")\n";
      return 1;
    }
  xal::setchval("jobname", job.base);
  double energy = 0.0, dipole[3] = {0, 0, 0};
  bool has_energy = false, has_dipole = false, ran_freq = false;
  int nalpha = -1, nbeta = -1;
  std::string wavefunc;
  try {
    if (!open_old(kCtl, control) || !open_old(kCoord, coord)) {
      err << "xalconv: cannot read " << control << " or " << coord << "\n";
      close_units();
      return 1;
    }
    job.natoms = xal::ctl_int(kCtl, "$natoms");
    if (job.natoms < 1) {
      err << "xalconv: " << control << ": $natoms is " << job.natoms << "\n";
      close_units();
      return 1;
    }
    job.labels.assign(std::size_t(job.natoms), std::string());
    job.xyz.assign(3 * std::size_t(job.natoms), 0.0);
    job.charges.assign(std::size_t(job.natoms), 0.0);
    std::vector<double> masses(static_cast<std::size_t>(job.natoms));
    std::vector<int> b(std::size_t(job.natoms) + 1, 0);
    xal::RdCoordF(kCoord, job.natoms, job.labels, job.xyz.data(), 0, b, job.charges.data(),
                  masses.data());
    if (control_has("$energy")) {
      energy = xal::ctl_real(kCtl, "$energy");
      has_energy = true;
    }
    if (control_has("$nalpha")) nalpha = xal::ctl_int(kCtl, "$nalpha");
    if (control_has("$nbeta")) nbeta = xal::ctl_int(kCtl, "$nbeta");
    if (control_has("$wavefunc")) {
      int iv = 0;
      double rv = 0;
      xal::rdcntrl(kCtl, 9, "$wavefunc", 3, iv, rv, wavefunc);
      wavefunc = wavefunc.substr(0, std::size_t(iv));
    }
    xal::RdDIPOLE(kCtl, dipole, has_dipole);
    ran_freq = control_has("$lowF");
  } catch (const xal::Termination& t) {
    err << "xalconv: job " << job.base << ": " << stop_text(t) << "\n";
    close_units();
    return 1;
  }
  close_units();

  std::vector<Centre> c(static_cast<std::size_t>(job.natoms));
  for (int i = 0; i < job.natoms; ++i) {
    const double* x = job.xyz.data() + 3 * std::size_t(i);
    c[std::size_t(i)] = {symbol_of(job.charges[std::size_t(i)]), x[0] / kBohrPerAngstrom,
                         x[1] / kBohrPerAngstrom, x[2] / kBohrPerAngstrom};
  }
  write_coord(out, c);
  if (has_energy) out << "$final energy= " << g17(energy) << "\n";
  if (has_dipole) {
    const double au_per_debye = xal::getrvalf(xal::key::deby);
    double d[3];
    for (int k = 0; k < 3; ++k) d[k] = dipole[k] / au_per_debye;
    const double tot = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    out << "$dipole moment " << g17(d[0]) << " " << g17(d[1]) << " " << g17(d[2]) << " "
        << g17(tot) << "\n";
  }

  ViewerBasis vb;
  if (read_basis(job, vb, err) && fits_viewer(vb, job.base + ".basis", err)) {
    std::ostringstream orb;
    const bool open_shell = wavefunc.rfind("U", 0) == 0 || wavefunc.rfind("ROHF", 0) == 0;
    bool ok = write_orbitals(orb, "$scfmo", job.base + ".mos", vb, err);
    if (ok && open_shell) ok = write_orbitals(orb, "$betamo", job.base + ".mob", vb, err);
    if (ok) {
      write_basis(out, job, vb);
      out << orb.str();
      if (nalpha >= 0) out << "$nalpha " << nalpha << "\n";
      if (open_shell && nbeta >= 0) out << "$nbeta " << nbeta << "\n";
    }
  }
  if (ran_freq) write_vibrations(out, job, err);
  const auto text = [](const std::string& path) {
    if (!readable(path)) return std::string();
    std::ifstream in(path, std::ios::binary);
    std::ostringstream t;
    t << in.rdbuf();
    return t.str();
  };
  const std::string log = text(job.base + ".log");
  if (readable(job.base + ".out")) {
    const std::string job_out = text(job.base + ".out");
    const Histories h = read_histories(job_out, log, job.natoms, job.base + ".out", err);
    write_histories(out, h);
    const bool finished = job_finished(job_out);
    out << "$job finished= " << (finished ? "yes" : "no") << "\n";
    if (!finished)
      err << "xalconv: warning: " << job.base << ".out: the job did not finish; its energy is the last one written\n";
    else if (h.opt_converged == 0)
      err << "xalconv: warning: " << job.base << ".out: the optimisation did not converge\n";
  }
  write_nmr(out, read_nmr_shifts(log), c, job.base + ".log", err);
  out << "$end\n";
  return 0;
}

// The named values the readers use (unit factors, accuracy) and a report
// unit for stops: the full report goes nowhere, the reader's message still
// reaches standard error, followed by ours.
void program_setup() {
  static bool done = false;
  if (done) return;
  done = true;
  xal::setival(xal::key::accu, 15);
  xal::depotini();
  xal::physcon();
  open_report_unit();
  xal::setival(xal::key::iout, kReport);
  xal::setival(xal::key::icond, kReport);
  xal::setival(xal::key::icon, kReport);
}

}  // namespace

int convert(const std::string& file, const std::string& style, std::ostream& out,
            std::ostream& err) {
  static const char* const kJob[] = {"out", "log", "coord"};
  static const char* const kGeomKinds[] = {"xyz", "pdb", "mop", "car", "hin", "zmat", "rv90"};
  auto in = [](const std::string& w, const auto& list) {
    for (const char* k : list)
      if (w == k) return true;
    return false;
  };
  std::string kind = style;
  if (!in(kind, kJob) && !in(kind, kGeomKinds)) kind = extension(file);
  program_setup();
  std::ostringstream text;
  int rc = 1;
  if (in(kind, kJob)) {
    rc = convert_job(file, text, err);
  } else if (in(kind, kGeomKinds)) {
    rc = convert_geometry(file, kind, text, err);
  } else {
    err << "xalconv: " << file << ": unknown file kind \"" << kind
        << "\" (out, log, coord, xyz, pdb, mop, car, hin, zmat or rv90)\n";
  }
  if (rc == 0) out << text.str();
  return rc;
}

}  // namespace xalconv
