// Thermochemistry of the frequency module.
#include "vibrations/thermo.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/linalg.h"
#include "framework/units.h"
#include "vibrations/vibrations.h"

namespace xal {

namespace {
// Moments below this count as zero and moments closer together than this count as equal. Atom,
// linear rotor and rotor type are all judged by it, so changing it moves all three at once.
constexpr double kRotorTol = 1e-5;  // amu bohr^2
}

// Works from the first three characters alone: a leading letter picks the family and the digits
// after it give the order n. "d3h" gives n = 3 and sigma 6, "s4" gives n = 4 and sigma 2, "c10v"
// is read as "c10" and gives 10.
int RotSigma(std::string_view group) {
  std::string g(group.substr(0, std::min<std::size_t>(3, group.size())));
  // Padding with blanks lets g[1] and g[2] be read for short or empty names; a blank is no digit,
  // so it adds nothing to n.
  g.resize(3, ' ');
  // The linear groups are settled first, since "*" would leave n at 0 further down.
  if (g == "c*v") return 1;
  if (g == "d*h") return 2;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  int n = (g[1] >= '1' && g[1] <= '9') ? g[1] - '0' : 0;
  if (n != 0 && digit(g[2])) n = 10 * n + (g[2] - '0');
  // cs, ch and ci carry a letter instead of an order; n = 1 stands for the identity as their only
  // rotation.
  if (n == 0 && g[0] == 'c' && (g[1] == 's' || g[1] == 'h' || g[1] == 'i')) n = 1;
  int sigma = 1;
  switch (g[0]) {
    case 'c': sigma = n; break;
    case 's': sigma = n / 2; break;  // S_2n: the rotations form C_n
    case 'd': sigma = 2 * n; break;
    case 't': sigma = 12; break;
    case 'o': sigma = 24; break;
    case 'i': sigma = 60; break;
    default: sigma = 1;
  }
  // A missing order, as in a bare "d", leaves sigma at 0, and "s1" gives 1 / 2 = 0. Raising it to
  // 1 matters because ThermoTerms divides by sigma inside a logarithm.
  return sigma < 1 ? 1 : sigma;
}

// Finds the centre of mass, builds the tensor about it in axes, then diagonalises in place, so
// axes holds first the tensor and afterwards the eigenvectors. totmass must be the nonzero sum of
// masses, or the centre is wrong.
void PrinInertia(int natoms, const double* xyz, const double* masses, double totmass,
                 double* axes, double* moments, int& rtype) {
  double c[3] = {0.0, 0.0, 0.0};
  for (int a = 0; a < natoms; ++a)
    for (int k = 0; k < 3; ++k) c[k] += masses[a] * xyz[3 * a + k];
  for (double& x : c) x /= totmass;
  InertiaTensor(natoms, masses, xyz, c, axes);
  double w[9];
  int info = 0;
  eigsym(axes, 3, w, w, moments, info);
  if (info != 0) {
    errstop_text(getivalf(key::iout), "\n  ***ERROR*** Unable to Diagonalize inertia tensor");
    errstop(9);
  }
  // Comparing neighbours is enough because the moments are ascending. A linear molecule has
  // moments like 0, 50, 50, so only the upper pair matches and it gets type 2; a single atom has
  // three zeros and gets type 1.
  const bool e12 = std::abs(moments[1] - moments[0]) < kRotorTol;
  const bool e23 = std::abs(moments[2] - moments[1]) < kRotorTol;
  rtype = (e12 && e23) ? 1 : (e12 || e23) ? 2 : 3;
}

// Evaluates one temperature and pressure and has no side effects on its inputs. The pressure
// enters only the translational entropy; the zero-point energy, moments and symmetry number do not
// depend on T or P.
ThermoValues ThermoTerms(int natoms, std::string_view group, const double* xyz,
                         const double* masses, double T, double P, int nimag, int nvib,
                         const double* freqs) {
  const double pi = physconst[0], hbar = physconst[2], c = physconst[3], amu = physconst[6];
  const double NA = physconst[8], kB = physconst[9], kcal = physconst[11], R = physconst[12];
  const double a0 = 1.0 / physconst[1];  // bohr radius in angstrom
  // The table holds the reduced constant, while the partition functions below are written with h
  // itself.
  const double h = 2.0 * pi * hbar;
  ThermoValues v;

  // Starting at nimag skips the imaginary modes, which stand first in the ascending list and have
  // no bound vibrational levels. Modes summing to 1000 cm-1 give half of that, 500 cm-1, or about
  // 1.43 kcal/mol.
  for (int i = nimag; i < nvib; ++i) v.zpe += freqs[i];
  v.zpe *= 0.5 * h * c * NA / kcal;

  double M = 0.0;
  for (int a = 0; a < natoms; ++a) M += masses[a];
  PrinInertia(natoms, xyz, masses, M, v.axes, v.moments, v.rtype);
  const double* I = v.moments;
  v.sigma = RotSigma(group);
  const std::string g3(group.substr(0, std::min<std::size_t>(3, group.size())));
  // The largest moment vanishes only when no atom lies away from the centre. This has to be known
  // before the linear test, because an atom also has I[0] near zero and would otherwise pass as a
  // linear rotor.
  const bool atom = I[2] < kRotorTol;
  const bool linear = !atom && (g3 == "c*v" || g3 == "d*h" || I[0] < kRotorTol);

  v.hvib = v.zpe;
  // Both sums divide by T, so at T = 0 they are skipped: the vibrational entropy stays 0 and the
  // vibrational enthalpy is the zero-point energy alone.
  if (T > 0.0) {
    double ss = 0.0, sh = 0.0;
    for (int i = nimag; i < nvib; ++i) {
      // x is the frequency in s^-1 and u the level spacing over kB T. The logarithm needs u above
      // zero, so the modes kept must be positive.
      const double x = freqs[i] * c, u = h * x / (kB * T);
      // The entropy of one oscillator in units of R. expm1 keeps digits for soft modes, where
      // exp(u) - 1 would cancel.
      ss += u / std::expm1(u) - std::log(-std::expm1(-u));
      sh += x / std::expm1(u);
    }
    v.svib = R * ss * 1000.0 / kcal;
    v.hvib = h * NA * sh / kcal + v.zpe;
  }
  v.rt = R * T / kcal;
  v.finite = T > 0.0;
  if (v.finite) {
    // Sackur-Tetrode entropy: the logarithm is of the translational partition function per
    // molecule at the pressure converted from atm to Pa, and the 2.5 holds 1.5 for the energy and
    // 1 for indistinguishable particles. The factor 1000 / kcal turns J into cal.
    v.strans = (std::log(std::pow(2.0 * pi * M * amu * kB * T / (h * h), 1.5) * kB * T /
                         (P * 101325.0)) + 2.5) * R * 1000.0 / kcal;
    // Common factor 8 pi^2 kB T / h^2, carrying moments from amu bohr^2 to kg m^2; a0 is in
    // angstrom, hence the 1e-20. Multiplied by a moment it has no unit.
    const double a = 8.0 * pi * pi * kB * T * amu * a0 * a0 * 1e-20 / (h * h);
    // A linear rotor has two equal moments, so I[2] serves for both, and two rotational degrees of
    // freedom add 1; the general rotor uses all three moments and adds 1.5. An atom takes neither
    // branch.
    if (linear)
      v.srot = (std::log(a * I[2] / v.sigma) + 1.0) * R * 1000.0 / kcal;
    else if (!atom)
      v.srot = (std::log(std::sqrt(pi * a * I[0] * a * I[1] * a * I[2]) / v.sigma) + 1.5) * R *
               1000.0 / kcal;
  }
  v.htrans = 1.5 * R * T / kcal;
  // Half an RT for each rotational degree of freedom: none, two or three.
  v.hrot = atom ? 0.0 : linear ? v.rt : 1.5 * v.rt;
  // The single RT is the PV term that turns energy into enthalpy. For a nonlinear molecule at
  // 298.15 K, RT is about 0.592, so everything apart from the vibrations comes to 4 RT, about 2.37
  // kcal/mol.
  v.htot = v.rt + v.hvib + v.htrans + v.hrot;
  v.stot = v.svib + v.strans + v.srot;
  // A single atom has no rotational entropy at any temperature.
  if (atom) v.srot = 0.0;
  return v;
}

// Runs the pressures inside the temperatures. With T 300 to 400 step 50 and P 1 to 2 step 1, the
// tables come as 300/1, 300/2, 350/1, 350/2, 400/1, 400/2. Every pair calls ThermoTerms afresh.
void ThermoChem(int natoms, std::string_view group, const double* xyz,
                std::span<const std::string> symbols, const double* masses, double T0, double Te,
                double Ts, double P0, double Pe, double Ps, int nimag, int nvib,
                const double* freqs) {
  const int iout = getivalf(key::iout), icon = getivalf(key::icon);
  double M = 0.0;
  for (int a = 0; a < natoms; ++a) M += masses[a];
  // Twelve asterisks fill the same width as the number they replace, so the units stay in line.
  const auto value = [](const char* label, double v, bool finite, const char* unit) {
    return "  " + std::string(label) + (finite ? fmt::F(v, 12, 3) : std::string(12, '*')) + unit;
  };

  double T = T0, P = P0;
  for (;;) {
    const ThermoValues v = ThermoTerms(natoms, group, xyz, masses, T, P, nimag, nvib, freqs);
    const bool atom = v.moments[2] < kRotorTol;
    // The lines are gathered once and then written to both units, which keeps the two copies
    // identical.
    std::vector<std::string> body;
    body.push_back("  This Molecule has " + fmt::I(nimag, 2) + " Imaginary Frequencies");
    body.push_back("  Zero point vibrational energy: " + fmt::F(v.zpe, 12, 3) + " kcal/mol");
    body.push_back("");
    for (int a = 0; a < natoms; ++a)
      body.push_back("  Atom " + fmt::I(a + 1, 4) + " Element " + symbols[a].substr(0, 2) +
                     " Has Mass " + fmt::F(masses[a], 10, 5));
    body.push_back("  Molecular Mass: " + fmt::F(M, 12, 6) + " amu");
    body.push_back("  Principal axes and moments of inertia in atomic units:");
    body.push_back("                          1           2           3");
    body.push_back("  Eigenvalues --   " + fmt::F(v.moments[0], 12, 5) + fmt::F(v.moments[1], 12, 5) +
                   fmt::F(v.moments[2], 12, 5));
    const char* xyzl[3] = {"X", "Y", "Z"};
    // The axes are stored by columns, so one printed row takes every third element: row X is
    // axes[0], axes[3], axes[6].
    for (int k = 0; k < 3; ++k)
      body.push_back(std::string(10, ' ') + xyzl[k] + std::string(10, ' ') + fmt::F(v.axes[k], 12, 5) +
                     fmt::F(v.axes[3 + k], 12, 5) + fmt::F(v.axes[6 + k], 12, 5));
    body.push_back("  Rotational Symmetry Number is " + fmt::I(v.sigma, 3));
    body.push_back(v.rtype == 1   ? "  The Molecule is a Spherical Top"
                   : v.rtype == 2 ? "  The Molecule is a Symmetric Top"
                                  : "  The Molecule is an Asymmetric Top");
    body.push_back(value(" Translational Enthalpy: ", v.htrans, true, " kcal/mol"));
    body.push_back(value(" Rotational Enthalpy:    ", v.hrot, true, " kcal/mol"));
    body.push_back(value(" Vibrational Enthalpy:   ", v.hvib, true, " kcal/mol"));
    body.push_back(value(" gas constant (RT):      ", v.rt, true, " kcal/mol"));
    body.push_back(value(" Translational Entropy:  ", v.strans, v.finite, "  cal/mol.K"));
    // An atom's rotational entropy is a true 0 even at T = 0, so it is printed as a number there.
    body.push_back(value(" Rotational Entropy:     ", v.srot, v.finite || atom, "  cal/mol.K"));
    body.push_back(value(" Vibrational Entropy:    ", v.svib, true, "  cal/mol.K"));
    body.push_back("");
    body.push_back(value(" Total Enthalpy:         ", v.htot, true, " kcal/mol"));
    body.push_back(value(" Total Entropy:          ", v.stot, v.finite, "  cal/mol.K"));

    const std::string head = "\n STANDARD THERMODYNAMIC QUANTITIES AT " + fmt::F(T, 8, 2) +
                             " K " + " AND " + fmt::F(P, 8, 2) + " ATM\n";
    for (int unit : {iout, icon}) {
      io::write_lines(unit, head);
      for (const std::string& l : body) io::write_line(unit, l);
    }

    // The limits are tested after the table is written, so the starting pair is printed even when
    // an end value lies below it.
    if (Ps != 0.0 && P < Pe) {
      P += Ps;
      continue;
    }
    // Each new temperature starts again from the first pressure.
    P = P0;
    if (Ts == 0.0 || T >= Te) break;
    T += Ts;
  }
}

}  // namespace xal
