/*
 * Computes an orbital, a density or a spin density at the points of the value grid. The work has
 * two passes over the planes: the first tabulates the basis functions at each point, the second
 * combines that table with orbital coefficients. A job is planned from the model, run on its own
 * copies, and applied back to the model; the steps must come in this order. The table moves from
 * the grid into the job and back, so another quantity at the same resolution can skip the first
 * pass.
 */
#include "viewer/surf/gridvalues.h"

#include <cblas.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "viewer/core/rowarray.h"

namespace orvane {

namespace {

// One shell ready for the point loop: centre and primitives, with the
// largest a r2 at which c exp(-a r2) is still not zero as a float.
struct ShellPrep {
  // The code that components() switches on.
  int type;
  int first;  // its first basis function
  float cx, cy, cz;
  int n;
  double a[kMaxPrims], c[kMaxPrims], cut[kMaxPrims];
};

// Needs the model's property block. The shells keep the file's order, and first is the running sum
// of their function counts: shells with 1, 3 and 5 functions start at columns 0, 1 and 4.
std::vector<ShellPrep> prepare_shells(const Model& m) {
  const PropBlock& p = *m.props;
  std::vector<ShellPrep> out;
  out.reserve(std::size_t(std::max(p.n_shells, 0)));
  int first = 0;
  for (int s = 0; s < p.n_shells; ++s) {
    const Shell& sh = p.shells[std::size_t(s)];
    const int nf = shell_functions(sh.shell_type);
    // Such a shell takes no columns, so the ones after it do not shift.
    if (nf == 0) continue;
    ShellPrep q{};
    q.type = sh.shell_type;
    q.first = first;
    // An atom index outside the model is replaced by 0, which keeps the coordinate lookup in range
    // as long as there is an atom.
    const int at = sh.shell_atom >= 0 && sh.shell_atom < m.n_atoms ? sh.shell_atom : 0;
    q.cx = float(m.atom_coords[at][0]);
    q.cy = float(m.atom_coords[at][1]);
    q.cz = float(m.atom_coords[at][2]);
    // The arrays in ShellPrep have a fixed size, so the count is held to it.
    q.n = std::clamp(sh.n_prims, 0, kMaxPrims);
    for (int i = 0; i < q.n; ++i) {
      q.a[i] = sh.prims[i].exponent;
      q.c[i] = sh.prims[i].coefficient;
      // below 2^-150 a float rounds to zero: |c| exp(-x) < 2^-150 for x > cut
      q.cut[i] = 104.0 + std::log(std::max(std::fabs(q.c[i]), 1.0));
    }
    out.push_back(q);
    first += nf;
  }
  return out;
}

// The shell's components at offset (x, y, z) into poly, in table order.
inline int components(int type, float x, float y, float z, float* poly) {
  // Writes only the polynomial factors and returns how many; the radial part is multiplied in by
  // the caller. The caller's array needs room for 15, the largest case. Cases 3, 5 and 7 are the
  // pure d, f and g sets with 5, 7 and 9 members, cases 4, 6 and 8 the Cartesian ones with 6, 10
  // and 15. The order within a case must match the order of the orbital coefficients, since both
  // are paired by column later.
  const float xx = x * x, yy = y * y, zz = z * z, r2 = xx + yy + zz;
  switch (type) {
    case 1:
      poly[0] = 1.0f;
      return 1;
    case 2:
      poly[0] = x, poly[1] = y, poly[2] = z;
      return 3;
    case 3:
      poly[0] = 3.0f * zz - r2, poly[1] = xx - yy, poly[2] = x * y, poly[3] = x * z,
      poly[4] = y * z;
      return 5;
    case 4:
      poly[0] = xx, poly[1] = yy, poly[2] = zz, poly[3] = x * y, poly[4] = x * z,
      poly[5] = y * z;
      return 6;
    case 5:
      poly[0] = y * (5.0f * xx - r2), poly[1] = z * (5.0f * xx - r2),
      poly[2] = x * (5.0f * yy - r2), poly[3] = z * (5.0f * yy - r2),
      poly[4] = x * (5.0f * zz - r2), poly[5] = y * (5.0f * zz - r2), poly[6] = x * y * z;
      return 7;
    case 6:
      poly[0] = xx * x, poly[1] = yy * y, poly[2] = zz * z, poly[3] = xx * y, poly[4] = xx * z,
      poly[5] = x * yy, poly[6] = yy * z, poly[7] = x * zz, poly[8] = y * zz,
      poly[9] = x * y * z;
      return 10;
    case 7: {
      const float xyz = x * y * z;
      poly[0] = xx * xx + yy * yy - 6.0f * xx * yy;
      poly[1] = xx * xx + zz * zz - 6.0f * xx * zz;
      poly[2] = yy * yy + zz * zz - 6.0f * yy * zz;
      poly[3] = xx * x * y - 3.0f * xyz * z;
      poly[4] = x * yy * y - 3.0f * xyz * z;
      poly[5] = xx * x * z - 3.0f * xyz * y;
      poly[6] = x * zz * z - 3.0f * xyz * y;
      poly[7] = yy * y * z - 3.0f * xyz * x;
      poly[8] = y * zz * z - 3.0f * xyz * x;
      return 9;
    }
    case 8:
      poly[0] = xx * xx, poly[1] = yy * yy, poly[2] = zz * zz, poly[3] = xx * x * y,
      poly[4] = xx * x * z, poly[5] = x * yy * y, poly[6] = yy * y * z, poly[7] = x * zz * z,
      poly[8] = y * zz * z, poly[9] = xx * yy, poly[10] = xx * zz, poly[11] = yy * zz,
      poly[12] = xx * y * z, poly[13] = x * yy * z, poly[14] = x * y * zz;
      return 15;
    default:
      // An unknown type writes nothing, and the count of 0 makes the caller's loops do nothing.
      return 0;
  }
}

// Where the grid's points are.
struct GridGeom {
  // A plain copy of the numbers, so that a job does not look at the model's grid while it runs.
  int points[3];
  double origin[3], spacing[3];
};

GridGeom geom_of(const ValueGrid& g) {
  GridGeom q{};
  for (int a = 0; a < 3; ++a) {
    q.points[a] = g.points[a];
    q.origin[a] = g.origin[a];
    q.spacing[a] = g.spacing[a];
  }
  return q;
}

// Rows j0..j1-1 of plane k of the basis table.
void fill_rows(const std::vector<ShellPrep>& shells, const GridGeom& g, Rows2<float>& table,
               int k, int j0, int j1) {
  const int nx = g.points[0], ny = g.points[1], nz = g.points[2];
  float poly[15];
  // The position is worked out in double and rounded once, so no error builds up along an axis.
  const float pz = float(k * g.spacing[2] + g.origin[2]);
  for (int j = j0; j < j1; ++j) {
    const float py = float(j * g.spacing[1] + g.origin[1]);
    for (int i = 0; i < nx; ++i) {
      const float px = float(i * g.spacing[0] + g.origin[0]);
      // x runs fastest, then y, then z. With 3 points on each axis, point (1, 2, 1) is row 1 + 3 x
      // 2 + 9 x 1 = 16. Different j give different rows, so workers on separate ranges of j do not
      // write to the same memory.
      float* row = table[i + nz * j + ny * nz * k];
      for (const ShellPrep& s : shells) {
        const float x = px - s.cx, y = py - s.cy, z = pz - s.cz;
        const float r2 = x * x + y * y + z * z;
        const int nc = components(s.type, x, y, z, poly);
        float* out = row + s.first;
        // The primitives are added up in place, so the columns must start at zero whatever the
        // memory held before.
        for (int c = 0; c < nc; ++c) out[c] = 0.0f;
        for (int q = 0; q < s.n; ++q) {
          const double e = s.a[q] * double(r2);
          // Beyond the cut the term would round to zero as a float, so leaving it out saves the
          // exponential without changing the sum.
          if (e > s.cut[q]) continue;
          const float gq = float(s.c[q] * std::exp(-e));
          for (int c = 0; c < nc; ++c) out[c] += poly[c] * gq;
        }
      }
    }
  }
}

int worker_count() {
  const unsigned h = std::thread::hardware_concurrency();
  // hardware_concurrency() may return 0 when the number is unknown; the clamp turns that into one
  // worker and holds larger machines to four.
  return int(std::clamp(h, 1u, 4u));
}

// Runs fn(j0, j1) over 0..n split among the workers; returns when all are done.
template <class Fn>
void split_rows(int n, int workers, Fn fn) {
  // With fewer than two rows a worker, the calling thread does everything itself.
  if (workers <= 1 || n < 2 * workers) {
    fn(0, n);
    return;
  }
  std::vector<std::thread> pool;
  pool.reserve(std::size_t(workers - 1));
  // Rounded up, so the pieces cover all of n: 41 rows for 4 workers give a step of 11, and the
  // last piece is 33 to 41.
  const int step = (n + workers - 1) / workers;
  for (int w = 1; w < workers; ++w) {
    const int a = w * step, b = std::min(n, a + step);
    // Rounding up can leave the last worker nothing: 9 rows for 4 workers give a step of 3, and
    // the fourth range would start at 9.
    if (a < b) pool.emplace_back([=] { fn(a, b); });
  }
  fn(0, std::min(n, step));
  // fn may refer to variables of the caller, so the threads must end before this returns.
  for (std::thread& t : pool) t.join();
}

// The products are summed in double, although both inputs are floats, to keep rounding small over
// many basis functions.
inline double dot_row(const float* c, const float* phi, int n) {
  double s = 0.0;
  for (int b = 0; b < n; ++b) s += double(c[b]) * double(phi[b]);
  return s;
}

// Sums the squares over the first nocc rows of the set, so the occupied orbitals must come first
// in it.
double occupied_sum(const float* phi, int nbasis, const Rows2<float>& set, int nocc) {
  double s = 0.0;
  for (int o = 0; o < nocc; ++o) {
    const double psi = dot_row(set[o], phi, nbasis);
    s += psi * psi;
  }
  return s;
}

// Occupied orbitals of a set: at most the orbitals the file gave.
int occupied(const PropBlock& p, int homo, const Rows2<float>& set) {
  // homo is an index from 0, so the count is one more: index 4 means 5 orbitals and -1 none. A set
  // that is not there counts as 0.
  return std::clamp(homo + 1, 0, set.valid() ? std::min(set.rows(), p.n_orbitals) : 0);
}

void finish(GridProgress& p, const char* label) {
  // A negative total leaves the progress untouched.
  if (p.total < 0) return;
  p.steps_done = p.total;
  p.update(label);
}

void fall_back(Model& m, ValueGrid& g) {
  DispBlock& d = *m.props->disp;
  // Returns the grid to the resolution last computed when the larger table does not fit, so that
  // the shape matches the stored results again.
  const int n = g.last_gridres;
  d.mo_grid_points = n;
  for (int a = 0; a < 3; ++a) {
    g.points[a] = n;
    g.cube_limit[a] = n - 1;
    g.origin[a] = g.box_min[a];
    g.spacing[a] = (g.box_max[a] - g.box_min[a]) / double(n - 1);
  }
}

long long available_bytes() {
  std::ifstream in("/proc/meminfo");
  std::string key;
  long long kb = 0;
  std::string unit;
  while (in >> key >> kb) {
    // Takes the rest of the line, with the unit, so that the next pass starts at a key.
    std::getline(in, unit);
    if (key == "MemAvailable:") return kb * 1024;
  }
  const long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  // Without either source the answer is 0, and basis_table_fits() then refuses any table that has
  // rows.
  return pages > 0 && size > 0 ? (long long)pages * size : 0;
}

// A term of a density: weight times the sum of squares of the first nocc
// orbitals of a set.
struct DensityTerm {
  // Set only while the job is planned; plan() copies the rows and clears the pointer.
  const Rows2<float>* set;
  int nocc;
  double weight;
};


// The basis functions at every point of the grid into table, plane by
// plane; plane_done(label) after each, whose false ends the pass. False
// when it was ended.
bool basis_stage(const std::vector<ShellPrep>& shells, const GridGeom& g, Rows2<float>& table,
                 const PlaneDone& plane_done) {
  const int nz = g.points[2];
  // The dots and cursor codes go out only to a terminal, so redirected output stays free of them.
  // One dot stands for two planes, which is why the bracket is nz / 2 wide.
  const bool tty = isatty(STDOUT_FILENO) == 1;
  if (tty) {
    std::printf("Evaluating basis functions: [%*s]\033[300C\033[30G", nz / 2, "");
    std::fflush(stdout);
  }
  const int workers = worker_count();
  for (int k = 0; k < nz; ++k) {
    // The planes go one after another and only the rows inside one are shared out. All workers
    // have joined before plane_done runs, so the callback is called on this thread with no worker
    // active.
    split_rows(g.points[1], workers, [&](int j0, int j1) { fill_rows(shells, g, table, k, j0, j1); });
    if (tty && k % 2 == 0) {
      std::fputs(".", stdout);
      std::fflush(stdout);
    }
    // The table is only partly filled at this point; the false result keeps it from being marked
    // complete.
    if (!plane_done("Basis functions")) {
      if (tty) std::fputs("\n", stdout);
      return false;
    }
  }
  if (tty) std::fputs("\n", stdout);
  return true;
}

// GridProgress as the loops' plane_done: one step a plane.
PlaneDone stepping(GridProgress& progress) {
  // The returned function refers to progress, which must outlive it. A negative answer from
  // update() ends the pass.
  return [&progress](const char* label) {
    ++progress.steps_done;
    return progress.update(label) >= 0;
  };
}

}  // namespace

bool basis_table_fits(int rows, int cols) {
  if (rows < 0 || cols < 0) return false;
  // Widened before multiplying, as the product can pass the range of int. A grid of 41 points an
  // axis with 100 functions has 68921 rows and counts 68921 x 101 x 4 = 27.8 million bytes.
  const long long bytes = (long long)rows * ((long long)cols + 1) * (long long)sizeof(float);
  // Half of the available memory is left for everything else; a trial allocation then has the last
  // word.
  if (bytes > available_bytes() / 2) return false;
  return test_alloc_2d_float_array(rows, cols) == 1;
}

void set_grid_geometry(Model& m) {
  if (!m.props || !m.props->disp || !m.props->disp->mo_grid) return;
  DispBlock& d = *m.props->disp;
  ValueGrid& g = *d.mo_grid;
  const int n = d.mo_grid_points;
  for (int a = 0; a < 3; ++a) {
    g.points[a] = n;
    // The product is cut to a whole number: 41 points at a scale of 0.5 give a limit of 20.
    g.cube_limit[a] = int((n - 1) * d.mo_grid_scale[a]);
    g.origin[a] = g.box_min[a];
    // n points have n - 1 gaps, so the last point falls on box_max. This needs at least two points
    // an axis.
    g.spacing[a] = (g.box_max[a] - g.box_min[a]) / double(n - 1);
  }
}

// The table must already have its rows and columns. Returns the number of basis functions, 0 for a
// grid without planes, or -1 when the progress callback ended the pass.
int calc_fnval(const Model& m, Rows2<float>& table, GridProgress& progress) {
  const ValueGrid& g = *m.props->disp->mo_grid;
  if (g.points[2] <= 0) return 0;
  if (!basis_stage(prepare_shells(m), geom_of(g), table, stepping(progress))) return -1;
  return m.props->n_basis;
}

double moval(const Model& m, const Rows2<float>& table, int nbasis, int i, int j, int k,
             int sel, const Rows2<float>& alpha, const Rows2<float>& beta, int spin) {
  const PropBlock& p = *m.props;
  const ValueGrid& g = *p.disp->mo_grid;
  // The same row order as in fill_rows(), so the table must belong to the grid's present
  // resolution.
  const float* phi = table[i + g.points[2] * j + g.points[1] * g.points[2] * k];
  const bool open = p.mo_coefs[1].valid();
  // An orbital gives its signed value, not its square; only the density and spin selections below
  // square.
  if (sel >= 0) return dot_row((spin == 1 ? beta : alpha)[sel], phi, nbasis);
  const double a = occupied_sum(phi, nbasis, alpha, occupied(p, p.homo_alpha, alpha));
  if (sel == kSelDensity) {
    // Without a beta set each occupied orbital holds two electrons, hence the factor 2. Otherwise
    // both sets are summed with weight 1.
    if (spin == 0 && !open) return 2.0 * a;
    return a + occupied_sum(phi, nbasis, beta, occupied(p, p.homo_beta, beta));
  }
  if (sel == kSelSpin && open) return a - occupied_sum(phi, nbasis, beta, occupied(p, p.homo_beta, beta));
  return 0.0;
}

// Holds all that run() needs as copies or moved data, so the model is read only in plan() and
// written back in apply().
struct GridJob::State {
  // the request: selection, resolution, spin, kind
  int sel = kSelNone, n = 0, spin = 0, kind = 0;
  int nbasis = 0;
  GridGeom geom{};
  std::vector<ShellPrep> shells;  // for the basis stage
  Rows2<float> table;             // the basis functions at the points
  bool basis_ready = false;       // table complete (reused, or the stage done)
  std::vector<float> orbital;     // an orbital's coefficients
  std::vector<DensityTerm> terms; // a density's sums
  std::vector<std::vector<double>> coefs;  // their occupied orbitals, rows of nbasis
  std::vector<double> values;     // the result, one a point
  bool finished = false;
};

GridJob::GridJob() : s_(std::make_unique<State>()) {}
GridJob::~GridJob() = default;

// Two passes with one step a plane: 41 planes make 82 steps. When the table is reused, the count
// starts at 41.
int GridJob::total_steps() const { return 2 * s_->geom.points[2]; }
int GridJob::first_step() const { return s_->basis_ready ? s_->geom.points[2] : 0; }

// Returns null both when the result is already there and when it cannot be made. Only some of the
// failures write a message.
std::unique_ptr<GridJob> GridJob::plan(Model& m, std::ostream& out, std::ostream& err) {
  PropBlock& p = *m.props;
  DispBlock& d = *p.disp;
  if (!d.mo_grid) return nullptr;
  ValueGrid& g = *d.mo_grid;
  const int s = d.orb_grid_sel, n = d.mo_grid_points, spin = d.orb_type, kind = d.orb_kind;
  const bool open = p.mo_coefs[1].valid();
  if (spin == 1 && !open) {
    err << "calcmos called for beta orbitals with 0 beta mos!\n";
    return nullptr;
  }
  // Another resolution makes the values held now unfit for display, so the selection is dropped
  // even if no job follows.
  if (g.last_gridres != n) d.orb_sel = -1;
  // Nothing to do when the stored result was made for the same request. For the density of a model
  // with beta orbitals, spin and kind are not compared.
  if (g.last_gridres == n &&
      ((s == g.last_calc_orb && spin == g.last_type && kind == g.last_mode) ||
       (s == kSelDensity && g.last_calc_orb == kSelDensity && open)))
    return nullptr;
  // The kind picks the pair of coefficient sets for alpha and beta; kind 2 uses set 4 for both.
  static constexpr int kSets[3][2] = {{0, 1}, {2, 3}, {4, 4}};
  const int kk = std::clamp(kind, 0, 2);
  const Rows2<float>& alpha = p.mo_coefs[std::size_t(kSets[kk][0])];
  const Rows2<float>& beta = p.mo_coefs[std::size_t(kSets[kk][1])];
  // the coefficient sets the quantity reads must be there
  const bool needs_beta = (s >= 0 && spin == 1) || (s == kSelDensity && (spin == 1 || open)) ||
                          s == kSelSpin;
  const int nbasis = p.n_basis;
  // Selections without a meaning or without data are refused before any memory is touched. The
  // alpha set must have one column a basis function, because nbasis coefficients are read from a
  // row.
  if (s < kSelSpin || (s == kSelSpin && !open) || s >= p.n_orbitals || s == kSelNone ||
      !alpha.valid() || (needs_beta && !beta.valid()) || alpha.cols() != nbasis ||
      (s >= 0 && s >= (spin == 1 ? beta : alpha).rows()) || nbasis <= 0)
    return nullptr;

  std::unique_ptr<GridJob> job(new GridJob());
  State& j = *job->s_;
  j.sel = s, j.n = n, j.spin = spin, j.kind = kind, j.nbasis = nbasis;
  j.geom = geom_of(g);
  const int npts = g.points[0] * g.points[1] * g.points[2];
  Rows2<float>& table = g.basis_values;
  if (table.valid() && g.basis_complete && g.last_gridres == n) {
    // The flag is cleared with the move, so the grid does not claim a complete table while the job
    // holds it; apply() sets it again.
    j.table = std::move(table);  // with the job until it is put back
    j.basis_ready = true;
    g.basis_complete = 0;
  } else {
    if (table.valid()) {
      // Tested before the old table is given up: if the new one does not fit, the grid goes back
      // to the old resolution and keeps its table.
      if (!basis_table_fits(npts, nbasis)) {
        err << "Unable to allocate memory for " << npts << " points x " << nbasis
            << " basis functions\n";
        fall_back(m, g);
        return nullptr;
      }
      // Freed before the new allocation, so that both tables are not held at the same time.
      table.release();
      out << "allocating memory for " << npts << " points x " << nbasis << " basis functions\n";
    } else {
      out << "Allocating memory for " << npts << " points x " << nbasis << " basis functions\n";
    }
    g.basis_complete = 0;
    if (!basis_table_fits(npts, nbasis) || !j.table.alloc(npts, nbasis)) {
      err << "Unable to allocate memory for " << npts << " points x " << nbasis
          << " basis functions\n";
      return nullptr;
    }
    // Only a job that must fill its table needs the shells; a reused table skips them.
    j.shells = prepare_shells(m);
  }

  // Both densities become weighted sums of squares, so run() needs no cases for them. A closed
  // shell with 5 occupied orbitals is one term of weight 2; otherwise alpha and beta are separate
  // terms, and the spin density gives beta the weight -1.
  if (s == kSelDensity) {
    if (spin == 0 && !open) {
      j.terms.push_back({&alpha, occupied(p, p.homo_alpha, alpha), 2.0});
    } else {
      j.terms.push_back({&alpha, occupied(p, p.homo_alpha, alpha), 1.0});
      j.terms.push_back({&beta, occupied(p, p.homo_beta, beta), 1.0});
    }
  } else if (s == kSelSpin) {
    j.terms.push_back({&alpha, occupied(p, p.homo_alpha, alpha), 1.0});
    j.terms.push_back({&beta, occupied(p, p.homo_beta, beta), -1.0});
  } else {
    const float* c = (spin == 1 ? beta : alpha)[s];
    j.orbital.assign(c, c + nbasis);
  }
  for (DensityTerm& t : j.terms) {
    // The occupied rows are packed one after another in double, the layout and type that the
    // matrix product in run() expects.
    std::vector<double> coef(std::size_t(t.nocc) * std::size_t(nbasis), 0.0);
    for (int o = 0; o < t.nocc; ++o)
      for (int b = 0; b < nbasis; ++b) coef[std::size_t(o) * nbasis + b] = (*t.set)[o][b];
    j.coefs.push_back(std::move(coef));
    t.set = nullptr;  // the model's sets are not the job's to read
  }
  return job;
}

// False means that plane_done ended the work. A basis pass that did finish stays marked, so
// apply() can still save its table.
bool GridJob::run(const PlaneDone& plane_done) {
  State& j = *s_;
  if (!j.basis_ready) {
    if (!basis_stage(j.shells, j.geom, j.table, plane_done)) return false;
    j.basis_ready = true;
  }
  const int nbasis = j.nbasis, nz = j.geom.points[2];
  const int plane = j.geom.points[0] * j.geom.points[1];
  const Rows2<float>& table = j.table;
  // blocked products: a plane's rows in double times the occupied orbitals
  std::vector<double> phi, psi;
  int max_occ = 0;
  for (const DensityTerm& t : j.terms) max_occ = std::max(max_occ, t.nocc);
  if (!j.terms.empty()) {
    // Room for a single plane, used again for each k, so this memory does not grow with nz. psi is
    // sized for the term with the most orbitals.
    phi.resize(std::size_t(plane) * std::size_t(nbasis));
    psi.resize(std::size_t(plane) * std::size_t(std::max(max_occ, 1)));
  }
  j.values.assign(std::size_t(plane) * std::size_t(nz), 0.0);
  double* values = j.values.data();
  for (int k = 0; k < nz; ++k) {
    const int base = plane * k;  // i + nz j + ny nz k with equal axes
    if (j.terms.empty()) {
      const float* c = j.orbital.data();
      for (int q = 0; q < plane; ++q) values[base + q] = dot_row(c, table[base + q], nbasis);
    } else {
      for (int q = 0; q < plane; ++q) {
        const float* row = table[base + q];
        double* dst = phi.data() + std::size_t(q) * nbasis;
        for (int b = 0; b < nbasis; ++b) dst[b] = row[b];
      }
      for (std::size_t t = 0; t < j.terms.size(); ++t) {
        const int nocc = j.terms[t].nocc;
        // A term without orbitals adds nothing, and a row length of 0 is not valid for the matrix
        // product.
        if (nocc == 0) continue;
        // Multiplies points x functions by the transpose of orbitals x functions. Row q of psi
        // then holds the value of each occupied orbital at point q. The factor 0.0 makes the call
        // overwrite what the previous term left there.
        cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasTrans, plane, nocc, nbasis, 1.0, phi.data(),
                    nbasis, j.coefs[t].data(), nbasis, 0.0, psi.data(), nocc);
        for (int q = 0; q < plane; ++q) {
          const double* r = psi.data() + std::size_t(q) * nocc;
          double sum = 0.0;
          for (int o = 0; o < nocc; ++o) sum += r[o] * r[o];
          // Added rather than assigned, so that the terms build up; the weight -1 takes beta away
          // from alpha.
          values[base + q] += j.terms[t].weight * sum;
        }
      }
    }
    if (!plane_done("Grid values")) return false;
  }
  j.finished = true;
  return true;
}

