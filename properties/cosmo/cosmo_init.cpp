// The "cosm" card (cosmo_init) and the solvent table (cosmo_sol).
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/optcard.h"
#include "framework/optcheck.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "properties/cosmo/cosmo.h"
#include "properties/cosmo/cosmoint.h"

namespace xal {

namespace {

// Turns one "cosm" card into the complete set of COSMO parameters in the depot. cosmo_init starts
// from the defaults in Settings, reads the card through kTable, refuses bad values, applies the
// options in a fixed order, prints a report and only then stores the results for the other COSMO
// routines. A named solvent is looked up by cosmo_sol, whose values an explicit permittivity or
// radius can still replace. User radii are copied from the input lines after the card into a file
// of their own. The option "off" ends the work early and changes nothing but the cosmo key.
constexpr std::string_view kRoutine = "cosmo_init";
constexpr std::string_view kCard = "cosm";
constexpr std::string_view kInfo = "XAL COSMO module - Implementation of 2 Feb. 2004";
constexpr double kRsolvDefault = 1.3;     // angstrom
constexpr double kAmpranMax = 0.00001;    // largest amplitude of the coordinate perturbation
// With atoms counted from 1 the smallest offset 5i+1 is 6, so a phase of -6 brings the base of the
// power down to exactly 0.
constexpr double kPhsrMin = -6.0, kPhsrMax = 1e15;  // phase offsets the perturbation resolves
constexpr double kRoutMax = 10.0;         // largest factor of the outer sphere (see README)

// The three words are equal aliases and must be in lower case, because cosmo_sol compares them
// exactly with a lowered name. An empty word2 means there is no second alias.
struct Solvent {
  std::string_view name, word1, word2;
  double radius;  // angstrom
  double eps;
};
// The size must equal the number of rows. If it were larger, the extra entries would have empty
// names, and an empty solvent name would match them.
constexpr std::array<Solvent, 19> kSolvents{{
    {"water", "h2o", "", 1.385, 78.39},
    {"methanol", "ch3oh", "", 1.855, 32.63},
    {"ethanol", "c2h5oh", "ch3ch2oh", 2.18, 24.55},
    {"acetone", "ch3coch3", "", 2.38, 20.7},
    {"ether", "ch3ch2och2ch3", "", 2.785, 4.335},
    {"acetonitrile", "ch3cn", "", 2.155, 36.64},
    {"nitromethane", "ch3no2", "", 2.155, 38.2},
    {"carbontetrachloride", "ccl4", "", 2.685, 2.228},
    {"chloroform", "chcl3", "", 2.48, 4.9},
    {"dichloromethane", "ch2cl2", "", 2.27, 8.93},
    {"dichloroethane", "ch2clch2cl", "", 2.505, 10.36},
    {"dimethylsulfoxide", "dmso", "", 2.455, 46.7},
    {"aniline", "c6h5nh2", "", 2.8, 6.89},
    {"benzene", "c6h6", "", 2.63, 2.247},
    {"toluene", "c6h5ch3", "", 2.82, 2.379},
    {"chlorobenzene", "c6h5cl", "", 2.805, 5.621},
    {"tetrahydrofuran", "thf", "", 2.56, 7.58},
    {"cyclohexane", "c6h12", "", 2.815, 2.023},
    {"n-heptane", "heptane", "c7h16", 3.125, 1.92},
}};

// The card's options, in the order of its table.
enum Word { kEpsi, kRsol, kRout, kDise, kLcav, kNppa, kNspa, kAmpr, kPhsr, kRadi, kSolv, kOnel,
            // kWords stays last so that its value is the number of options, 14, which sizes both
            // the table and the card. A new option goes before it, at the same place in the word
            // string and the code list of kTable.
            kGran, kOff, kWords };
// The words are packed four characters each, which is why "off " carries a blank. The codes go
// with the accessors used below: 11 with c.r, 1 with c.i, 21 with c.text, and 0 for words that are
// only tested with c.given.
constexpr OptTable<kWords> kTable{{.card = "cosm", .routine = kRoutine},
    "epsirsolroutdiselcavnppanspaamprphsrradisolvonelgranoff ",
                                  {11, 11, 11, 11, 1, 1, 1, 11, 11, 21, 21, 0, 1, 0}};

// The amplitude of the coordinate perturbation is held within 1e-5 either
// way. A solvent radius beyond 100 angstrom is no solvent's (the largest
// tabled is 3.1); near 1e150 its square overflows.
constexpr OptionRange kRanges[] = {
    {"rsol", 0, 0.0, 100.0, "solvent radius in angstrom"},
    {"ampr", 0, -kAmpranMax, kAmpranMax, "amplitude of the coordinate perturbation"},
};

// The settings of one card, from the defaults on.
struct Settings {
  // A permittivity that is not positive stands for an ideal conductor, so -1 makes that the
  // default. The solvent radius of 0 is only a placeholder, since its default needs the angstrom
  // factor from the depot.
  double eps = -1.0, rsolv = 0.0, routf = 0.85, disex = 10.0, phsran = 0.0, ampran = 0.00001;
  // The default counts obey the grid rule 10*3**k*4**l+2: 1082 has k = 3, l = 1; 92 has k = 2, l =
  // 0; 32 has k = 1, l = 0.
  int lcavit = 1, nppa = 1082, nspa = 92, nsph = 32, gran = 5;
  // cradt is a tag of five characters, blank-padded where needed ("user ", "file "), and is
  // compared in that form throughout.
  std::string cradt = "cosmo", cradi, csol = "unknown", onel;
  bool solvent = false;
};

const std::string kSix(6, ' '), kNine(9, ' ');

std::string option_line(std::string_view word, std::string_view value) {
  return kSix + "Option " + std::string(word) + " is on, value=" + std::string(value);
}
std::string param(std::string_view label, std::string_view value) {
  return kNine + std::string(label) + std::string(value);
}

// Refuses the values that cannot be right, before anything is recorded.
void refuse_bad_values(const OptCard<Word, kWords>& c) {
  auto refuse = [](std::string_view word, double v, std::string_view why) {
    option_refused(kRoutine, kCard, word, option_value_text(v) + " " + std::string(why));
  };
  // Each test is guarded by c.given, so it applies to values from the card and not to defaults.
  if (c.given(kRout) && c.r(kRout) < 0.0)
    refuse("rout", c.r(kRout), "is below 0 (factor for the outer sphere)");
  // Written as a negated comparison so that a value that is not a number is refused as well.
  if (c.given(kDise) && !(c.r(kDise) > 0.0))
    refuse("dise", c.r(kDise), "is not above 0 (cutoff factor)");
  if (c.given(kNppa) && !cosmo_count_allowed(c.i(kNppa)))
    refuse("nppa", c.i(kNppa),
           "is not of the form 10*3**k*4**l+2 (number of basis grid points per atom)");
  // The reduction takes 6 to 11 up to 12 (its logarithm is truncated
  // toward 0); the card's own value must reach the smallest count.
  if (c.given(kNspa) && c.i(kNspa) < 12)
    refuse("nspa", c.i(kNspa),
           "is below 12, the smallest count 10*3**k*4**l+2 (number of segments per atom)");
  // Between 0 and 1 the scaling factor turns negative: no solvent has a
  // permittivity below that of vacuum.
  if (c.given(kEpsi) && c.r(kEpsi) > 0.0 && c.r(kEpsi) < 1.0)
    refuse("epsi", c.r(kEpsi),
           "is below 1 (relative permittivity of the solvent; 0 or below means an ideal conductor)");
  if (c.given(kLcav) && c.i(kLcav) != 0 && c.i(kLcav) != 1)
    refuse("lcav", c.i(kLcav), "is neither 0 (open cavity) nor 1 (closed cavity)");
  if (c.given(kRout) && c.r(kRout) > kRoutMax)
    refuse("rout", c.r(kRout),
           "is above " + option_value_text(kRoutMax) +
               " (factor for the outer sphere: its radius is the atom's plus rout times the solvent "
               "radius)");
  // The coordinates are perturbed by ampr*cos((5i+1+phsr)**1.1): below -6
  // the power of a negative number has no value, beyond 1e15 the atoms'
  // offsets 5i+1 are lost in the rounding of phsr.
  if (c.given(kPhsr) && !(c.r(kPhsr) >= kPhsrMin && c.r(kPhsr) <= kPhsrMax))
    refuse("phsr", c.r(kPhsr),
           "is outside the accepted range -6 to 1e15 (phase offset of the coordinate perturbation)");
  // The limits in kRanges, on rsol and ampr, are applied here, after the special cases above.
  c.check(kRoutine, kCard, kTable, kRanges);
}

// Copies the deck lines that begin with "$radi" (columns 6 to 128) into
// the radii file, written beside it and renamed over it; the first other
// line is left for the driver.
void copy_user_radii(int inp, const std::string& file) {
  const int unit = cosmo_free_unit(20, 99);
  if (unit == 0) fatalerr(1, kRoutine, "cannot find a free channel");
  const std::string part = io::stage_path(file);
  io::OpenSpec spec;
  spec.status = io::Status::Replace;
  if (io::open(unit, part, spec) != 0)
    fatalerr(1, kRoutine, "COSMO: cannot write the radii file " + file);
  bool ok = true;
  std::string line;
  while (io::read_cols(inp, line, 128) == 0) {
    // A line shorter than five characters simply compares unequal. A match guarantees at least
    // five characters, so the substr(5) below cannot throw.
    if (line.compare(0, 5, "$radi") != 0) {
      // The line has already been consumed, so it is put back for the next reader. At end of input
      // the loop ends without this step.
      io::backspace(inp);
      break;
    }
    // Only the tag is cut off: "$radi h 1.2" is stored as " h 1.2".
    ok = ok && io::write_line(unit, rtrim(line.substr(5))) == 0;
  }
  ok = io::close(unit) == 0 && ok;
  std::error_code ec;
  // The file takes its final name only when every line was written and the close succeeded.
  if (ok) std::filesystem::rename(part, file, ec);
  if (!ok || ec) {
    std::filesystem::remove(part, ec);
    fatalerr(1, kRoutine, "COSMO: cannot write the radii file " + file);
  }
}

}  // namespace

// Sets eps and rsolv together from the first matching row. Trailing blanks in name are ignored but
// case is not, so callers pass lower case.
void cosmo_sol(std::string_view name, double& eps, double& rsolv) {
  const std::string n = rtrim(name);
  for (const Solvent& s : kSolvents) {
    if (n == s.name || n == s.word1 || (!s.word2.empty() && n == s.word2)) {
      eps = s.eps;
      // The table is in angstrom; the result is in the internal length unit, like the default
      // radius in cosmo_init.
      rsolv = s.radius * getrvalf(key::angs);
      return;
    }
  }
  io::write_line(6, fmt::ld({}));
  fatalerr(1, "cosmo_sol", "solvent " + n + " not found");
}

void cosmo_init(std::string_view jobname, int len, int /*maxlen*/) {
  const int iout = getivalf(key::iout), icond = getivalf(key::icond);
  const double angs = getrvalf(key::angs);
  const std::string scrf = getchtrim(key::scrf);
  // Clamps the job name length: a len below 1 gives an empty prefix and the output name ".cosmo",
  // and a len beyond the text takes all of it.
  const std::size_t jl = len < 1 ? 0 : std::min(std::size_t(len), jobname.size());

  // Defaults and file names.
  Settings s;
  s.rsolv = kRsolvDefault * angs;
  s.cradi = scrf + ".cosmo_radi";
  s.onel = scrf + ".cosmo_onel";
  const std::string outfil = std::string(jobname.substr(0, jl)) + ".cosmo";

  io::write_line(iout, std::string(61, '='));
  io::write_line(iout, std::string(20, ' ') + "COSMO initialization");
  io::write_line(iout, "");

  OptCard<Word, kWords> c;
  c.read(getivalf(key::inp), kTable);
  // "off" is looked at before any value is checked, so a card that also holds a bad value still
  // switches COSMO off. Parameters stored earlier stay in the depot.
  if (c.given(kOff)) {
    io::write_line(iout, fmt::ld({"Switching Off COSMO"}));
    io::write_line(icond, fmt::ld({"Switching off COSMO"}));
    setival(key::cosmo, 0);
    return;
  }
  refuse_bad_values(c);

  // The options given, in a fixed order.
  if (c.given(kRout)) {
    s.routf = c.r(kRout);
    io::write_line(iout, option_line("rout", fmt::F(s.routf, 10, 4)));
  }
  if (c.given(kDise)) {
    s.disex = c.r(kDise);
    io::write_line(iout, option_line("dise", fmt::F(s.disex, 10, 4)));
  }
  if (c.given(kLcav)) {
    s.lcavit = c.i(kLcav);
    io::write_line(iout, option_line("lcav", fmt::I(s.lcavit, 6)));
  }
  if (c.given(kNppa)) {
    s.nppa = c.i(kNppa);
    io::write_line(iout, option_line("nppa", fmt::I(s.nppa, 6)));
  }
  if (c.given(kNspa)) {
    s.nspa = c.i(kNspa);
    io::write_line(iout, option_line("nspa", fmt::I(s.nspa, 6)));
  }
  if (c.given(kAmpr)) {
    s.ampran = c.r(kAmpr);
    io::write_line(iout, option_line("ampr", fmt::E(s.ampran, 10, 4)));
  }
  if (c.given(kPhsr)) {
    s.phsran = c.r(kPhsr);
    io::write_line(iout, option_line("phsr", fmt::E(s.phsran, 10, 4)));
  }
  if (c.given(kRadi)) {
    const std::string& v = c.text(kRadi);
    // Padding lets the short word "user" compare as "user ", and lowering makes the keywords
    // independent of case.
    const std::string first = lower(pad(v, 5));
    if (first == "cosmo" || first == "bondi" || first == "user " || first == "userb") {
      s.cradt = first;
      io::write_line(iout, option_line("radi", first));
    } else {
      s.cradt = "file ";
      // Anything that is not a keyword is a file name, taken from the original text and not from
      // the lowered copy, so its case is kept.
      s.cradi = rtrim(ltrim(v));
      io::write_line(iout, option_line("radi", s.cradi));
      if (!io::file_exists(s.cradi)) fatalerr(1, kRoutine, "COSMO: file " + s.cradi + " not found");
    }
    // The "$radi" lines are expected directly after the card, so they are taken from the input
    // now. For these two types cradi is still the scratch file name, which the copy then fills.
    if (s.cradt == "user " || s.cradt == "userb") copy_user_radii(getivalf(key::inp), s.cradi);
    // The entries are checked here, before the SCF reads them.
    if (s.cradt != "cosmo" && s.cradt != "bondi")
      cosmo_readradii(s.cradi, nullptr, 0, s.cradt != "file ");
  }
  if (c.given(kSolv)) {
    s.csol = rtrim(lower(ltrim(c.text(kSolv))));
    s.solvent = true;
    io::write_line(iout, option_line("solv", s.csol));
    // Must come before epsi and rsol: with solvent water and rsol 1.5 the permittivity is 78.39
    // from the table, while the radius ends as 1.5 angstrom from the card.
    cosmo_sol(s.csol, s.eps, s.rsolv);
  }
  if (c.given(kEpsi)) {
    s.eps = c.r(kEpsi);
    io::write_line(iout, option_line("epsi", fmt::F(s.eps, 10, 4)));
  }
  if (c.given(kRsol)) {
    s.rsolv = c.r(kRsol) * angs;
    io::write_line(iout, option_line("rsol", fmt::F(c.r(kRsol), 10, 4)));
  }
  if (c.given(kOnel)) {
    // The word takes the place of the scratch file name, so one string says both whether the
    // integrals are saved and where.
    s.onel = "direct";
    io::write_line(iout, kSix + "Option onel is on");
  }
  if (c.given(kGran)) {
    s.gran = c.i(kGran);
    io::write_line(iout, option_line("gran", fmt::I(s.gran, 6)));
  }
  io::write_line(iout, fmt::ld({}));

  const bool infinite = !(s.eps > 0.0);
  // Every conductor input, such as 0 or -5, is brought to the one value -1 before it is stored.
  if (infinite) s.eps = -1.0;
  // Water gives 77.39 / 78.89 = 0.9810, vacuum (eps = 1) gives 0, and a conductor takes the limit
  // 1. The earlier refusal of values between 0 and 1 keeps the factor from going negative.
  const double fepsi = infinite ? 1.0 : (s.eps - 1.0) / (s.eps + 0.5);
  // nspa is handed over both as the request and as the result, so the report and the depot show
  // the reduced count, which may differ from the card's.
  cosmo_nspa_reduce(s.nspa, s.nspa, s.nsph);

  // The parameter report.
  io::write_line(iout, kSix + "COSMO parameters:");
  if (s.solvent) io::write_line(iout, param("solvent                       = ", s.csol));
  if (infinite)
    io::write_line(iout, param("electric permittivity         = ", "infinity"));
  else
    io::write_line(iout, param("electric permittivity         =", fmt::F(s.eps, 11, 4)));
  io::write_line(iout, param("scaling factor f(epsi)        =", fmt::F(fepsi, 11, 4)));
  io::write_line(iout, param("type of cavity                = ", s.lcavit != 0 ? "closed" : "open"));
  io::write_line(iout, param("type of atomic radii          = ", s.cradt));
  if (s.cradt == "file ") io::write_line(iout, param("User defined radii file       = ", s.cradi));
  // Divided by the factor again, so the report shows angstrom as on the card.
  io::write_line(iout, param("distance of solvent sphere (A)=", fmt::F(s.rsolv / angs, 11, 4)));
  io::write_line(iout, param("factor for outer sphere       =", fmt::F(s.routf, 11, 4)));
  io::write_line(iout, param("cutoff factor                 =", fmt::F(s.disex, 11, 4)));
  io::write_line(iout, param("phase offset for randomization=", fmt::E(s.phsran, 11, 4)));
  io::write_line(iout, param("amplitude factor for randomiz.=", fmt::E(s.ampran, 11, 4)));
  io::write_line(iout, param("one electron integrals        = ",
                             s.onel == "direct" ? "direct" : "save"));
  // The size of the amplitude is limited: a negative one only turns the
  // perturbation's sign.
  if (s.ampran > kAmpranMax) fatalerr(1, kRoutine, "ampran must be <= 1.0d-5");
  if (s.ampran < -kAmpranMax) fatalerr(1, kRoutine, "ampran must be >= -1.0d-5");
  io::write_line(iout, param("no. of points per atom        =", fmt::I(s.nppa, 6)));
  io::write_line(iout, param("no. of segments per atom      =", fmt::I(s.nspa, 6)));
  io::write_line(iout, param("No. of segments for hydrogen  =", fmt::I(s.nsph, 6)));
  // Granularity is reported and tested only when nslv is not 0; otherwise even a value below 1
  // passes and is stored as given.
  if (getivalf(key::nslv) != 0) {
    io::write_line(iout, param("granularity                   =", fmt::I(s.gran, 6)));
    if (s.gran < 1) fatalerr(1, kRoutine, "granularity is less than 1");
  }
  io::write_line(iout, fmt::ld({}));

  // Storing starts only after the last check, so a refused card does not leave a mixture of old
  // and new parameters.
  setrval(key::c_eps, s.eps);
  setrval(key::c_fepsi, fepsi);
  setrval(key::c_disex, s.disex);
  setrval(key::c_routf, s.routf);
  setrval(key::c_phsran, s.phsran);
  setrval(key::c_ampran, s.ampran);
  // Stored in internal units, already multiplied by angs; readers must not convert it again.
  setrval(key::c_rsolv, s.rsolv);
  setival(key::c_nppa, s.nppa);
  setival(key::c_nspa, s.nspa);
  setival(key::c_nsph, s.nsph);
  setival(key::c_lcavit, s.lcavit);
  setival(key::c_gran, s.gran);
  setchval(key::c_outfil, outfil);
  setchval(key::c_onel, s.onel);
  // The routines for the data and factor files find their names through c_data and c_afac, so
  // these must be set before any of them runs.
  setchval(key::c_data, scrf + ".cosmo_data");
  setchval(key::c_sude, scrf + ".cosmo_sude");
  setchval(key::c_afac, scrf + ".cosmo_afac");
  setchval(key::c_info, kInfo);
  setchval(key::c_cradt, s.cradt);
  setchval(key::c_cradi, s.cradi);
  setchval(key::c_csol, s.csol);
  // The switch is set after all the parameters, so whoever sees it on finds them complete.
  setival(key::cosmo, 1);
  io::write_line(icond, "");
  io::write_line(icond, " Using COSMO Solvation Model");
  io::write_line(iout, std::string(61, '='));
}

CardOptions card_options_cosm() { return kTable.options(); }

}  // namespace xal
