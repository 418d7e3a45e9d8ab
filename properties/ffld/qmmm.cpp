// Layered QM/MM: the QMMM card (rdqmmm), its driver (qmmmdrv), the layer
// step with its layer file (qmmmstep), the QM-MM bonds and link atoms
// (qmmmlink) and the combination of the three calculations (qmmmcomb).
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/optcard.h"
#include "framework/pool.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "jobfiles/ckptfile.h"
#include "jobfiles/control.h"
#include "jobfiles/coordfile.h"
#include "jobfiles/derivfiles.h"
#include "jobfiles/fileio.h"
#include "jobfiles/symfile.h"
#include "properties/ffld/ffint.h"
#include "properties/ffld/ffvariant.h"
#include "properties/ffld/qmmm.h"

namespace xal {

namespace {

// Runs a layered QM/MM calculation one card at a time, cycling through states 0, 1 and 2. The
// driver sizes and carves the pool memory, then the layer step reloads what earlier cards left,
// checks that the preceding calculation fits the state, and passes its energy and gradient to the
// combination routine. That routine adds or subtracts them in running sums and swaps the geometry
// between the full and the model system. The sums, bonds and saved full system travel between
// cards in the layer file, while the named integer "nlink" tells a later card of the run that such
// a file is due. The control, coordinate and gradient files are then rewritten for the next
// calculation.
constexpr std::string_view kModule = "QM/MM module";
constexpr int kCtl = 1;        // .control, .coord, .sym
constexpr int kLayerUnit = 40;  // .qmmm
// Two atoms count as bonded while their distance stays below the combined link length divided by
// this ratio. For two carbons that limit is 2.93 / 0.85, about 3.45 bohr.
constexpr double kBondRatio = 0.85;
constexpr double kLinkMass = 1.00794;

// Link lengths (bohr) of Z 0..92: single-precision values, as held.
constexpr std::array<float, 93> kLinkLength{
    0.0f, 1.42f, 4.0f, 5.1f, 4.16f, 3.21f, 2.93f, 2.74f, 2.74f, 2.65f,
    6.0f, 5.86f, 5.67f, 5.01f, 4.35f, 4.16f, 3.87f, 3.78f, 8.0f, 7.37f,
    6.58f, 5.44f, 5.0f, 4.62f, 4.42f, 4.4f, 4.38f, 4.38f, 4.36f, 4.35f,
    4.72f, 4.72f, 4.62f, 4.58f, 4.44f, 4.35f, 9.0f, 8.16f, 7.22f, 6.12f,
    5.5f, 5.06f, 4.88f, 4.8f, 4.7f, 4.72f, 4.84f, 5.06f, 5.33f, 5.67f,
    5.3f, 5.33f, 5.18f, 5.03f, 9.0f, 8.88f, 7.48f, 6.4f, 6.0f, 6.0f,
    6.0f, 6.0f, 6.0f, 6.0f, 6.0f, 6.0f, 6.0f, 6.0f, 6.0f, 6.0f,
    6.0f, 6.0f, 5.44f, 5.06f, 4.92f, 4.84f, 4.76f, 4.76f, 4.88f, 5.06f,
    5.44f, 5.86f, 5.82f, 5.75f, 6.0f, 6.0f, 6.0f, 6.0f, 6.0f, 6.0f,
    6.0f, 6.0f, 6.0f};

// The path follows the job name, so an earlier job of the same name leaves its layer file in the
// same place; qmmmstep deals with that case.
std::string layer_path() { return jfio::job_file(".qmmm"); }

// The layer file: record 1 the state, record 2 the system and sums.
struct Layer {
  int state = 0;
  int N = 0, nQM = 0, nModel = 0;
  // Running sum over the cycle, complete only after the card at state 2.
  double Etotal = 0.0;
};
// The same template serves the reader and the writer, so the field order cannot differ between
// them. Changing a line here changes the file format in both directions. The array lengths come
// from the argument N, not from the stored count, so a reader must know N beforehand and compare
// l.N afterwards.
template <class Io>
void layer_records(Io& c, Layer& l, const QmmmArrays& a, std::size_t N) {
  // The state has a record of its own so that qmmm_layer_state can read it without knowing the
  // number of atoms.
  c.record();
  c.io(l.state);
  c.record();
  c.io(l.N);
  c.io(l.nQM);
  c.io(l.nModel);
  c.io(a.pairs.first(2 * N));
  c.io(a.factors.first(N));
  c.io(a.iz.first(N));
  c.io(a.saved_xyz.first(3 * N));
  for (std::string& s : a.saved_symbols.first(N)) c.io(s, 8);
  c.io(a.saved_charges.first(N));
  c.io(a.saved_masses.first(N));
  c.io(l.Etotal);
  c.io(a.comb.first(3 * N));
  c.io(a.hess.first(9 * N * N));
}

// One gradient line: 1X, I4, 2X, 3F15.7.
std::string grad_line(int atom, std::span<const double> g) {
  // Atom numbers start at 1 and the array at 0: atom 2 gives k = 3 and prints g[3] to g[5].
  const std::size_t k = 3 * std::size_t(atom - 1);
  return fmt::ff("(1X,I4,2X,3F15.7)", {atom, g[k], g[k + 1], g[k + 2]});
}
void print_gradient(int iout, std::string_view title, int natoms, std::span<const double> g) {
  io::write_line(iout, title);
  for (int i = 1; i <= natoms; ++i) io::write_line(iout, grad_line(i, g));
}

// The check of the cycle's order: the calculation before this card must
// be the one its state collects.
void check_order(int state, int N, int nModel, int natoms) {
  jfio::open_or_fail(kCtl, jfio::job_file(".control"), io::Status::Old, kModule);
  std::string wf;
  const bool have = cntrl_has_anywhere(kCtl, 9, "$wavefunc");
  if (have) {
    int iv = 0;
    double rv = 0.0;
    rdcntrl(kCtl, 9, "$wavefunc", 3, iv, rv, wf);
    // Trailing blanks would make the comparison with "ForceField" fail.
    wf = rtrim(wf);
  }
  jfio::close(kCtl);
  // The stored value has no blank, although the messages spell it "Force Field".
  const bool ff = wf == "ForceField";
  // With N = 100 and a model system of 13 atoms, state 0 wants 100 atoms and states 1 and 2 want
  // 13.
  const int want = state == 0 ? N : nModel;
  // State 2 accepts whatever wave function is named, as long as it is not the force field.
  const bool ok = have && (state == 2 ? !ff : ff) && natoms == want;
  if (ok) return;
  static constexpr const char* kNeeds[3] = {
      "the force-field energy and gradient of the full system",
      "the force-field energy and gradient of the model system",
      "the quantum-chemical energy and gradient of the model system"};
  const std::string found =
      !have ? std::string("no $wavefunc")
            : "$wavefunc " + (ff ? std::string("Force Field") : wf) + " with " + std::to_string(natoms) + " atoms";
  fatalerr(2, kModule,
           "The QMMM card at state " + std::to_string(state) + " needs " + kNeeds[state] + " (" +
               std::to_string(want) + " atoms) before it; found " + found);
}

// At states 1 and 2 the job's geometry must be the model system the
// layer step built from the saved full system, up to a common shift (the
// geometry step centres it): its gradient is added in that frame.
void check_model_frame(int nQM, int nModel, const QmmmArrays& a) {
  constexpr double kTol = 1e-3;  // bohr; the geometry step's symmetrisation moves atoms far less
  // Expected model geometry, rebuilt from the saved full system: the QM atoms first, then one link
  // atom per bond.
  std::vector<double> want(3 * std::size_t(nModel));
  std::copy_n(a.saved_xyz.begin(), 3 * std::size_t(nQM), want.begin());
  for (int l = 0; l < nModel - nQM; ++l) {
    const std::size_t i = std::size_t(a.pairs[2 * std::size_t(l)] - 1);
    const std::size_t j = std::size_t(a.pairs[2 * std::size_t(l) + 1] - 1);
    const double f = a.factors[std::size_t(l)];
    // This must stay the same formula as the link-atom placement in qmmmcomb, or valid model
    // geometries would be refused.
    for (std::size_t k = 0; k < 3; ++k)
      want[3 * std::size_t(nQM + l) + k] = a.saved_xyz[3 * i + k] + f * (a.saved_xyz[3 * j + k] - a.saved_xyz[3 * i + k]);
  }
  double shift[3] = {0.0, 0.0, 0.0};
  // The mean displacement is the common translation. If every atom moved by 0.5 bohr along x, the
  // shift is 0.5 and nothing remains below. A rotation is not removed, so it shows up as a
  // residual on the atoms.
  for (int m = 0; m < nModel; ++m)
    for (int k = 0; k < 3; ++k) shift[k] += (a.xyz[std::size_t(3 * m + k)] - want[std::size_t(3 * m + k)]) / nModel;
  for (int m = 0; m < nModel; ++m) {
    double d2 = 0.0;
    for (int k = 0; k < 3; ++k) {
      const double d = a.xyz[std::size_t(3 * m + k)] - want[std::size_t(3 * m + k)] - shift[k];
      d2 += d * d;
    }
    // The test is made per atom, so one displaced atom is not averaged away by many that fit.
    if (std::sqrt(d2) > kTol)
      fatalerr(2, kModule,
               "The geometry in <coord> is not the model system this QM/MM cycle built: atom " +
                   std::to_string(m + 1) + " lies " + fmt::ld({std::sqrt(d2)}).substr(1) +
                   " bohr from its place (after a common shift); a step between the QMMM cards turned or "
                   "changed the molecule");
  }
}

}  // namespace

// The table is indexed directly by atomic number. Z = 0 is accepted and gives 0.0, which makes the
// combined length zero in qmmmlink, so such an atom never forms a link.
double qmmm_link_length(int z) {
  if (z < 0 || z >= int(kLinkLength.size())) return -1.0;
  return double(kLinkLength[std::size_t(z)]);
}

// Reads just the first record and closes the unit again. The result is the state the next card
// will start from, not the one last carried out.
int qmmm_layer_state() {
  const std::string path = layer_path();
  CkptReader r(kLayerUnit, path, "Force Field module");
  if (!ckpt_open_records(r, kLayerUnit, path)) return -1;
  r.record();
  int state = 0;
  r.io(state);
  ckpt_close(kLayerUnit);
  return state;
}

namespace qmmm_card {
enum Word { kQmmm, kPrin, kWords };
constexpr OptTable<kWords> kTable{{.card = "qmmm", .routine = kModule, .first_is_card = true},
    "qmmmprin", {0, 1}};
}  // namespace qmmm_card

void rdqmmm(int inp, int&) {
  using namespace qmmm_card;
  OptCard<Word, kWords> c;
  c.read(inp, kTable);
  // The level is kept in the module state until qmmmstep reads it. The default of 2 prints the
  // headings (level 1) but not the bond list (3), the energies (4) or the gradients (5).
  ffld::module_state().qmmm_print = c.given(kPrin) ? c.i(kPrin) : 2;
}

// Tests every QM atom against every MM atom. Each bonded pair gets its own link atom, so an atom
// with two bonds across the boundary appears in two pairs.
void qmmmlink(int N, std::span<const int> bounds, std::span<const int> iz,
              std::span<const double> xyz, double ratio, std::span<int> pairs,
              std::span<double> factors, int& nQM, int& nModel) {
  nQM = bounds[1];
  // The element check happens while pairs are tested, so an unknown element stops the run before
  // its length can enter a square root.
  auto length = [&](int a) {  // atom a 0-based
    const double L = qmmm_link_length(iz[std::size_t(a)]);
    if (L < 0.0)
      fatalerr(4, kModule,
               "Atom " + std::to_string(a + 1) + " has atomic number " + std::to_string(iz[std::size_t(a)]) +
                   ", beyond the link-length table (elements up to 92)");
    return L;
  };
  const double LH = qmmm_link_length(1);
  int nlink = 0;
  for (int i = 0; i < nQM; ++i)
    for (int j = nQM; j < N; ++j) {
      const double Li = length(i), Lj = length(j);
      double d2 = 0.0;
      for (int k = 0; k < 3; ++k) {
        const double d = xyz[std::size_t(3 * i + k)] - xyz[std::size_t(3 * j + k)];
        d2 += d * d;
      }
      // The combined length is the geometric mean of the two link lengths.
      const double Lij = std::sqrt(Li * Lj);
      // Two carbons 2.9 bohr apart give 2.93 / 2.9 = 1.01 and are bonded; at 5.0 bohr the ratio is
      // 0.59 and they are not. Writing the test as a negation also skips a pair whose ratio is not
      // a number.
      if (!(Lij / std::sqrt(d2) > ratio)) continue;
      // The pair and factor arrays have room for N links, so this has to come before the writes.
      if (nlink == N) fatalerr(1, kModule, "Too many bonds between QM and MM layers!");
      pairs[2 * std::size_t(nlink)] = i + 1;
      pairs[2 * std::size_t(nlink) + 1] = j + 1;
      // Li cancels, leaving sqrt(LH / Lj), the fraction of the bond at which the link atom sits,
      // counted from the QM atom. For a carbon MM atom it is sqrt(1.42 / 2.93) = 0.696, about 2.02
      // bohr along a bond of 2.9.
      factors[std::size_t(nlink)] = std::sqrt(LH * Li) / Lij;
      ++nlink;
    }
  // Besides the count, the mere existence of this name tells later cards that the run already has
  // a layer file.
  setival(key::nlink, nlink);
  nModel = nQM + nlink;
  // Link atoms go into the slots after the QM atoms in arrays sized for N. With N = 6, five QM
  // atoms and two links would need seven slots.
  if (nModel > N)
    fatalerr(3, kModule,
             "Model system larger than the full system: " + std::to_string(nQM) + " QM atoms and " +
                 std::to_string(nlink) + " link atoms, " + std::to_string(N) + " atoms in all");
}

// Expects gradients, not forces, in g: N atoms at state 0 and nModel atoms at states 1 and 2. As
// an example, energies of 0.50 (full MM), 0.20 (model MM) and -40.00 (model QM) take Etotal
// through 0.50 and 0.30 to -39.70.
void qmmmcomb(int N, int nQM, int nModel, std::span<std::string> symbols,
              std::span<double> charges, std::span<double> masses, std::span<double> xyz,
              double E, double& Etotal, int iprint, std::span<double> saved_xyz,
              std::span<const double> g, std::span<double> G, std::span<const int> pairs,
              std::span<const double> factors, int& state) {
  const int iout = getivalf(key::iout);
  const std::size_t n3 = 3 * std::size_t(N);
  const int nlink = nModel - nQM;
  // Etotal is captured by reference, so the line shows the sum as already updated when this is
  // called.
  auto energies = [&](std::string_view what) {
    if (iprint >= 4) io::write_line(iout, fmt::ld({what, E, "  Total energy:", Etotal}));
  };
  // Adds s times the gradient of the model system into G: the QM atoms
  // directly, each link atom shared by the atoms of its bond.
  auto add_model = [&](double s) {
    for (std::size_t k = 0; k < 3 * std::size_t(nQM); ++k) G[k] += s * g[k];
    for (int l = 0; l < nlink; ++l) {
      const std::size_t i = std::size_t(pairs[2 * std::size_t(l)] - 1);
      const std::size_t j = std::size_t(pairs[2 * std::size_t(l) + 1] - 1);
      const std::size_t m = std::size_t(nQM + l);
      const double f = factors[std::size_t(l)];
      for (std::size_t k = 0; k < 3; ++k) {
        // A link atom is no free particle: its position is (1 - f) r_i + f r_j, so the chain rule
        // splits its gradient in those shares. With f = 0.696, a component of 0.010 gives 0.00304
        // to the QM atom and 0.00696 to the MM atom, and the total is kept.
        G[3 * i + k] += s * (1.0 - f) * g[3 * m + k];
        G[3 * j + k] += s * f * g[3 * m + k];
      }
    }
  };
  if (iprint >= 1) {
    io::write_line(iout, "");
    io::write_line(iout, "** QM/MM MODULE **");
    io::write_line(iout, "");
  }
  switch (state) {
    case 0: {
      if (iprint >= 1) {
        io::write_line(iout, " MM Calculation on FULL system");
        io::write_line(iout, " Generating Link Atoms and Preparing Model System");
      }
      // The copy has to precede the link atoms, which overwrite the MM slots of xyz from nQM on.
      std::copy_n(xyz.begin(), n3, saved_xyz.begin());
      std::copy_n(g.begin(), n3, G.begin());
      Etotal = E;
      energies(" MM energy:");
      if (iprint >= 5) print_gradient(iout, " MM Gradient (au) for full system is:", N, g);
      if (iprint >= 3) {
        io::write_line(6, " Bond Connectivity Data Between QM and MM Regions:");
        for (int l = 0; l < nlink; ++l)
          io::write_line(6, fmt::ff("(' Atom ',I4,' QM Connected to Atom ',I4,' MM','   bond factor ',F10.6)",
                                    {pairs[2 * std::size_t(l)], pairs[2 * std::size_t(l) + 1],
                                     factors[std::size_t(l)]}));
      }
      for (int l = 0; l < nlink; ++l) {
        const std::size_t i = std::size_t(pairs[2 * std::size_t(l)] - 1);
        const std::size_t j = std::size_t(pairs[2 * std::size_t(l) + 1] - 1);
        const std::size_t m = std::size_t(nQM + l);
        const double f = factors[std::size_t(l)];
        // Both ends are taken from the saved coordinates, because an earlier pass of this loop may
        // already have replaced the xyz slot of this bond's MM atom.
        for (std::size_t k = 0; k < 3; ++k)
          xyz[3 * m + k] = saved_xyz[3 * i + k] + f * (saved_xyz[3 * j + k] - saved_xyz[3 * i + k]);
        charges[m] = 1.0;
        masses[m] = kLinkMass;
        symbols[m] = pad("h", 8);
      }
      state = 1;
      break;
    }
    case 1:
      if (iprint >= 1) io::write_line(iout, " MM Calculation on MODEL system - modifying gradient");
      // Takes out the model system's force-field part, which the quantum-chemical result replaces
      // at the next state.
      Etotal -= E;
      energies(" MM energy:");
      if (iprint >= 5) print_gradient(iout, " MM Gradient (au) for model system is:", nModel, g);
      add_model(-1.0);
      state = 2;
      break;
    case 2:
      if (iprint >= 1) io::write_line(iout, " QM Calculation on MODEL system - modifying gradient");
      Etotal += E;
      energies(" QM energy:");
      if (iprint >= 5) print_gradient(iout, " QM Gradient (au) for model system is:", nModel, g);
      add_model(1.0);
      if (iprint >= 5) print_gradient(iout, " Final QM/MM gradient is:", N, G);
      if (iprint >= 1) io::write_line(iout, " Restoring FULL system");
      // Only the coordinates come back here. Labels, charges and masses are restored by qmmmstep,
      // which holds their saved copies.
      std::copy_n(saved_xyz.begin(), n3, xyz.begin());
      state = 0;
      break;
    default:
      break;
  }
}

// The checks of order, geometry and atom counts precede the first write, so a card refused by them
// leaves the job's files as they were. The state argument is purely a result; the starting state
// comes from the layer file or is 0.
void qmmmstep(int& n, int& N, int& nmol, int T, const QmmmArrays& a, int& state) {
  // 1. The symmetry file (read as the geometry step left it).
  {
    double R[9];
    std::string group;
    int nsym = n, t = T, f = 0, u = 0;
    RdSYM(T > 1, nsym, R, group, t, f, u, a.unique, a.symops, a.images);
  }
  // The layer file of this run's cycle (none at the run's first card).
  Layer l;
  const std::string path = layer_path();
  // The name is set by qmmmlink on the run's first card, so its absence marks that card.
  const bool first = !ivalexf(key::nlink);
  if (first && io::file_exists(path))
    warnmsg("**WARNING** in QM/MM module",
            "  the layer file " + path + " of an earlier job is not read: the QM/MM cycle starts at state 0");
  bool have_layer = false;
  if (!first) {
    CkptReader r(kLayerUnit, path, kModule, 5);
    if (ckpt_open_records(r, kLayerUnit, path)) {
      l.N = N;
      layer_records(r, l, a, std::size_t(N));
      r.done();
      ckpt_close(kLayerUnit);
      // The later code indexes arrays and the message table with these numbers, so their ranges
      // are checked along with the atom count.
      if (l.N != N || l.state < 0 || l.state > 2 || l.nQM < 1 || l.nQM > l.nModel || l.nModel > N)
        r.refuse("was not written for this system of " + std::to_string(N) + " atoms");
      have_layer = true;
      state = l.state;
    }
  }
  // The zero region sizes do no harm at state 0, where check_order compares with N, and qmmmlink
  // fills them in step 4.
  if (!have_layer) l = Layer{0, N, 0, 0, 0.0};
  // 2. What the calculation before this card left.
  jfio::open_or_fail(kCtl, jfio::job_file(".control"), io::Status::Old, kModule);
  const int natoms = ctl_int(kCtl, "$natoms");
  jfio::close(kCtl);
  // check_order opens .control on the same unit, so the file must be closed by now.
  check_order(l.state, N, l.nModel, natoms);
  // The cards at states 0 and 1 took the gradient they used away: a
  // gradient now is one a step after them wrote.
  const std::string grad_path = jfio::job_file(".grad");
  if (l.state == 1 && !io::file_exists(grad_path))
    fatalerr(2, kModule,
             "The QMMM card at state 1 needs the force-field gradient of the model system: no " + grad_path +
                 " since the QMMM card before it (an ffld card between the two QMMM cards is missing)");
  if (l.state == 2 && !io::file_exists(grad_path))
    fatalerr(2, kModule,
             "The QMMM card at state 2 needs the quantum-chemical gradient of the model system: no " +
                 grad_path + " since the QMMM card before it (a forc card after the SCF is missing)");
  if (n != natoms)
    fatalerr(2, kModule,
             "The symmetry file holds " + std::to_string(n) + " atoms, the control file " +
                 std::to_string(natoms));
  jfio::open_or_fail(kCtl, jfio::job_file(".control"), io::Status::Old, kModule);
  const double E = ctl_real(kCtl, "$energy");
  jfio::close(kCtl);
  // 3. The current system.
  jfio::open_or_fail(kCtl, jfio::job_file(".coord"), io::Status::Old, kModule);
  RdCoordF(kCtl, n, a.symbols, a.xyz.data(), 0, a.bounds, a.charges.data(), a.masses.data());
  jfio::close(kCtl);
  // State 0 is exempt because a new cycle may begin from a full system that has moved since the
  // last one.
  if (have_layer && l.state != 0) check_model_frame(l.nQM, l.nModel, a);
  // 4. The regions and link atoms, once per run.
  if (!have_layer) {
    GetAtNo(N, a.symbols, a.iz.data());
    std::copy_n(a.symbols.begin(), N, a.saved_symbols.begin());
    std::copy_n(a.charges.begin(), N, a.saved_charges.begin());
    std::copy_n(a.masses.begin(), N, a.saved_masses.begin());
    // Later cards take the pairs and factors from the layer file, so the bonds across the boundary
    // and the link positions along them stay fixed while the geometry changes during the run.
    qmmmlink(N, a.bounds, a.iz, a.xyz, kBondRatio, a.pairs, a.factors, l.nQM, l.nModel);
  }
  // 5. The gradient, sign reversed (.grad holds forces).
  RdGRAD(n, a.grad.data(), "save");
  // For a model system just the first 3n entries are in use; n may be smaller than N.
  for (double& v : a.grad.first(3 * std::size_t(n))) v = -v;
  // 6. The combination.
  const int iprint = ffld::module_state().qmmm_print;
  qmmmcomb(N, l.nQM, l.nModel, a.symbols, a.charges, a.masses, a.xyz, E, l.Etotal, iprint,
           a.saved_xyz, a.grad, a.comb, a.pairs, a.factors, l.state);
  state = l.state;
  // 7. The layer file, then the job's files for the next calculation.
  {
    CkptOut out;
    layer_records(out, l, a, std::size_t(N));
    ckpt_write_records(kLayerUnit, path, out, kModule);
  }
  const bool full = state == 0;
  if (full) {
    n = N;
    // The QM region is written as the first molecule and the MM region as the second. Without MM
    // atoms a single molecule remains and the third bound is not needed.
    nmol = l.nQM < N ? 2 : 1;
    a.bounds[0] = 0;
    a.bounds[1] = l.nQM;
    a.bounds[2] = N;
    std::copy_n(a.saved_symbols.begin(), N, a.symbols.begin());
    std::copy_n(a.saved_charges.begin(), N, a.charges.begin());
    std::copy_n(a.saved_masses.begin(), N, a.masses.begin());
    // The sign is turned on a copy, so comb keeps holding gradients.
    std::vector<double> forces(a.comb.begin(), a.comb.begin() + 3 * std::ptrdiff_t(N));
    for (double& v : forces) v = -v;
    WrGRAD(N, forces.data());
  } else {
    n = l.nModel;
    nmol = 1;
    a.bounds[0] = 0;
    a.bounds[1] = n;
  }
  jfio::open_or_fail(kCtl, jfio::job_file(".control"), io::Status::Old, kModule);
  wrcntrl(kCtl, 6, "$print", 1, iprint, 0.0, "");
  wrcntrl(kCtl, 7, "$natoms", 1, n, 0.0, "");
  // The combined energy replaces $energy only when the cycle is complete; the partial sums stay in
  // the layer file.
  if (full) wrcntrl(kCtl, 7, "$energy", 2, 0, l.Etotal, "");
  jfio::close(kCtl);
  WrCoord(n, a.symbols, a.xyz.data(), nmol, a.bounds, a.charges.data(), a.masses.data());
  // The gradient just used is in the sums now; the next card must find
  // the model system's (force-field after state 0, quantum-chemical after
  // state 1).
  if (state != 0) {
    std::error_code ec;
    // A file that is already gone is no error, so a false return counts only if the file still
    // exists. The error code argument keeps a failure from throwing.
    if (!std::filesystem::remove(grad_path, ec) && io::file_exists(grad_path))
      fatalerr(2, kModule, "Cannot remove " + grad_path + ", the gradient this card used");
  }
  setival(key::na, n);
  // The masses in the pool must follow the switch of system, since link atoms occupy slots that
  // held MM atoms.
  if (ivalexf(key::mass)) std::copy_n(a.masses.begin(), n, bl(getivalf(key::mass)));
}

void qmmmdrv(int nfree, double*, int& result) {
  const int iout = getivalf(key::iout);
  jfio::open_or_fail(kCtl, jfio::job_file(".control"), io::Status::Old, kModule);
  int nmol = ctl_int(kCtl, "$nmol");
  jfio::close(kCtl);
  jfio::open_or_fail(kCtl, jfio::job_file(".sym"), io::Status::Old, kModule);
  int n = ctl_int(kCtl, "$natoms");
  const int T = ctl_int(kCtl, "$ntrans");
  jfio::close(kCtl);
  // Stored at the run's first card, when n is still the full system. Later cards may find the
  // smaller model system in .sym, so N cannot be taken from there again.
  if (!ivalexf(key::nqmmm)) setival(key::nqmmm, n);
  int N = getivalf(key::nqmmm);
  if (n < 1 || n > N || T < 1)
    fatalerr(2, kModule,
             "The system of " + std::to_string(n) + " atoms and " + std::to_string(T) +
                 " symmetry operations is not a QM/MM system of " + std::to_string(N) + " atoms");
  const long long m = N, t = T;
  // Two blocks of 9 N^2 words dominate: 100 atoms and one operation need 2200 + 9 + 100 + 10 +
  // 180000 = 182319 words. The 64-bit type matters, as 18 N^2 alone passes the int range from
  // 10923 atoms on.
  const long long need = 22 * m + 9 * t + m * t + 10 + 18 * m * m;
  if (need > nfree) {
    const long long lcore = ivalexf(key::lcore) ? getivalf(key::lcore) : nfree;
    // The hint asks for the words already in use, lcore - nfree, plus the need. The size in bytes
    // is capped to fit an int.
    errstopi(int(std::min<long long>(8 * need, INT_MAX)), 5, "QM/MM", memory_card_hint(lcore - nfree + need));
  }
  PoolWord first = 0;
  getmem(need, first);
  // The Hessian block is not filled at the first card, so the zeros written to the layer file come
  // from here.
  std::fill_n(bl(first), std::size_t(need), 0.0);
  ffld::PoolCarver cv{first};
  // The labels are strings and cannot live in the pool of reals. These vectors must outlast the
  // spans in the array structure that point to them.
  std::vector<std::string> symbols(std::size_t(N), std::string(8, ' '));
  std::vector<std::string> saved(std::size_t(N), std::string(8, ' '));
  QmmmArrays a;
  a.xyz = cv.reals(3 * m);
  a.bounds = cv.ints(2 * m, m);
  a.iz = cv.ints(m);
  a.charges = cv.reals(m);
  a.masses = cv.reals(m);
  a.symops = cv.reals(9 * t);
  a.images = cv.ints(m * t);
  a.unique = cv.ints(m);
  a.saved_xyz = cv.reals(3 * m);
  a.saved_charges = cv.reals(m);
  a.saved_masses = cv.reals(m);
  a.grad = cv.reals(3 * m);
  a.comb = cv.reals(3 * m);
  a.hess = cv.reals(9 * m * m);
  cv.reals(9 * m * m);  // the second Hessian-sized block
  a.pairs = cv.ints(2 * m);
  a.factors = cv.reals(m);
  a.symbols = symbols;
  a.saved_symbols = saved;
  int state = 0;
  qmmmstep(n, N, nmol, T, a, state);
  // The pool views are invalid from here on, so the state was passed out through a plain int.
  relmem(1);

  int nreq = 0, nmark = 0;
  PoolWord lastw = 0, avail = 0, highw = 0, basem1 = 0;
  memstat(nreq, nmark, lastw, avail, highw, basem1);
  io::write_line(iout, "");
  io::write_line(iout, " QM/MM memory status:");
  io::write_line(iout, fmt::ff("(' memory needed=',I9,' high water=',I9,' total available memory=',I9)",
                               {need, highw, avail}));
  result = state;
}

CardOptions card_options_qmmm() { return qmmm_card::kTable.options(); }

}  // namespace xal