int GridJob::apply(Model& m) {
  State& j = *s_;
  // The grid may have gone since the job was planned; the result is then dropped.
  if (!m.props || !m.props->disp || !m.props->disp->mo_grid) return 0;
  DispBlock& d = *m.props->disp;
  ValueGrid& g = *d.mo_grid;
  if (j.basis_ready && j.table.valid()) {
    // The table goes back even if the second pass was ended, so the next request at this
    // resolution need not fill it again. The flag and the resolution are set with it because
    // plan() tests both.
    g.basis_values = std::move(j.table);
    g.basis_complete = 1;
    g.last_gridres = j.n;
  }
  if (!j.finished) {
    // the values the grid holds no longer stand for the selection
    g.last_calc_orb = kSelNone;
    d.orb_sel = -1;
    // -1 tells that the basis table was completed but the values were not; 0 that neither was.
    return j.basis_ready ? -1 : 0;
  }
  // The copy does not enlarge its target: the grid's value array must already have room for all
  // points.
  std::copy(j.values.begin(), j.values.end(), g.values.data());
  // These four fields are what plan() compares to recognise a result it already has.
  g.last_calc_orb = j.sel;
  g.last_gridres = j.n;
  g.last_type = j.spin;
  g.last_mode = j.kind;
  d.orb_sel = j.sel;
  return int(j.values.size());
}

int calcmos(Model& m, GridProgress& progress, std::ostream& out, std::ostream& err) {
  std::unique_ptr<GridJob> job = GridJob::plan(m, out, err);
  if (!job) {
    // With no job the bar is still moved to its end.
    finish(progress, "Grid values");
    return 0;
  }
  progress.steps_done = job->first_step();
  // The result of run() is not needed here, since apply() sees from the job's state how far it
  // came.
  job->run(stepping(progress));
  return job->apply(m);
}

}  // namespace orvane
