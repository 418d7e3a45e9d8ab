// The geometry of the next scan point: the headers, the delocalised
// coordinates of a primitive scan and the variable of a z-matrix scan.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/jobstat.h"
#include "framework/keys.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "optimizer/jobs/scan.h"
#include "optimizer/intcoords/transform.h"
#include "optimizer/intcoords/zcoord.h"

namespace xal {

namespace {

constexpr double kEndTol = 1.0e-8;   // a target past the end by more than this ends the scan
constexpr double kSelThr = 1.0e-7;   // smallest value of a kept coordinate
constexpr double kSchmidt = 1.0e-7;  // threshold of the constraint-vector steps
constexpr double kLinearDeg = 170.0; // near-linear bends for the coordinate builder

// The array is indexed directly by the scan type, 1 to 6; the empty entry 0 keeps that index free
// of an offset. Callers have to check the type first.
const char* const kLabels[7] = {"",
                                "  Scanning Distance:     ",
                                "  Scanning Angle:        ",
                                "  Scanning Out-of-Plane: ",
                                "  Scanning Dihedral:     ",
                                "  Scanning Linear Plane: ",
                                "  Scanning Linear Perp.: "};

// Types 3 to 6 all name four atoms, so one default covers them.
int type_atoms(int type) { return type == 1 ? 2 : type == 2 ? 3 : 4; }

// Brings a name to exactly four lower-case characters, so names compare without case and on their
// first four characters only: "R1" becomes "r1  ", while "alpha1" and "alpha2" both become "alph"
// and count as one variable.
std::string key4(std::string_view s) {
  std::string k(s.substr(0, std::min<std::size_t>(4, s.size())));
  k.resize(4, ' ');
  for (char& c : k) c = char(std::tolower(static_cast<unsigned char>(c)));
  return k;
}

// The header lines after the label line: the range, and the point just
// computed.
void header(int unit, int index, int type, const std::string& what, double start, double end,
            double step, double energy, bool known) {
  // The index counts points from zero and is negative before the first one; the printed step is
  // index + 1. The energy and current value appear only for index >= 0, since no point has been
  // computed before that.
  const std::string dashes = " " + std::string(70, '-');
  io::write_line(unit, dashes);
  io::write_line(unit, index < 0 ? " STARTING POTENTIAL SCAN" : " POTENTIAL SCAN   Step: " + fmt::I(index + 1, 4));
  if (known) {
    io::write_line(unit, kLabels[type] + what);
    if (type == 1)
      io::write_line(unit, fmt::ff("('  From ',F8.4,' to ',F8.4,'  Angstrom  step length: ',F8.4)",
                                   {start, end, step}));
    else
      io::write_line(unit, fmt::ff("('  From ',F8.3,' to ',F8.3,'  degrees   step length: ',F8.3)",
                                   {start, end, step}));
  }
  if (index >= 0) {
    io::write_line(unit, "");
    io::write_line(unit, fmt::ff("('  Current value: ',F10.4,'  Energy is ',F18.9)",
                                 {index * step + start, energy}));
  }
  io::write_line(unit, dashes);
}

}  // namespace

void PrtSCAN(int unit, int index, int type, const int* atoms, double start, double end, double step,
             double energy) {
  // This test also guards the lookup in kLabels: for another type the label and range lines are
  // left out.
  const bool known = type >= 1 && type <= 6;
  std::string what;
  if (known)
    for (int k = 0; k < type_atoms(type); ++k) what += fmt::I(atoms[k], 4);
  // Padding to a fixed width keeps the header the same for two, three or four atoms: a distance
  // fills 8 characters, a torsion 16.
  what.resize(20, ' ');
  header(unit, index, type, what, start, end, step, energy, known);
}

void PrtZSCAN(int unit, int index, int type, std::string_view name, double start, double end,
              double step, double energy) {
  std::string what(name.substr(0, std::min<std::size_t>(4, name.size())));
  what.resize(4, ' ');
  header(unit, index, type, what + "    ", start, end, step, energy, type >= 1 && type <= 4);
}

// Gives the zero-based index of the last point inside the range, or -1 when there is none. A zero
// step makes every point count as beyond, so the function returns -1 before it divides by the
// step.
long long scan_last_index(double start, double end, double step) {
  auto beyond = [&](long long k) {
    const double t = double(k) * step + start;
    return step > 0.0 ? t - end > kEndTol : !(step < 0.0) || end - t > kEndTol;
  };
  if (beyond(0)) return -1;
  // The quotient is only a first guess, capped so that the conversion to an integer stays in
  // range. For 0 to 0.3 in steps of 0.1 it comes out just under 3 and floors to 2; the loops below
  // then apply the same tolerance test as beyond and raise it to 3, that is four points.
  long long k = (long long)std::floor(std::min((end - start) / step, 1e15));
  k = std::max(k, 0LL);
  while (k > 0 && beyond(k)) --k;
  while (!beyond(k + 1)) ++k;
  return k;
}

// Tells whether each operation maps the scanned primitive onto itself with its value unchanged.
// The images table holds N one-based atom numbers for each operation in turn. One failing
// operation settles the answer, and an empty list of operations gives true.
bool scan_keeps_symmetry(int N, int type, const int* a, int ntrans, const double* ops, const int* images) {
  for (int k = 0; k < ntrans; ++k) {
    const int* img = images + std::size_t(k) * std::size_t(N);
    auto im = [&](int atom) { return img[atom - 1]; };
    const double* R = ops + 9 * std::size_t(k);
    // The sign separates proper operations (+1) from improper ones (-1). A determinant is the same
    // for a matrix and its transpose, so the storage order of R does not matter here.
    const double det = R[0] * (R[4] * R[8] - R[7] * R[5]) - R[3] * (R[1] * R[8] - R[7] * R[2]) +
                       R[6] * (R[1] * R[5] - R[4] * R[2]);
    bool kept = false;
    if (type == 1) {
      // A distance survives if both atoms stay or if they change places.
      kept = (im(a[0]) == a[0] && im(a[1]) == a[1]) || (im(a[0]) == a[1] && im(a[1]) == a[0]);
    } else if (type == 2) {  // the apex second
      kept = im(a[1]) == a[1] &&
             ((im(a[0]) == a[0] && im(a[2]) == a[2]) || (im(a[0]) == a[2] && im(a[2]) == a[0]));
    } else {
      // Signed angles: an improper operation turns their sign.
      bool same = true, reversed = type == 4;
      // Reading a torsion backwards, d-c-b-a, gives the same angle as a-b-c-d, so type 4 may also
      // be mapped in reverse order. For the other four-atom types, reversed starts out false and
      // each atom has to stay where it is.
      for (int j = 0; j < 4; ++j) {
        same = same && im(a[j]) == a[j];
        reversed = reversed && im(a[j]) == a[3 - j];
      }
      kept = (same || reversed) && det > 0.0;
    }
    if (!kept) return false;
  }
  return true;
}

// Fills an N by N connectivity matrix with just the bonds the scanned primitive spans, on both
// sides of the diagonal. Atom numbers are one-based. Types other than 1, 2 and 4 leave it all
// zero.
void ScanCONN(int N, int type, const int* a, int* ic) {
  std::fill_n(ic, std::size_t(N) * std::size_t(N), 0);
  auto bond = [&](int i, int j) {
    ic[std::size_t(i - 1) + std::size_t(N) * std::size_t(j - 1)] = 1;
    ic[std::size_t(j - 1) + std::size_t(N) * std::size_t(i - 1)] = 1;
  };
  if (type == 1) {
    bond(a[0], a[1]);
  } else if (type == 2) {
    bond(a[0], a[1]);
    bond(a[1], a[2]);
  } else if (type == 4) {
    bond(a[0], a[1]);
    bond(a[1], a[2]);
    bond(a[2], a[3]);
  }
}

// Keeps the columns of U whose coordinate value, the product of column and q, exceeds thr in size,
// and closes the gaps in place. With four columns and the second near zero, the third and fourth
// move to places two and three and nkept is 3. Columns only move left, so none is overwritten
// before it has been read, and their order stays.
void SelDELOC(int np, int nd, double* U, const double* q, double thr, int& nkept) {
  nkept = 0;
  for (int j = 0; j < nd; ++j) {
    const double* col = U + std::size_t(np) * std::size_t(j);
    double s = 0.0;
    for (int i = 0; i < np; ++i) s += col[i] * q[i];
    if (std::abs(s) <= thr) continue;
    if (nkept != j) std::copy_n(col, np, U + std::size_t(np) * std::size_t(nkept));
    ++nkept;
  }
}

// Returns the one-based position of the torsion in the primitive list, matched in either
// direction, or 0 if it is absent; callers subtract 1 before indexing.
int FindTORS(const primint& prim, const int* a) {
  for (int p = 1; p <= prim.np; ++p) {
    if (prim.type(p) != 4) continue;
    bool same = true, reversed = true;
    for (int k = 1; k <= 4; ++k) {
      same = same && prim.atom(p, k) == a[k - 1];
      reversed = reversed && prim.atom(p, k) == a[4 - k];
    }
    if (same || reversed) return p;
  }
  return 0;
}

// Gives the reference the sign of the target before subtracting, so a step across 180 degrees
// stays short. In degrees, a target of -175 with a reference of 170 turns the reference into -170
// and returns -5 instead of -345. The caller's reference is changed for good, not just for this
// difference.
double ScanTORS(double target, double& ref) {
  ref = std::copysign(std::abs(ref), target);
  return target - ref;
}

namespace {

// The delocalised coordinates of the first point: the primitives of the
// molecule with the scanned one, their coordinates of non-zero value, and
// the scanned primitive's constraint vector as the last of them.
void build_coordinates(ScanPoint& s) {
  ScanPrims& p = *s.p;
  const int N = s.N, cap = p.prim.maxprim();
  const int* a = s.def->atoms;
  std::vector<int> ic(std::size_t(N) * std::size_t(N), 0), ifix(3 * std::size_t(N), 0);
  ScanCONN(N, s.type, a, ic.data());
  conrec con;
  // The scanned primitive enters the builder as the only constraint; its place in the primitive
  // list is read back from con.iprim[0] after MakeINTC has run.
  con.add(s.type, a[0], a[1], a[2], a[3], s.start);
  std::vector<double> bd(12 * std::size_t(cap)), work(std::size_t(cap) * (cap + 1) / 2 + 2 * std::size_t(cap));
  std::vector<int> bi(12 * std::size_t(cap));
  p.U.assign(std::size_t(cap) * 3 * std::size_t(N), 0.0);
  p.q.assign(std::size_t(cap), 0.0);
  zmatmap zm;
  int nlin = 0, ierr = 0, nfull = 0;
  double cutoff = 5.0;
  const double linear = kLinearDeg * physconst[0] / 180.0;
  MakeINTC(N, s.symbols, s.x, s.nmol, s.imol, s.group, con, 0, ifix, s.nuniq, s.ntrans, s.iprint,
           p.prim, nlin, ic, 2, 0, 0, cutoff, 1.0, linear, bd, bi, p.U, p.q, zm, std::int64_t(work.size()),
           work, ierr, false, nfull);
  if (ierr != 0) fatalerr(5, "SCAN module", "Unable to Generate Coordinates for Potential Scan");
  p.np = p.prim.np;
  p.scanpos = con.iprim[0];
  const std::string pg = rtrim(s.group);
  // The two linear groups are given N - 1 coordinates, other molecules 3N - 6: for three atoms, 2
  // against 3.
  const int nd0 = pg == "c*v" || pg == "d*h" ? N - 1 : 3 * N - 6;
  SelDELOC(p.np, nd0, p.U.data(), p.q.data(), kSelThr, p.ndeg);
  if (p.ndeg < 1) fatalerr(5, "SCAN module", "Unable to Generate Coordinates for Potential Scan");
  // A single surviving coordinate needs no separation: it is itself the last column, which PotSCAN
  // drives to the target.
  if (p.ndeg >= 2) {
    memneed(s.free, std::int64_t(p.ndeg) * p.np + 2 * std::int64_t(p.np), 7, "PotSCAN");
    std::vector<double> C(std::size_t(p.np)), P(std::size_t(p.np) * std::size_t(p.ndeg + 1));
    std::vector<int> map(1, 0);
    const int iprim[1] = {p.scanpos};
    int nconx = 0, nact = 0;
    ConVECS(p.ndeg, p.np, 1, iprim, {}, {}, {}, p.U.data(), kSchmidt, s.iprint, map.data(), nconx,
            C.data(), P.data());
    // PotSCAN relies on the order this leaves behind, with the scanned variable as the last column
    // of U.
    SchmCONS(p.ndeg, p.np, nconx, C.data(), kSchmidt, s.iprint, P.data(), nact, map.data(), p.U.data(),
             ierr);
    if (ierr != 0) {
      // An error is tolerated only if more vectors came out than went in. With ndeg 5, nconx 1 and
      // nact 5 the scan goes on with 6 coordinates; with nact 4 it stops.
      if (nconx + nact <= p.ndeg)
        fatalerr(6, "SCAN module", "Problems Isolating Scanned Variable in SCHMIDT");
      io::write_line(getivalf(key::iout), " ** IGNORING ERROR - CONTINUING **");
      p.ndeg = nconx + nact;
    }
  }
}

}  // namespace

namespace {

// The parameter slots of the scanned z-matrix variable; names compared
// without regard to case.
std::vector<int> variable_slots(const ScanPoint& s) {
  // Slots are zero-based and in ascending order. One name may fill several of them, and PotSCAN
  // sets them all together.
  std::vector<int> slots;
  const int nslot = zmat_params(s.nz);
  for (int k = 0; k < nslot; ++k)
    if (key4(s.zvname[std::size_t(k)]) == key4(s.def->word)) slots.push_back(k);
  return slots;
}

}  // namespace

// Current value of the scanned quantity, without moving anything. For a z-matrix it is read from
// the first slot that carries the variable, and is 0 if no slot does.
double scan_value(const ScanPoint& s) {
  if (s.nz > 0) {
    const std::vector<int> slots = variable_slots(s);
    if (slots.empty()) return 0.0;
    std::vector<double> zpar(std::size_t(std::max(zmat_params(s.nz), 1)));
    // ZPACK works on a copy, so the z-matrix of the scan point stays as it is.
    std::vector<double> zval = *s.zval;
    ZPACK(s.nz, zval.data(), zpar.data());
    const int k = slots[0];
    // Undoes the sign PotSCAN applies when it writes the slot: a field of -120 with a negative
    // sign means the variable stands at 120.
    return s.zsign[std::size_t(k)] < 0 ? -zpar[std::size_t(k)] : zpar[std::size_t(k)];
  }
  return constraint_value(s.type, s.def->atoms, std::span<const double>(s.x, 3 * std::size_t(s.N)));
}

// Handles one point per call. On entry s.index is the last point computed, -1 at the start, and
// s.energy belongs to it; on return the geometry is that of the next point, or finished is set and
// the geometry is untouched.
void PotSCAN(ScanPoint& s, bool& finished) {
  finished = false;
  const bool zmat = s.nz > 0;
  std::vector<int> slots;
  if (zmat) {
    slots = variable_slots(s);
    if (slots.empty())
      fatalerr(10, "SCAN module",
               "The scanned variable " + rtrim(s.def->word) + " is not a variable of the Z-matrix");
    const int first = slots[0] + 1;
    // Slots run through nz - 1 distances, then nz - 2 angles, then the dihedrals. For nz = 4 these
    // are numbers 1 to 3, 4 to 5, and 6. The first slot of the variable decides the type.
    s.type = first <= s.nz - 1 ? 1 : first <= 2 * s.nz - 3 ? 2 : 4;
  } else if (s.index == -1) {
    build_coordinates(s);
  }

  // The header, in the card's units (fc: from the scan's units to them).
  const double fc = zmat ? 1.0 : s.type == 1 ? 1.0 / physconst[1] : 180.0 / physconst[0];
  auto print = [&](int unit) {
    if (zmat) {
      PrtZSCAN(unit, s.index, s.type, s.def->word, s.start, s.end, s.step, s.energy);
    } else {
      PrtSCAN(unit, s.index, s.type, s.def->atoms, fc * s.start, fc * s.end, fc * s.step, s.energy);
    }
  };
  if (s.redo) {
    // The point after the last one computed is the point of .scan again.
    const std::string line = " Scan continued at step " + std::to_string(s.index + 2) +
                             ", whose energy the earlier run did not compute";
    io::write_line(getivalf(key::iout), line);
    io::write_line(getivalf(key::icond), line);
  } else {
    if (s.iprint > 0) print(getivalf(key::iout));
    if (s.index >= 0) print(getivalf(key::icond));
  }

  // The index may advance only after the headers, which pair the old index with the energy just
  // computed.
  ++s.index;
  // Computed from the start each time, so rounding errors do not add up from point to point.
  const double target = s.index * s.step + s.start;
  if ((s.step > 0.0 && target - s.end > kEndTol) || (s.step < 0.0 && s.end - target > kEndTol)) {
    finished = true;
    loop_pass("scan", "");
    return;
  }
  loop_pass("scan", "point " + std::to_string(s.index + 1) + " (value " + trim(fmt::F(fc * target, 10, 4)) + ")");

  if (zmat) {
    // Every slot of the variable takes the target (negated where its field is).
    const int nz = s.nz, nslot = zmat_params(nz);
    std::vector<double> zpar(std::size_t(std::max(nslot, 1)));
    std::vector<double>& zval = *s.zval;
    ZPACK(nz, zval.data(), zpar.data());
    for (int k : slots) zpar[std::size_t(k)] = s.zsign[std::size_t(k)] < 0 ? -target : target;
    // The slots go back into three columns of length nz, where the first row has no distance, the
    // second no angle and the third no dihedral. For nz = 4, slots 0 to 2 fill zval[1] to zval[3],
    // slots 3 and 4 fill zval[6] and zval[7], and slot 5 fills zval[11].
    for (int i = 2; i <= nz; ++i) zval[std::size_t(i - 1)] = zpar[std::size_t(i - 2)];
    for (int i = 3; i <= nz; ++i) zval[std::size_t(nz + i - 1)] = zpar[std::size_t(nz - 1 + i - 3)];
    for (int i = 4; i <= nz; ++i) zval[std::size_t(2 * nz + i - 1)] = zpar[std::size_t(2 * nz - 3 + i - 4)];
    return;
  }

  ScanPrims& p = *s.p;
  const int N = s.N, nd = p.ndeg, np = p.np;
  // At the first point q still comes from the coordinate builder. Afterwards GetCART has moved the
  // atoms, so DelBMAT runs at the present geometry before q is used.
  if (s.index > 0) {
    std::fill_n(p.prim.wt.begin(), std::size_t(np), 1.0);
    int ierr = 0;
    DelBMAT(N, s.x, p.prim, 1, 0, 1, 1.0, s.iprint, nd, p.U.data(), nullptr, p.q.data(), ierr);
  }
  p.S.assign(std::size_t(nd), 0.0);
  AtxVEC(np, nd, p.q.data(), p.U.data(), p.S.data());
  std::vector<double> dS(std::size_t(nd), 0.0);
  // Only the last coordinate is displaced; the others keep a zero step. The difference must be
  // taken before the target overwrites the old value in S.
  dS[std::size_t(nd - 1)] = target - p.S[std::size_t(nd - 1)];
  p.S[std::size_t(nd - 1)] = target;
  if (s.type == 4) {
    const int t = FindTORS(p.prim, s.def->atoms);
    if (t == 0) fatalerr(8, "SCAN module", "Cannot Locate Scanned Torsion in Primitive List!");
    // Replaces the plain difference for a torsion, whose value may change sign between
    // neighbouring points. The reference of that primitive is updated at the same time.
    dS[std::size_t(nd - 1)] = ScanTORS(target, p.prim.ref[std::size_t(t - 1)]);
  }
  const std::size_t nw = 3 * std::size_t(N) + 3 * std::size_t(nd) + 2 * std::size_t(np) +
                         2 * std::size_t(np) * (3 * std::size_t(N) + std::size_t(np));
  std::vector<double> work(nw);
  double f = 1.0;
  int ierr = 0;
  GetCART(N, nd, p.S.data(), dS.data(), p.prim, p.U.data(), s.ntrans, s.ops, s.images, 1.0, s.iprint,
          f, s.x, std::int64_t(nw), work.data(), ierr);
  // The factor goes in as exactly 1 and has to come back so, which makes the exact comparison
  // right; otherwise the geometry is not accepted as the target point.
  if (ierr != 0 || f != 1.0)
    fatalerr(7, "SCAN module", "Problems with the Cartesian Back-Transformation");
}

}  // namespace xal
