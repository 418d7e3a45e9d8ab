// The force-field optimiser programs zazar_uff and zazar_sybyl: the ffdata
// reader, the term counts and scratch sizing, the optimisation loop and its
// standard output, the error and stop routines.
//
// Conventions: atoms 1-based in files, messages and the term lists, 0-based
// inside loops; coordinates xyz[3a + 0..2] (a 0-based); n x n matrices by
// columns. Stops throw Termination (main writes the stop text and exits
// with its status).
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <istream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace xal::zazar {

enum class Field { Uff, Sybyl };

inline constexpr int kMaxAtoms = 500;
inline constexpr std::int64_t kScratchReals = 5000000;
inline constexpr int kDebugUnit = 7;

// Exit statuses of the stops.
inline constexpr int kExitCycles = 2;   // stop 666
inline constexpr int kExitScratch = 9;  // stop 9
inline constexpr int kExitError = 1;    // fferror and every input error

struct Settings {
  int natoms = 0;
  std::string fftype;
  int jobtype = 0;
  double vdwc = 0.0;
  int print = 0;
  double gtol = 0.0;
  double etol = 0.0;
  int nsteps = 0;
};

struct Molecule {
  int n = 0;
  std::vector<double> xyz;  // angstrom
  std::vector<int> type;
  std::vector<int> conn;  // n x n bond values (0 none)
};

// Standard output of a run; `flush` after every line (Sybyl build).
struct Out {
  std::FILE* f = stdout;
  bool flush = false;
  void line(std::string_view text) const;
};

// " ** Error no. <num> in <routine> **" and the message (with " parameters:"
// and n1 n2 when either is not zero) on `out`, then the error stop.
[[noreturn]] void fferror(const Out& out, int num, std::string_view routine, std::string_view msg,
                          std::int64_t n1 = 0, std::int64_t n2 = 0);

// rdcntrl, rdcoorff and rdconnff over the whole input; every fault is an
// fferror naming the input line.
void read_input(std::istream& in, Field field, const Out& out, Settings& s, Molecule& m);

// Term counts from the connectivity: every candidate bend, torsion and
// out-of-plane term (Sybyl: ntors includes noutp, noutp is 0).
struct Counts {
  std::int64_t nbend = 0, ntors = 0, noutp = 0;
};
Counts ffcount(Field field, int n, std::span<const int> conn);
// Reals the run needs (the scratch table), with the Hessian copy when
// jobtype is 1.
std::int64_t scratch_need(Field field, int n, const Counts& c, int jobtype);
// The scratch message and stop 9 when req exceeds avail.
void ffmemchk(const Out& out, std::int64_t avail, std::int64_t req, std::string_view routine);

// Text of the progress and coordinate lines.
std::string cycle_line(int c, double e, double rmsg);
std::string atom_line(char mark, double x, double y, double z);

// ffminv: inverse of the m x m matrix a (destroyed) into ainv by Crout LU
// with implicit row scaling and partial pivoting; vv and col are work
// vectors of m reals, indx m integers. False (nothing inverted) when a row's
// largest element is below 1e-20.
bool ffminv(std::span<double> a, int m, std::span<double> vv, std::span<double> col,
            std::span<int> indx, std::span<double> ainv);

// bfgsstep: updates the inverse Hessian h (m x m, symmetric: only its upper
// triangle i <= j is read and updated) from the forces g, gold and the last
// step s, and returns the next step in s (length at most 0.3).
// w, v, u: work vectors of m. dbg: the debug unit, or -1.
void bfgsstep(int m, int dbg, std::span<const double> g, std::span<const double> gold,
              std::span<double> h, std::span<double> s, std::span<double> w,
              std::span<double> v, std::span<double> u);

// The numerical Hessian (kcal/mol/A^2): central differences of grad over
// +-0.001 A, symmetrised, into h (m x m). x is restored. gp, gm: work.
using GradFn = std::function<void(std::span<const double>, std::span<double>)>;
void numhess(int m, std::span<double> x, const GradFn& grad, std::span<double> h,
             std::span<double> gp, std::span<double> gm);

// One set-up (at setup_xyz, or m.xyz when empty) and one evaluation at
// m.xyz of the build's force field with the program's rules: the energy in
// kcal/mol and, when grad is not empty, dE/dx in kcal/mol/A.
double ff_energy(Field field, const Molecule& m, double vdwc, std::span<double> grad,
                 std::span<const double> setup_xyz = {});

// The whole run after the reading: counts, scratch, the optimisation and
// its output. dbg: the debug unit (open) or -1.
void ffoptim(Field field, Settings s, Molecule& m, const Out& out, int dbg);

}  // namespace xal::zazar
