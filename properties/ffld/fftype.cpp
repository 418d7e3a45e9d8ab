// Automatic atom typing of the two force fields (ufftype, sybtype: one
// design, the rules and the treatment of open bonds differ) and the
// bonding-data file <jobname>.fld.
#include <array>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/listread.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "properties/ffld/ffint.h"
#include "properties/ffld/fftables.h"
#include "properties/ffld/ffld.h"

namespace xal {

namespace {

using ffld::at;
namespace syb = ffld::syb;

constexpr int kFldUnit = 1;

// The first UFF type of each element, Z 1..103.
constexpr std::array<int, ffld::kUffMaxZ> kUffDefault = [] {
  // The number of types of each element: one, except those named.
  std::array<int, ffld::kUffMaxZ> count{};
  for (int& c : count) c = 1;
  count[1 - 1] = 2;   // H_, H_b
  count[5 - 1] = 2;   // B_3, B_2
  count[6 - 1] = 4;   // C_3, C_R, C_2, C_1
  count[7 - 1] = 4;   // N_3, N_R, N_2, N_1
  count[8 - 1] = 5;   // O_3, O_3_z, O_R, O_2, O_1
  count[15 - 1] = 3;  // P_3+3, P_3+5, P_3+q
  count[16 - 1] = 5;  // S_3+2, S_3+4, S_3+6, S_R, S_2
  count[22 - 1] = 2;  // Ti3+4, Ti6+4
  count[26 - 1] = 2;  // Fe3+2, Fe6+2
  count[42 - 1] = 2;  // Mo6+6, Mo3+6
  count[74 - 1] = 3;  // W_6+6, W_3+4, W_3+6
  count[75 - 1] = 2;  // Re6+5, Re3+7
  std::array<int, ffld::kUffMaxZ> first{};
  int t = 1;
  for (std::size_t z = 0; z < first.size(); ++z) {
    first[z] = t;
    t += count[z];
  }
  return first;
}();
static_assert(kUffDefault[103 - 1] == kUffTypes, "the last element takes the last UFF type");

// The Sybyl default types, Z 1..54; 0 for elements without a type.
constexpr int sybyl_default(int z) {
  switch (z) {
    case 1: return syb::H;
    case 3: return syb::Li;
    case 6: return syb::C3;
    case 7: return syb::N3;
    case 8: return syb::O3;
    case 9: return syb::F;
    case 11: return syb::Na;
    case 13: return syb::Al;
    case 14: return syb::Si;
    case 15: return syb::P3;
    case 16: return syb::S3;
    case 17: return syb::Cl;
    case 19: return syb::K;
    case 20: return syb::Ca;
    case 35: return syb::Br;
    case 53: return syb::I;
    default: return 0;
  }
}

// UFF type of an element from its bond summary (max code, bonds, order sum).
int uff_rule(int z, int mx, int nb, int nv) {
  switch (z) {
    case 1: return nb == 1 ? 1 : 2;
    case 5: return nb == 3 ? 7 : 6;
    case 6: return mx == 1 ? 8 : mx == 2 ? 10 : mx == 3 ? 11 : 9;
    case 7: return mx <= 1 ? 12 : mx == 2 ? 14 : mx == 3 ? 15 : 13;
    case 8: return mx <= 1 ? 16 : mx == 2 ? 19 : mx == 3 ? 20 : 18;
    case 15: return nb == 4 ? 29 : nv <= 3 ? 27 : 28;
    case 16:
      if (mx == 2 && nb == 1) return 34;
      if (mx == 5) return 33;
      return nv == 6 ? 32 : nv == 4 ? 31 : 30;
    case 22: return nv <= 4 ? 40 : 41;
    case 26: return nv <= 4 ? 45 : 46;
    case 42: return nv <= 4 ? 62 : 63;  // the octahedral type for the smaller sum
    case 74: return nb >= 5 ? 95 : nv == 4 ? 96 : 97;
    case 75: return nv <= 4 ? 99 : 98;
    default: return z >= 1 && z <= ffld::kUffMaxZ ? kUffDefault[std::size_t(z - 1)] : 0;
  }
}

// Sybyl type of an element; `old` is kept where no rule applies.
int syb_rule(int z, int mx, int old) {
  switch (z) {
    case 6: return mx == 1 ? syb::C3 : mx == 2 ? syb::C2 : mx == 3 ? syb::C1 : mx == 5 ? syb::Car : old;
    case 7: return mx == 1 ? syb::N3 : mx == 2 ? syb::N2 : mx == 3 ? syb::N1 : mx == 5 ? syb::Nar : old;
    case 8: return mx == 1 ? syb::O3 : mx == 2 ? syb::O2 : old;
    case 16: return mx == 1 ? syb::S3 : mx == 2 ? syb::S2 : old;
    default: return sybyl_default(z);
  }
}

struct FldBond {
  int i, j, code;  // 0-based atoms
};

// Reads the bonding-data file: its first line is skipped, every further
// non-blank line holds atom i, atom j and a bond code. Any bad line stops
// before a bond changes.
std::vector<FldBond> read_fld(const std::string& path, int n, std::string_view routine) {
  std::vector<FldBond> bonds;
  std::string line;
  for (int lineno = 1; io::read_line(kFldUnit, line) == 0; ++lineno) {
    if (lineno == 1 || rtrim(line).empty()) continue;
    auto bad = [&](const std::string& why) {
      fatalerr(1, routine, "bonding-data file " + path + ", line " + std::to_string(lineno) +
                               ": " + why);
    };
    ListReader rd(line);
    int v[3] = {0, 0, 0};
    for (int& x : v)
      if (rd.next_int(x) != 0) bad("not three integers (atom, atom, bond code)");
    if (v[0] < 1 || v[0] > n || v[1] < 1 || v[1] > n)
      bad("atom number outside 1 to " + std::to_string(n));
    if (v[0] == v[1]) bad("a bond of an atom to itself");
    if (v[2] < kBondNone || v[2] > kBondAromatic) bad("bond code outside 0 to 5");
    bonds.push_back({v[0] - 1, v[1] - 1, v[2]});
  }
  return bonds;
}

enum class Variant { Uff, Sybyl };

void assign_types(Variant v, int n, int iprint, std::span<const int> iz,
                  std::span<const double> xyz, std::span<double> dist, std::span<int> nbond,
                  std::span<int> freev, std::span<int> itype, std::span<int> iconn, int& ierr,
                  bool delfld) {
  const bool uff = v == Variant::Uff;
  const std::string_view routine = uff ? "ufftype" : "sybtype";
  const int iout = ffld::out_unit();
  // 1.-2. Perception on a cleared matrix.
  std::fill_n(iconn.begin(), std::size_t(n) * std::size_t(n), 0);
  if (uff) {
    uffbond(n, iz, xyz, dist, nbond, freev, iconn, ierr);
  } else {
    sybbond(n, iz, xyz, dist, nbond, freev, iconn, ierr);
  }
  // 3. The bonding-data file overrides bonds.
  const std::string path = getchtrim(key::jobname) + ".fld";
  if (io::file_exists(path)) {
    if (io::open(kFldUnit, path, {.status = io::Status::Old}) != 0)
      fatalerr(1, routine, "bonding-data file " + path + " cannot be opened");
    if (iprint >= 2)
      io::write_line(iout, uff ? " UFF Bonding Data Read In" : " Sybyl Bonding Data Read In");
    const std::vector<FldBond> bonds = read_fld(path, n, routine);
    for (const FldBond& b : bonds) iconn[at(n, b.i, b.j)] = iconn[at(n, b.j, b.i)] = b.code;
    io::close(kFldUnit, delfld);
  }
  // 4. Types from the element and the positive bonds.
  for (int a = 0; a < n; ++a) {
    int mx, nb, nv;
    ffbsum(n, iconn, a + 1, mx, nb, nv);
    const int z = iz[std::size_t(a)];
    itype[std::size_t(a)] = uff ? uff_rule(z, mx, nb, nv) : syb_rule(z, mx, itype[std::size_t(a)]);
  }
  bool failed = false;
  // 5. Type table.
  if (iprint >= 3) ffld::print_type_table(iout, uff, n, itype);
  for (int a = 0; a < n; ++a) failed = failed || itype[std::size_t(a)] < 0;
  // 6. Bonds: UFF makes an open bond single (with a warning), for Sybyl it
  // is a failure.
  if (iprint >= 3) ffld::print_bond_head(iout);
  for (int j = 1; j < n; ++j)
    for (int i = 0; i < j; ++i) {
      int& code = iconn[at(n, i, j)];
      if (code == 0) continue;
      if (code < 0) {
        if (uff) {
          code = iconn[at(n, j, i)] = kBondSingle;
          if (iprint >= 1)
            io::write_line(iout, "**WARNING** single bond assumed between atoms: " +
                                     fmt::I(j + 1, 4) + fmt::I(i + 1, 4));
        } else {
          failed = true;
        }
      }
      if (iprint >= 3) io::write_line(iout, ffld::bond_line(j + 1, i + 1, code));
    }
  // 7. The check.
  if (failed) {
    io::write_line(iout, "");
    io::write_line(iout, "  ***ERROR*** Unable to determine connectivities. Data must be read in");
    ierr = -2;
  }
}

}  // namespace

void ufftype(int n, int iprint, std::span<const int> iz, std::span<const double> xyz,
             std::span<double> dist, std::span<int> nbond, std::span<int> freev,
             std::span<int> itype, std::span<int> iconn, int& ierr, bool delfld) {
  assign_types(Variant::Uff, n, iprint, iz, xyz, dist, nbond, freev, itype, iconn, ierr, delfld);
}

void sybtype(int n, int iprint, std::span<const int> iz, std::span<const double> xyz,
             std::span<double> dist, std::span<int> nbond, std::span<int> freev,
             std::span<int> itype, std::span<int> iconn, int& ierr, bool delfld) {
  assign_types(Variant::Sybyl, n, iprint, iz, xyz, dist, nbond, freev, itype, iconn, ierr,
               delfld);
}

}  // namespace xal
