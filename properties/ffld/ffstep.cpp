// The force-field step (uffstep, sybstep), the steepest-descent
// pre-optimisation (uffsd, sybsd) and the link atoms of a QM/MM model
// system (fflink): one design for both force fields (ffvariant.h).
#include <cmath>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/units.h"
#include "jobfiles/fileio.h"
#include "properties/ffld/ffcard.h"
#include "properties/ffld/ffint.h"
#include "properties/ffld/ffvariant.h"

namespace xal {

namespace {

using ffld::at;

constexpr std::string_view kModule = "Force Field module";
constexpr int kXlbUnit = 40;

// UFF works with fixed factors; Sybyl with the bohr-per-angstrom value B
// of the physical constants.
constexpr double kUffBohr = 0.529177;                  // angstrom per bohr
constexpr double kUffInvBohr = 1.8897268777743552;     // 1 / 0.529177
// Takes a second derivative from kcal/mol per square angstrom to hartree per square bohr, so the
// length factor enters squared.
constexpr double kUffHessFactor = 4.462530946234944e-4;  // 0.0015936 * 0.529177^2
// The minus sign means that the vector left in a.grad has the opposite sign to the one the kernel
// returned. The descent and the Hessian use the kernel's own sign, before this factor is applied.
constexpr double kUffGradFactor = -8.432964672e-4;       // -0.0015936 * 0.529177
constexpr double kKcalHartree = 0.0015936;             // hartree per kcal/mol

// Each coordinate is moved this far both ways, so the gradient difference is divided by 0.002.
constexpr double kHessStep = 0.001;  // angstrom
// The limit applies to the norm of the whole 3n vector, not to each atom's own move.
constexpr double kSdMaxStep = 0.2;   // angstrom: longest pre-optimisation step
constexpr int kSdMaxTrials = 1000;   // 200 angstrom along one direction

// Unit factors of one variant.
struct Factors {
  // to_ang and to_bohr are reciprocals: coordinates are multiplied by the first on entry to a step
  // and by the second on exit.
  double to_ang, to_bohr, hess, grad;
};
template <class F>
Factors factors() {
  if constexpr (F::kUff) {
    return {kUffBohr, kUffInvBohr, kUffHessFactor, kUffGradFactor};
  } else {
    // B is bohr per angstrom, so lengths divide by it on the way in, a gradient is divided by it
    // once and a Hessian twice.
    const double B = getrvalf(key::angs);
    return {1.0 / B, B, kKcalHartree / (B * B), -kKcalHartree / B};
  }
}

// A line search along one fixed direction: the gradient is computed once, at the start, and the
// same displacement is repeated while the energy falls. Coordinates are in angstrom and are
// changed in place; g and copy are work space of at least 3n.
template <class K>
void steepest_descent(const K& f, int n, double cutoff, int iprint, std::span<double> xyz,
                      std::span<const int> itype, std::span<const int> iconn,
                      std::span<double> dist, std::span<const double> rpar,
                      std::span<const double> kpar, const FFCounts& cnt, std::span<double> g,
                      std::span<double> copy) {
  const int iout = ffld::out_unit();
  const std::size_t n3 = 3 * std::size_t(n);
  if (iprint >= 1) io::write_line(iout, " Starting with Steepest Descent");
  double elow = 0.0;
  f.eg(n, cutoff, 0, xyz, itype, iconn, dist, rpar, kpar, cnt, elow, g);
  double g2 = 0.0;
  for (std::size_t k = 0; k < n3; ++k) g2 += g[k] * g[k];
  const double glen = std::sqrt(g2);
  // Long vectors are only shortened, never stretched: a norm of 0.5 is scaled by 0.4 to 0.2, while
  // a norm of 0.05 is used as the displacement unchanged.
  if (glen > kSdMaxStep)
    for (std::size_t k = 0; k < n3; ++k) g[k] *= kSdMaxStep / glen;
  int trials = 0;
  for (;;) {
    // Saved before the move, so that copy holds the best geometry so far if this trial is
    // rejected.
    std::copy_n(xyz.begin(), n3, copy.begin());
    for (std::size_t k = 0; k < n3; ++k) xyz[k] -= g[k];
    double e = 0.0;
    f.e(n, cutoff, 0, xyz, itype, iconn, dist, rpar, kpar, cnt, e);
    // Written as a negation so that a NaN energy ends the search too; an equal energy also counts
    // as no gain.
    if (!(e < elow)) break;
    elow = e;
    if (++trials == kSdMaxTrials) {
      // The last trial did lower the energy, so it must go into copy, or the restore after the
      // loop would undo it.
      std::copy_n(xyz.begin(), n3, copy.begin());
      warnmsg("**WARNING** in Force Field module",
              "  steepest descent stopped after " + std::to_string(kSdMaxTrials) +
                  " steps along one direction with the energy still falling");
      break;
    }
  }
  std::copy_n(copy.begin(), n3, xyz.begin());
  if (iprint >= 1) io::write_line(iout, " End of Steepest Descent");
}

// Types and bonds from the builder file when there is one; false when
// there is none.
template <class F>
bool builder_setup(const F&, int n, int iprint, const FFArrays& a, bool model) {
  const std::string path = jfio::job_file(".xlb");
  // Without a builder file the caller falls back on automatic typing.
  if (!jfio::try_open(kXlbUnit, path, io::Status::Old)) return false;
  ffld::FFModuleState& s = ffld::module_state();
  // The flag outlives the step. A model system takes the link-atom branch only after a read for
  // all atoms has set it; until then even a model is read with all n atoms.
  bool& full = s.full_read[F::kVariant];
  if (full && model) {
    const int nlink = getivalf(key::nlink);
    // At least one real atom must remain for the link atoms to bond to.
    if (nlink < 0 || nlink >= n)
      fatalerr(9, kModule, "The QM/MM model system of " + std::to_string(n) + " atoms cannot hold " +
                               std::to_string(nlink) + " link atoms");
    // Real atoms come first and link atoms fill the last nlink places; fflink relies on this
    // order.
    const int m = n - nlink;
    rdxlbff(kXlbUnit, F::kName, n, m, a.itype, a.iconn, a.iz.first(std::size_t(m)));
    fflink(F::kName, n, nlink, a.xyz, a.itype, a.iconn);
  } else {
    rdxlbff(kXlbUnit, F::kName, n, n, a.itype, a.iconn, a.iz);
    full = true;
  }
  jfio::close(kXlbUnit);
  if constexpr (F::kUff) {
    if (iprint >= 3) ffld::print_setup_tables(ffld::out_unit(), true, n, a.itype, a.iconn);
    // Nothing below checks coincident atoms on this road.
    for (int j = 1; j < n; ++j)
      for (int i = 0; i < j; ++i) {
        double d2 = 0.0;
        for (int k = 0; k < 3; ++k) {
          const double d = a.xyz[std::size_t(3 * i + k)] - a.xyz[std::size_t(3 * j + k)];
          d2 += d * d;
        }
        ffld::check_apart(i, j, std::sqrt(d2));
      }
  }
  return true;
}

// Runs one step: set-up when ffstate is 0, then the optional Hessian, then energy and gradient.
// The coordinates are held in angstrom throughout and go back to bohr before any return or the
// final error stop.
template <class F>
void ff_step(const F& f, int n, int& jobtype, double cutoff, int iprint, const FFArrays& a,
             FFCounts& cnt, double& energy, int& ffstate, int& ierr, bool model) {
  const Factors u = factors<F>();
  const std::size_t n3 = 3 * std::size_t(n);
  const std::span<double> x = a.xyz.first(n3);
  ierr = 0;
  for (double& v : x) v *= u.to_ang;
  if (ffstate == 0) {
    bool typed = builder_setup(f, n, iprint, a, model);
    if (!typed) {
      ffld::FFModuleState& s = ffld::module_state();
      std::vector<int> nbond(static_cast<std::size_t>(n)), freev(static_cast<std::size_t>(n));
      f.type(n, iprint, a.iz, x, a.dist, nbond, freev, a.itype, a.iconn, ierr, s.fld_from_card);
      // Cleared once used, so that a later typing does not delete a .fld file that did not come
      // from the card.
      s.fld_from_card = false;
    }
    if (ierr >= 0) {
      f.param(n, iprint, x, a.itype, a.iconn, a.dist, a.rpar, a.kpar, cnt);
      // The tens digit of jobtype asks for the pre-optimisation and the units digit for the
      // Hessian, so 11 does both. The relaxed coordinates stay in x for the rest of the step.
      if (jobtype >= 10)
        steepest_descent(f.kernels(), n, cutoff, iprint, x, a.itype, a.iconn, a.dist, a.rpar, a.kpar, cnt,
                         a.grad, a.grad2);
    }
  }
  if (ierr >= 0) {
    const auto k = f.kernels();
    // Counted only after a successful set-up; a failed typing leaves the counter at 0.
    ++ffstate;
    const int iout = ffld::out_unit();
    if (jobtype == 1 || jobtype == 11) {
      // Central differences of analytic gradients, H(i, k) = dg(k)/dx(i).
      if (iprint >= 2) io::write_line(iout, F::kHessianBanner);
      const std::span<double> H = a.hess.first(n3 * n3);
      std::fill(H.begin(), H.end(), 0.0);
      double e = 0.0;
      for (std::size_t i = 0; i < n3; ++i) {
        // The moves +h, -2h and +h bring the coordinate back to its start, apart from rounding,
        // before the next one is displaced.
        x[i] += kHessStep;
        k.eg(n, cutoff, 0, x, a.itype, a.iconn, a.dist, a.rpar, a.kpar, cnt, e, a.grad2);
        x[i] -= 2.0 * kHessStep;
        k.eg(n, cutoff, 0, x, a.itype, a.iconn, a.dist, a.rpar, a.kpar, cnt, e, a.grad);
        x[i] += kHessStep;
        for (std::size_t k = 0; k < n3; ++k) H[i + k * n3] = (a.grad2[k] - a.grad[k]) / (2.0 * kHessStep);
      }
      // Numerical noise makes the two triangles differ slightly, so each pair is replaced by its
      // mean: 2.00 and 2.02 both become 2.01.
      for (std::size_t i = 0; i < n3; ++i)
        for (std::size_t k = i + 1; k < n3; ++k) H[i + k * n3] = H[k + i * n3] = 0.5 * (H[i + k * n3] + H[k + i * n3]);
      if (iprint >= 2) io::write_line(iout, "  Hessian Calculation Complete");
      for (double& h : H) h *= u.hess;
    }
    if (jobtype >= 0) {
      // Must follow the Hessian, which uses a.grad as scratch and would overwrite the final
      // gradient.
      k.eg(n, cutoff, iprint, x, a.itype, a.iconn, a.dist, a.rpar, a.kpar, cnt, energy, a.grad);
      for (std::size_t k = 0; k < n3; ++k) a.grad[k] *= u.grad;
      if (F::kUff && iprint >= 5) {
        io::write_line(iout, " Force Field Cartesian Gradient (au) is:");
        for (int i = 0; i < n; ++i)
          io::write_line(iout, fmt::ff("(1X,I4,2X,3F15.7)", {i + 1, a.grad[3 * std::size_t(i)],
                                                            a.grad[3 * std::size_t(i) + 1],
                                                            a.grad[3 * std::size_t(i) + 2]}));
      }
    }
  }
  // Done before the error check, so the caller's coordinates are in bohr again even when typing
  // has failed.
  for (double& v : x) v *= u.to_bohr;
  if (ierr < 0) fatalerr(5, kModule, "Unable To Fully Assign Atomic Connectivity/Bond Orders");
}

}  // namespace

void uffstep(int n, int& jobtype, int maxbend, int maxtors, int maxoop, double cutoff, int iprint,
             const FFArrays& a, const UffBends& bends, const UffTors& tors, const UffInvs& invs,
             FFCounts& cnt, double& energy, int& ffstate, int& ierr, bool qmmm_model) {
  ff_step(ffld::UffField{maxbend, maxtors, maxoop, bends, tors, invs}, n, jobtype, cutoff, iprint,
          a, cnt, energy, ffstate, ierr, qmmm_model);
}

// Takes no inversion arrays or capacity, as the Sybyl terms here are bends and torsions only.
void sybstep(int n, int& jobtype, int maxbend, int maxtors, double cutoff, int iprint,
             const FFArrays& a, const SybBends& bends, const SybTors& tors, FFCounts& cnt,
             double& energy, int& ffstate, int& ierr, bool qmmm_model) {
  ff_step(ffld::SybField{maxbend, maxtors, bends, tors}, n, jobtype, cutoff, iprint, a, cnt,
          energy, ffstate, ierr, qmmm_model);
}

// Does no unit conversion: xyz must already be in angstrom, and the types, bonds and terms must be
// set up.
void uffsd(int n, double cutoff, int iprint, std::span<double> xyz, std::span<const int> itype,
           std::span<const int> iconn, std::span<double> dist, std::span<const double> rpar,
           std::span<const double> kpar, const UffBendsIn& bends, const UffTorsIn& tors,
           const UffInvsIn& invs, const FFCounts& cnt, std::span<double> grad,
           std::span<double> copy) {
  steepest_descent(ffld::UffKernels{bends, tors, invs}, n, cutoff, iprint, xyz, itype, iconn, dist,
                   rpar, kpar, cnt, grad, copy);
}

void sybsd(int n, double cutoff, int iprint, std::span<double> xyz, std::span<const int> itype,
           std::span<const int> iconn, std::span<double> dist, std::span<const double> rpar,
           std::span<const double> kpar, const SybBendsIn& bends, const SybTorsIn& tors,
           const FFCounts& cnt, std::span<double> grad, std::span<double> copy) {
  steepest_descent(ffld::SybKernels{bends, tors}, n, cutoff, iprint, xyz, itype, iconn, dist, rpar,
                   kpar, cnt, grad, copy);
}

// Gives each link atom a hydrogen type and a single bond to its nearest real atom. Only distances
// are compared, and link atoms are never candidates for each other.
void fflink(std::string_view name, int n, int nlink, std::span<const double> xyz,
            std::span<int> itype, std::span<int> iconn) {
  // Hydrogen's number in each type table. The test is case-sensitive, and any name not starting
  // with "UFF" is taken as Sybyl.
  const int hydrogen = name.substr(0, 3) == "UFF" ? 1 : 13;
  const int nreal = n - nlink;
  for (int l = nreal; l < n; ++l) {
    itype[std::size_t(l)] = hydrogen;
    // A squared distance: a real atom about 1000 length units away or farther is not accepted.
    double best = 999999.0;
    int nearest = -1;
    for (int i = 0; i < nreal; ++i) {
      double d2 = 0.0;
      for (int k = 0; k < 3; ++k) {
        const double d = xyz[std::size_t(3 * l + k)] - xyz[std::size_t(3 * i + k)];
        d2 += d * d;
      }
      // The strict comparison keeps the lower-numbered atom when two are equally near.
      if (d2 < best) {
        best = d2;
        nearest = i;
      }
    }
    // Both triangles are set to keep the bond matrix symmetric; if no atom was near enough, the
    // link atom gets no bond here.
    if (nearest >= 0) iconn[at(n, l, nearest)] = iconn[at(n, nearest, l)] = kBondSingle;
  }
}

}  // namespace xal
