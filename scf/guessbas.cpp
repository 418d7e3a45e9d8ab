// Minimal bases of the guess: the extended-Hückel guess in the MINI basis
// (H-Kr) and the semi-empirical guess basis with STO-3G core shells.
#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "framework/fatal.h"
#include "framework/depot.h"
#include "framework/linalg_lapack.h"
#include "integrals/onel/symovl.h"
#include "properties/semi/semi.h"
#include "scf/guessbas.h"

namespace xal {

namespace {

#include "scf/guessbas_data.inc"

constexpr int kSlots = 8;                                // 1s 2s 2p 3s 3p 3d 4s 4p
constexpr int kSlotL[kSlots] = {0, 0, 1, 0, 1, 2, 0, 1};  // angular momentum
// Kept with an ECP of at most this many core electrons (4p always).
constexpr int kSlotKeep[kSlots] = {0, 2, 4, 10, 12, 18, 28, 1000};
// Indexed by l: the type word ShellWriter stores in inx, and the function count. Five functions
// for l = 2 means spherical d shells.
constexpr int kTypeOfL[3] = {1, 2, 4};
constexpr int kFunOfL[3] = {1, 3, 5};

// Orbital energies (hartree) by element 1..36 and slot.
constexpr double kOrbEnergy[36][kSlots] = {
    {-0.465916, 0, 0, 0, 0, 0, 0, 0},
    {-0.90357, 0, 0, 0, 0, 0, 0, 0},
    {-2.422829, -0.279304, 0, 0, 0, 0, 0, 0},
    {-4.591835, -0.513627, 0, 0, 0, 0, 0, 0},
    {-7.416834, -0.891628, -0.252907, 0, 0, 0, 0, 0},
    {-11.020563, -1.570573, -0.428885, 0, 0, 0, 0, 0},
    {-15.325799, -1.756129, -0.506597, 0, 0, 0, 0, 0},
    {-20.386997, -2.331496, -0.598205, 0, 0, 0, 0, 0},
    {-26.068735, -2.985961, -0.683673, 0, 0, 0, 0, 0},
    {-32.451588, -3.706065, -0.788891, 0, 0, 0, 0, 0},
    {-40.074932, -5.154367, -1.434512, -0.292504, 0, 0, 0, 0},
    {-48.512287, -6.781596, -2.161397, -0.468408, 0, 0, 0, 0},
    {-57.829178, -8.63114, -3.022587, -0.802662, -0.164042, 0, 0, 0},
    {-67.995476, -10.70047, -4.012623, -1.098415, -0.411265, 0, 0, 0},
    {-79.14601, -13.08159, -5.233941, -1.348559, -0.701771, 0, 0, 0},
    {-91.12196, -15.65504, -6.547538, -1.694185, -0.723996, 0, 0, 0},
    {-103.92151, -18.418398, -7.95622, -2.084615, -1.009493, 0, 0, 0},
    {-117.5444, -21.358246, -9.460837, -2.516512, -1.334499, 0, 0, 0},
    {-132.33923, -24.839552, -11.397251, -3.347961, -1.991929, 0, -0.254409, 0},
    {-148.03307, -28.578478, -13.493911, -4.247686, -2.711279, 0, -0.374117, 0},
    {-164.45087, -32.346054, -15.535304, -4.795401, -3.242324, -0.257829, -0.414754, 0},
    {-181.65463, -36.254303, -17.624975, -5.616482, -3.757875, -0.133571, -0.449426, 0},
    {-199.70396, -40.366432, -19.828793, -6.329798, -4.36673, -0.469184, -0.484195, 0},
    {-218.31168, -44.37943, -21.841278, -6.809701, -4.605132, -0.281967, -1.895494, 0},
    {-238.43123, -49.24475, -24.587141, -7.807043, -5.428726, -0.56515, -0.523072, 0},
    {-258.2347, -53.16153, -26.319895, -8.023329, -5.499988, -0.049046, -0.31074, 0},
    {-280.60608, -58.94248, -29.847792, -9.454347, -6.720678, -0.578035, -0.545504, 0},
    {-302.99164, -64.12978, -32.657177, -10.361886, -7.401197, -0.561515, -0.561114, 0},
    {-325.81992, -69.10356, -35.176105, -10.874598, -7.783351, -0.256016, -0.295559, 0},
    {-350.244, -75.03566, -38.56085, -12.118547, -8.820094, -0.600325, -0.597233, 0},
    {-375.5538, -81.23282, -42.117474, -13.562466, -10.047872, -1.024855, -0.896877, -0.206303},
    {-401.76947, -87.683426, -45.84387, -15.094889, -11.367013, -1.474775, -1.182361, -0.465852},
    {-428.50122, -94.03361, -49.370136, -16.392242, -12.464297, -1.649213, -1.344897, -1.086296},
    {-456.96634, -101.43723, -53.80466, -18.442984, -14.278644, -2.498531, -1.815381, -0.835453},
    {-485.88885, -108.67432, -58.08779, -20.247791, -15.864684, -3.066315, -2.115744, -1.128048},
    {-515.7487, -116.21944, -62.514256, -22.141157, -17.535221, -3.670878, -2.470728, -1.449823},
};

constexpr int kMaxMiniZ = 36;

// The MINI shells of element z, in slot order.
std::span<const MiniShell> mini_shells(int z) {
  // Takes the run of equal z, so the shells of an element must stand together in kMiniShells. An
  // element without any gives an empty span.
  const auto* first = std::find_if(std::begin(kMiniShells), std::end(kMiniShells),
                                   [&](const MiniShell& s) { return s.z == z; });
  const auto* last = std::find_if(first, std::end(kMiniShells),
                                  [&](const MiniShell& s) { return s.z != z; });
  return {first, last};
}

// Core positions of an element: 1s; 1s-2p; 1s-3p.
int core_positions(int z) { return z <= 2 ? 0 : z <= 10 ? 1 : z <= 18 ? 5 : 9; }

// One function of the MINI basis: its atom (0-based), slot and position 1..18 on the atom.
struct MiniFunction {
  int atom, slot, pos;
};

// The functions minbasel writes, in its order.
std::vector<MiniFunction> mini_functions(int n, const int* iz, const int* core) {
  std::vector<MiniFunction> f;
  for (int a = 0; a < n; ++a) {
    // pos counts the shells an ECP removes as well, so it stays comparable with core_positions.
    // For Z = 11 with 10 core electrons the 3s function keeps pos 6, above the 5 core positions,
    // and counts as valence; numbering only the kept functions would make it 1 and turn it into
    // core.
    int pos = 0;
    for (const MiniShell& s : mini_shells(iz[a])) {
      const int nf = kFunOfL[kSlotL[s.slot]];
      const bool kept = core[a] <= kSlotKeep[s.slot];
      for (int k = 0; k < nf; ++k) {
        ++pos;
        if (kept) f.push_back({a, s.slot, pos});
      }
    }
  }
  return f;
}

// K of two core functions of one atom (slots sa < sb).
double core_pair_factor(int z, int sa, int sb) {
  if (sa > sb) std::swap(sa, sb);
  // Up to Z = 10 there is at most one core function, so no pair arises; pairs without an entry
  // here fall through to 2.0.
  if (z >= 11 && z <= 18 && sa == 0 && sb == 1) return 1.98;
  if (z >= 19) {
    if (sa == 0 && sb == 1) return 1.88;
    if (sa == 0 && sb == 3) return 2.66;
    if (sa == 1 && sb == 3) return 1.12;
    if (sa == 2 && sb == 4) return 1.77;
  }
  return 2.0;
}

// Appends three-primitive shells to a basis (basdat, inx), numbering
// primitives and functions on from the shells before.
struct ShellWriter {
  // The arrays belong to the caller and need 12 ints for each shell and 13 doubles for each
  // primitive. Nothing here checks their size.
  double* basdat;
  int* inx;
  int ncs = 0, nprim = 0, nf = 0;
  // Shell of angular momentum l on atom a (0-based); returns its first function (0-based).
  int add(int a, int l, const double* e, const double* c, const double* xyz) {
    // Words 0 and 4 bound the primitives and words 10 and 9 the functions, each as a 0-based start
    // and an end one past the last; word 1 is the atom, counted from 1.
    int* w = inx + 12 * ncs;
    std::fill_n(w, 12, 0);
    w[0] = nprim;
    w[1] = a + 1;
    w[2] = kFunOfL[l];
    w[4] = nprim + 3;
    w[10] = nf;
    w[9] = nf + kFunOfL[l];
    w[11] = kTypeOfL[l];
    for (int p = 0; p < 3; ++p) {
      double* row = basdat + 13 * (nprim + p);
      std::fill_n(row, 13, 0.0);
      row[0] = e[p];
      row[1] = c[p];
      for (int m = 0; m < 3; ++m) row[10 + m] = xyz[3 * a + m];
    }
    const int first = nf;
    nprim += 3;
    nf = w[9];
    ++ncs;
    return first;
  }
};

}  // namespace

// Counts the functions without regard to an ECP: shells 1s, 2s and 2p add 1 + 1 + 3 = 5. An
// element outside 1..36 leaves status at -1 and nfun at the partial sum.
void minbasnf(int n, const int* iz, int& nfun, int& status) {
  nfun = 0;
  status = -1;
  for (int a = 0; a < n; ++a) {
    const int z = iz[a];
    if (z < 1 || z > kMaxMiniZ) return;
    for (const MiniShell& s : mini_shells(z)) nfun += kFunOfL[kSlotL[s.slot]];
  }
  status = 0;
}

// Tests that the functions an ECP removes would hold exactly its electrons, two each. With 1s, 2s
// and 2p present, a core of 10 removes five functions and fits; a core of 6 removes the same five
// and is refused.
bool minbas_cores_fit(int n, const int* iz, const int* core) {
  for (int a = 0; a < n; ++a) {
    if (iz[a] < 1 || iz[a] > kMaxMiniZ) return false;
    int left_out = 0;
    for (const MiniShell& s : mini_shells(iz[a]))
      if (core[a] > kSlotKeep[s.slot]) left_out += kFunOfL[kSlotL[s.slot]];
    if (2 * left_out != core[a]) return false;
  }
  return true;
}

// The loop order and the keep test must match mini_functions, because huckmat pairs its list with
// the rows of S by index alone.
void minbasel(int n, const int* iz, const double* xyz, const int* core, int& ncs, int& nprim,
              double* basdat, int* inx) {
  ShellWriter w{basdat, inx};
  for (int a = 0; a < n; ++a)
    for (const MiniShell& s : mini_shells(iz[a]))
      if (core[a] <= kSlotKeep[s.slot]) w.add(a, kSlotL[s.slot], s.e, s.c, xyz);
  ncs = w.ncs;
  nprim = w.nprim;
}

// nfun must be the number of functions kept after the ECP test, and every Z must lie in 1..36, as
// both index tables directly. Only the upper triangle of S is read; H is filled on both sides.
void huckmat(int n, const int* iz, const int* core, int nfun, const double* S, double* H) {
  const std::vector<MiniFunction> f = mini_functions(n, iz, core);
  auto diag = [&](const MiniFunction& m) { return kOrbEnergy[iz[m.atom] - 1][m.slot]; };
  auto is_core = [&](const MiniFunction& m) { return m.pos <= core_positions(iz[m.atom]); };
  for (int j = 0; j < nfun; ++j)
    for (int i = 0; i <= j; ++i) {
      const MiniFunction& a = f[std::size_t(i)];
      const MiniFunction& b = f[std::size_t(j)];
      double h = 0.0;
      if (i == j) {
        h = diag(a);
      } else {
        const bool ca = is_core(a), cb = is_core(b);
        // K is 1.75 between valence functions and 0.875 between core and valence. Two core
        // functions interact only on the same atom, with the factor of core_pair_factor.
        double k = 1.75;
        if (ca && cb)
          k = a.atom == b.atom ? core_pair_factor(iz[a.atom], a.slot, b.slot) : 0.0;
        else if (ca || cb)
          k = 0.875;
        // K times the mean orbital energy times the overlap: two hydrogen 1s functions with S =
        // 0.5 give 1.75 * (-0.465916) * 0.5 = -0.4077.
        h = k * 0.5 * (diag(a) + diag(b)) * S[std::size_t(i) + std::size_t(nfun) * std::size_t(j)];
      }
      H[std::size_t(i) + std::size_t(nfun) * std::size_t(j)] = h;
      H[std::size_t(j) + std::size_t(nfun) * std::size_t(i)] = h;
    }
}

void minbasgs(int n, int nfun, const int* iz, const double* xyz, int& ncs, double* basdat,
              int* inx, const int* core, double* H, double* S, double* work, double* e,
              double* ovlwork, double* C, int& status) {
  int nprim = 0;
  minbasel(n, iz, xyz, core, ncs, nprim, basdat, inx);
  // Normalisation has to precede the overlap, since huckmat puts bare orbital energies on the
  // diagonal and so assumes functions of unit norm.
  basnorm(ncs, inx, basdat);
  ovl2bas(0, n, S, inx, inx, 0, 0, basdat, basdat, nullptr, nullptr, ncs, ncs, nfun, nfun, ovlwork);
  huckmat(n, iz, core, nfun, S, H);
  const int itype = 1, lwork = nfun * nfun + 5;
  // Solves H C = S C e with ascending e and C^T S C = 1. dsygv returns the vectors in H and
  // overwrites S with its Cholesky factor, so S is no longer the overlap afterwards. work needs
  // nfun * nfun + 5 doubles. C is copied even when status is nonzero, so status must be tested
  // first.
  dsygv_(&itype, "V", "U", &nfun, H, &nfun, S, &nfun, e, work, &lwork, &status, 1, 1);
  std::copy_n(H, std::size_t(nfun) * std::size_t(nfun), C);
}

namespace {

// STO-3G core shells: slot of kSto3gCore, angular momentum, the lowest Z
// that has the shell, the most ECP core electrons that keep it, coefficients.
struct Sto3gShell {
  int slot, l, zmin, keep;
  double c[3];
};
constexpr Sto3gShell kSto3gShells[] = {
    {0, 0, 3, 0, {0.15432897, 0.53532815, 0.44463453}},
    {1, 0, 11, 2, {-0.09996723, 0.39951283, 0.70011547}},
    {1, 1, 11, 4, {0.15591627, 0.60768372, 0.39195739}},
    {2, 0, 19, 10, {-0.21962037, 0.22559543, 0.90039843}},
    {2, 1, 19, 12, {0.0105876, 0.59516701, 0.46200101}},
    {3, 2, 30, 18, {0.21976795, 0.65554736, 0.28657326}},
    {4, 0, 37, 28, {-0.30884412, 0.01960641, 1.13103444}},
    {4, 1, 37, 30, {-0.12154686, 0.57152276, 0.54989495}},
    {5, 2, 48, 36, {0.12506621, 0.66867856, 0.30524682}},
};
// STO-3G expansions of 1s, 2s and 2p Slater orbitals (exponents per unit zeta squared).
constexpr double kSto1sE[3] = {0.109818, 0.405771, 2.22766};
// Coefficients pair with exponents by position: kSto1sE ascends while kSto2E descends, so neither
// may be reordered alone.
constexpr double kSto1sC[3] = {0.444635, 0.535328, 0.154329};
constexpr double kSto2E[3] = {0.994203, 0.231031, 0.0751386};
constexpr double kSto2sC[3] = {-0.0999672, 0.399513, 0.700115};
constexpr double kSto2pC[3] = {0.155916, 0.607684, 0.391957};

// Largest ECP core of an element that the semi-empirical guess basis allows.
int ecp_limit(int z) {
  if (z <= 2) return 0;
  if (z <= 10) return 2;
  if (z <= 18) return 10;
  if (z <= 30) return 18;
  if (z <= 36) return 30;
  if (z <= 48) return 36;
  if (z <= 54) return 48;
  // Makes ecpdepth reject any element above 54, even with a core of 0.
  return -1;
}

bool sto3g_covered(int z) {
  // Leaves out helium and the elements 21-29 and 39-47, along with everything above 54.
  return z == 1 || (z >= 3 && z <= 20) || (z >= 30 && z <= 38) || (z >= 48 && z <= 54);
}

}  // namespace

void ecpdepth(int n, const int* iz, const int* core, int& status) {
  status = 0;
  for (int a = 0; a < n; ++a)
    if (core[a] > ecp_limit(iz[a])) {
      status = -1;
      return;
    }
}

// The sum runs over all centres, but core receives only those with a charge above 0.99, packed
// without gaps. The result counts doubly occupied core orbitals: cores of 10 and 28 give 19.
int model_ecp_cores(int n, const double* charges, const int* job_core, int* core) {
  int sum = 0, k = 0;
  for (int a = 0; a < n; ++a) {
    sum += job_core[a];
    if (charges[a] > 0.99) core[k++] = job_core[a];
  }
  return sum / 2;
}

// nfun must come in as the number of valence functions, because the core functions are added to
// it. flags marks each function 1 for core or 0 for valence, the form embedcor expects.
void sto3gmin(int n, const int* iz, const double* xyz, const double* zs, const double* zp,
              int& nfun, int& ncs, double* basdat, int* inx, int* flags, const int* core) {
  ShellWriter w{basdat, inx};
  auto shell = [&](int a, int l, const double* e, const double* c, int flag) {
    const int first = w.add(a, l, e, c, xyz);
    std::fill(flags + first, flags + w.nf, flag);
  };
  int ncore = 0;
  for (int a = 0; a < n; ++a) {
    const int z = iz[a];
    if (!sto3g_covered(z))
      fatalerr(1, "GUESS module",
               "No semi-empirical guess basis for element " + std::to_string(z));
    double e[3];
    if (z == 1) {
      // Exponents scale with zeta squared: a zeta of 1.2 turns 0.109818 into 0.158138.
      for (int p = 0; p < 3; ++p) e[p] = kSto1sE[p] * zs[0] * zs[0];
      shell(a, 0, e, kSto1sC, 0);
      continue;
    }
    const Sto3gCore* ex = std::find_if(std::begin(kSto3gCore), std::end(kSto3gCore),
                                       [&](const Sto3gCore& r) { return r.z == z; });
    // Core shells come before the valence shells of their atom. For Z = 11 a core of 2 drops 1s
    // and keeps 2s and 2p; a core of 10 drops all three.
    for (const Sto3gShell& s : kSto3gShells)
      if (z >= s.zmin && core[a] <= s.keep) {
        shell(a, s.l, ex->e[s.slot], s.c, 1);
        ncore += kFunOfL[s.l];
      }
    // The same 2s and 2p expansions serve as valence shells for every element from lithium on;
    // only zeta changes.
    for (int p = 0; p < 3; ++p) e[p] = kSto2E[p] * zs[z - 1] * zs[z - 1];
    shell(a, 0, e, kSto2sC, 0);
    for (int p = 0; p < 3; ++p) e[p] = kSto2E[p] * zp[z - 1] * zp[z - 1];
    shell(a, 1, e, kSto2pC, 0);
  }
  nfun += ncore;
  ncs = w.ncs;
}

// Widens k valence orbitals to the full basis, with a unit column for each core function in front.
// Flags 1, 0, 0 and one source column (0.6, 0.8) give (1, 0, 0) and (0, 0.6, 0.8). dst is cleared
// first, so it must not overlap src, and it needs nfun * (c + k) doubles.
void embedcor(int ld, int nfun, int k, const double* src, const int* flags, double* dst) {
  int c = 0;
  for (int f = 0; f < nfun; ++f) c += flags[f] == 1 ? 1 : 0;
  const std::size_t rows = std::size_t(nfun);
  std::fill_n(dst, rows * std::size_t(c + k), 0.0);
  int j = 0;
  for (int f = 0; f < nfun; ++f)
    if (flags[f] == 1) dst[std::size_t(f) + rows * std::size_t(j++)] = 1.0;
  for (int col = 0; col < k; ++col) {
    int r = 0;
    double* d = dst + rows * std::size_t(c + col);
    for (int f = 0; f < nfun; ++f)
      if (flags[f] != 1) d[f] = src[std::size_t(r++) + std::size_t(ld) * std::size_t(col)];
  }
}

// For "mindo" only the first 17 entries are replaced and the later ones keep what the caller had.
// A word that matches nothing leaves zeta unchanged.
void setzeta(std::string_view word, SemZeta& zeta) {
  const std::string_view w3 = word.substr(0, 3);
  if (w3 == "pm3" || w3 == "am1" || word.substr(0, 4) == "mndo") {
    zeta = semstored(semmethod(word)).zeta;
  } else if (word.substr(0, 5) == "mindo") {
    const SemZeta& m = semstored(SemMethod::mindo).zeta;
    std::copy_n(m.s.begin(), 17, zeta.s.begin());
    std::copy_n(m.p.begin(), 17, zeta.p.begin());
  }
}

void semguess(int n, std::string_view method, const int* iz, const double* xyz, double charge,
              int nalpha, int nbeta, int iprint, double* ea, double* ca, double* eb, double* cb,
              int& status) {
  status = -1;
  SemMolecule mol;
  mol.method = std::string(method);
  mol.iz.assign(iz, iz + n);
  mol.xyz.assign(xyz, xyz + 3 * std::size_t(n > 0 ? n : 0));
  // Converts the copy held by mol; the caller's coordinates stay as they are.
  for (double& x : mol.xyz) x /= physconst[1];
  mol.charge = charge;
  mol.nalpha = nalpha;
  mol.nbeta = nbeta;
  mol.iprint = iprint;
  mol.job = false;
  // Results are copied out inside the callback at the sizes the outcome carries, so the caller's
  // arrays must be that large. With nbeta = 0, eb and cb are not written.
  const bool ok = semcompute(mol, SemScfOptions{}, [&](const SemOutcome& r) {
    std::copy(r.ca.begin(), r.ca.end(), ca);
    std::copy(r.ea.begin(), r.ea.end(), ea);
    if (nbeta > 0) {
      std::copy(r.cb.begin(), r.cb.end(), cb);
      std::copy(r.eb.begin(), r.eb.end(), eb);
    }
  });
  status = ok ? 0 : -1;
}

}  // namespace xal
