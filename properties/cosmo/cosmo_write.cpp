// The COSMO result file (cosmo_write): settings, cavity data, atoms, the
// archive block, charge sums, energies and one line per inner segment.
#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/getatsym.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "properties/cosmo/cosmo.h"
#include "properties/cosmo/cosmoint.h"

namespace xal {

namespace {

// A fixed field, or the narrowest one that holds the value when it does
// not fit.
std::string F_or_wider(double v, int w, int d) {
  // A value too wide for the field comes back as asterisks, which the search detects; width 0 then
  // takes as many characters as needed. With w 5 and d 2, 78.39 fits as it is, while 1000 becomes
  // 1000.00.
  std::string s = fmt::F(v, w, d);
  if (s.find('*') != std::string::npos) s = fmt::F(v, 0, d);
  return s;
}

}  // namespace

// Gathers the text as lines in memory from the arguments, named values and pool arrays. The
// counts, area, volume and disex2 are those cosmo_surf stores, so it has to run first. Failures
// handled here come back as status -1 with a message, and the caller must check for them.
void cosmo_write(const int* nucchg, const int* iatsp, double etot, const double* xyz, int& status,
                 std::string& message, int nratom) {
  status = 0;
  // Turns bohr into angstrom: lengths are multiplied by x, areas by x twice, and potentials, which
  // go as one over length, are divided by it. A radius of 3.78 bohr prints as 2.00.
  const double x = 1.0 / getrvalf(key::angs);
  const std::string name = getchtrim(key::c_outfil);
  int unit = 0;
  // Only the status is set here, because get_file received message itself.
  if (get_file(unit, message) < 0) {
    status = -1;
    return;
  }
  // Written to a staged copy and renamed over the file.
  const std::string part = io::stage_path(name);
  io::OpenSpec spec;
  spec.status = io::Status::Replace;
  if (io::open(unit, part, spec) != 0) {
    cosmo_fail(status, message, "Cannot open " + name);
    return;
  }
  std::vector<std::string> out;
  const auto L = [&](std::string s) { out.push_back(std::move(s)); };

  const double fepsi = getrvalf(key::c_fepsi);
  const int nps = getivalf(key::c_nps), npspher = getivalf(key::c_npsphe);
  L("$info");
  L(pad(getchvalf(key::c_info), 256));
  L("$cosmo");
  // The test is exact: only a fepsi of precisely 1.0 prints infinity, and c_eps is then not read.
  L(fepsi != 1.0 ? "  epsilon=" + F_or_wider(getrvalf(key::c_eps), 5, 2) : "  epsilon=infinity");
  L("  nppa=" + fmt::I(getivalf(key::c_nppa), 5));
  L("  nspa=" + fmt::I(getivalf(key::c_nspa), 5));
  L("  disex=" + fmt::G(getrvalf(key::c_disex), 12, 6));
  L("  rsolv=" + fmt::F(getrvalf(key::c_rsolv) * x, 5, 2));
  L("  routf=" + fmt::F(getrvalf(key::c_routf), 5, 2));
  L(std::string("  cavity ") + (getivalf(key::c_lcavit) != 0 ? "closed" : "open  "));
  L("  phsran=" + fmt::G(getrvalf(key::c_phsran), 9, 2));
  L("  ampran=" + fmt::G(getrvalf(key::c_ampran), 9, 2));
  L("$cosmo_data");
  L("  fepsi=" + fmt::F(fepsi, 9, 6));
  L("  disex2=" + fmt::G(getrvalf(key::c_disex2), 12, 6));
  L("  maxnps=" + fmt::I(getivalf(key::c_maxnps), 5));
  L("  nsph=" + fmt::I(getivalf(key::c_nsph), 5));
  L("  nps=" + fmt::I(nps, 5));
  L("  npsd=" + fmt::I(nps + npspher, 5));
  L("  npspher=" + fmt::I(npspher, 5));
  L("  area=" + fmt::F(getrvalf(key::c_area), 8, 2));
  L("  volume=" + fmt::F(getrvalf(key::c_volume), 8, 2));

  const double* crad = bl(getivalf(key::c_israd));
  L("$coord_rad");
  L("#atom   x                  y                  z             element  radius [A]");
  // A negative nratom would turn into a huge unsigned size, so it counts as zero.
  std::vector<std::string> sym(std::size_t(nratom > 0 ? nratom : 0));
  for (int a = 1; a <= nratom; ++a) {
    getatsym1(a, nratom, sym[a - 1]);
    // Exactly two characters, so that "C" becomes "C " and the label code below can test the
    // second one.
    sym[a - 1] = pad(sym[a - 1], 2).substr(0, 2);
    const double* r = xyz + 3 * (a - 1);
    L(fmt::ff("(1X,I3,3(1X,F18.14),2X,A2,2X,F10.5)",
              {a, r[0], r[1], r[2], sym[a - 1], crad[a - 1] * x}));
  }
  for (const char* s :
       {"$coord_car", "!BIOSYM archive 3", "PBC=OFF", "coordinates from COSMO calculation", "!DATE "})
    L(s);
  // Indexed directly by nuclear charge up to 200, with slot 0 unused. Water in the order O, H, H
  // gets the labels O1, H1, H2.
  std::vector<int> count(201, 0);
  bool ok = true;
  for (int a = 1; a <= nratom; ++a) {
    const int z = nucchg[a - 1];
    // Must come before the charge is used as an index. A charge of 0 is refused too, and the break
    // skips all later sections.
    if (z > 200 || z < 1) {
      cosmo_fail(status, message, "cosmo_write: unreasonable nuc. charge");
      ok = false;
      break;
    }
    const std::string& s1 = sym[a - 1];
    std::string s2 = s1;
    for (char& c : s2)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    ++count[std::size_t(z)];
    // The counter in one digit, wider where it needs more.
    const std::string n = std::to_string(count[std::size_t(z)]);
    // The blank of a one-letter symbol is dropped before the counter: "Cl" gives CL1, "C " gives
    // C1.
    const std::string label = (s1[1] == ' ' ? s2.substr(0, 1) : s2) + n;
    const double* r = xyz + 3 * (a - 1);
    // Positions are in angstrom here, whereas $coord_rad lists them in bohr.
    L(pad(label, 5) + fmt::ff("(3F15.9,' COSM 1      ',A,6X,A,F7.3)",
                              {r[0] * x, r[1] * x, r[2] * x, s1, s2, 0.0}));
  }
  if (ok) {
    const double qsum = getrvalf(key::c_qsum), dq = getrvalf(key::c_dq);
    const double de = getrvalf(key::c_de), ediel = getrvalf(key::c_ediel);
    L("end");
    L("end");
    L("$screening_charge");
    L("  cosmo      = " + fmt::F(qsum, 10, 6));
    L("  correction = " + fmt::F(dq, 10, 6));
    L("  total      = " + fmt::F(qsum + dq, 10, 6));
    L("$cosmo_energy");
    L("  Total energy [a.u.]            =   " + fmt::F(etot, 17, 10));
    L("  Total energy + OC corr. [a.u.] =   " + fmt::F(etot + de, 17, 10));
    // Adds half of de where the line above adds all of it: etot -76.0 and de -0.002 give -76.001
    // here and -76.002 there.
    L("  Total energy corrected [a.u.]  =   " + fmt::F(etot + 0.5 * de, 17, 10) +
      " Note: incorrect value contained for downward compatibility");
    L("  Dielectric energy [a.u.]       =   " + fmt::F(ediel, 17, 10));
    L("  Diel. energy + OC corr. [a.u.] =   " + fmt::F(ediel + de, 17, 10));
    for (const char* s : {"$segment_information", "# n             - segment number",
                          "# atom          - atom associated with segment n",
                          "# position      - segment coordinates [a.u.]",
                          "# charge        - segment charge (corrected)",
                          "# area          - segment area [A**2]",
                          "# potential     - solute potential on segment (A length scale)", "#"})
      L(s);
    L("#  n   atom" + std::string(14, ' ') + "position (X, Y, Z)" + std::string(19, ' ') +
      "charge         area        charge/area     potential");
    L("#");
    L("#");
    const double* cosurf = bl(getivalf(key::c_icosur));
    const double* ar = bl(getivalf(key::c_iar));
    const double* qc = bl(getivalf(key::c_iqcosc));
    const double* phic = bl(getivalf(key::c_iphic));
    // Stops at nps, so the npspher further segments counted in npsd get no line.
    for (int i = 1; i <= nps; ++i) {
      const double* p = cosurf + 3 * (i - 1);
      const double area = ar[i - 1] * x * x;
      L(fmt::ff("(I5,I5,7F15.9)", {i, iatsp[i - 1], p[0], p[1], p[2], qc[i - 1], area,
                                    qc[i - 1] / area, phic[i - 1] / x}));
    }
  }
  // What was written so far goes to the file; only a complete file
  // replaces the old one.
  bool wrote = true;
  // The write stands before the && so that it still runs after an earlier failure, while wrote
  // stays false.
  for (const std::string& l : out) wrote = io::write_line(unit, l) == 0 && wrote;
  // Closing can itself report lost output, so its result counts, and it has to precede the rename.
  wrote = io::close(unit) == 0 && wrote;
  std::error_code ec;
  if (ok && wrote) std::filesystem::rename(part, name, ec);
  if (!ok || !wrote || ec) {
    // This call overwrites ec, which the condition has already used. When ok is false, the message
    // from the charge check is kept.
    std::filesystem::remove(part, ec);
    if (ok) cosmo_fail(status, message, "Cannot write " + name);
  }
}

}  // namespace xal
