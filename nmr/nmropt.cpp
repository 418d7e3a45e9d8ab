// The NMR card reader, the atom selection by nuclear charge and the banner.
#include "nmr/nmropt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "derivatives/cphf/nmrfiles.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/optcard.h"
#include "framework/pool.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "integrals/deriv/forcopt.h"
#include "integrals/setup/blocklimits.h"
#include "integrals/setup/settings.h"
#include "molecule/geometry.h"
#include "nmr/nmrrec.h"
#include "scf/scfopts.h"

namespace xal {

namespace {

// Turns one NMR input card into the settings of the NMR step. nmropt reads the card against a
// table of four-letter words, refuses bad values, gathers options in a local NmrOptions and copies
// it to the global nmropts before the banner reads it. The level shift, the coupling switch and
// the Malkin functional go to the keyed store, from which cphfmagn takes them, so the card has to
// be read before that solver runs. Nuclei come from an atom range, from element words or from both
// through one duplicate-free list; without a selection, atoms of nonzero charge are taken up to
// the list's capacity.
enum Word {
  kPrin, kFor, kThr1, kThr2, kIter, kThre, kNogi, kNcac, kNoac, kGaug, kTrsl, kRese, kLimi,
  kLvsh, kHydr, kBoro, kCarb, kNitr, kOxyg, kFluo, kSodi, kMagn, kAlum, kSili, kPhos, kSulf,
  kChlo, kDumm, kNocp, kMalk, kVcd, kWords
};

// Limits known at compile time. The gauge atom is checked in nmropt instead, because its upper
// limit is the number of atoms.
constexpr OptionRange kRanges[] = {
    kCphfThr1, kCphfThr2Final, kCphfThr2Loose, kCphfThre, kCphfIter, kCphfRese,
    {"trsl", 0, 0.0, 3.0, "translation option"},
};
// Words, argument codes and the Word enumerators must stay in the same order. Each word fills four
// characters, hence the blank after "for" and "vcd". The codes match how the values are read: 2
// for two integers, 12 for two reals, 21 for text.
constexpr OptTable<kWords> kTable{{.card = "nmr", .routine = "nmropt"},
    
    "prinfor thr1thr2iterthrenogincacnoacgaugtrslreselimilvshhydrborocarbnitroxygfluo"
    "sodimagnalumsiliphossulfchlodummnocpmalkvcd ",
    {1, 2, 11, 12, 1, 11, 1, 1, 0, 1, 1, 1, 3, 11, 0, 0, 0, 0, 0, 0,
     0, 0, 0, 0, 0, 0, 0, 0, 0, 21, 0}, kRanges};
constexpr int kElements = 14;  // options kHydr..kDumm
// Runs parallel to kHydr..kDumm and to the names below: kCarb is kHydr + 2, so its charge is entry
// 2, which is 6. Dummy centres have charge 0.
constexpr std::array<double, kElements> kCharge = {1, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 0};
constexpr std::array<std::string_view, kElements> kElementName = {
    "hydrogen", "boron",   "carbon",     "nitrogen", "oxygen", "fluorine", "sodium",
    "magnesium", "aluminium", "silicon", "phosphorus", "sulfur", "chlorine", "dummy"};

void put(int iout, std::string_view s) { io::write_lines(iout, s); }

bool listed(int a, int n, const int* list) { return std::find(list, list + n, a) != list + n; }

// Keeps the list free of duplicates, so an atom chosen by both range and element appears once.
// When the list is full, further atoms are dropped without a message.
void append(int a, int& n, int* list) {
  if (!listed(a, n, list) && n < kNmrMaxAtoms) list[n++] = a;
}

}  // namespace

// Adds to what the list already holds. Each atom takes five words in xnuc with the charge first,
// so atom 3 is tested at xnuc[10]. The comparison is exact, so a charge that is not precisely z
// does not match.
void nmratz(double z, const double* xnuc, int na, int& n, int* list) {
  for (int a = 1; a <= na; ++a)
    if (xnuc[5 * std::size_t(a - 1)] == z) append(a, n, list);
}

void nmrbanner(int iout) {
  put(iout, "");
  put(iout, std::string(72, '='));
  put(iout, fmt::ld({"                The NMR Chemical Shift Module "}));
  put(iout, fmt::ld({" "}));
  io::flush(iout);
  const std::string rule(72, '-');
  put(iout, rule);
  put(iout, "----     Calculations of the Nuclear Magnetic Shielding Tensor      ----");
  put(iout, "----                        in ppm units                            ----");
  // The first two entries of extfield are switches for the field and its gradient, stored as
  // reals. The field components follow at 2 to 4 and the gradient's at 5 to 10.
  if (int(extfield[0]) == 1)
    put(iout, fmt::ff("('----',15X,'   external electric field is     ',15X,'----',/,'----',15X,"
                      "'fx=',F6.4,2X,' fy=',F6.4,2X,' fz=',F6.4,15X,' ----')",
                      {extfield[2], extfield[3], extfield[4]}));
  if (int(extfield[1]) == 1)
    put(iout, fmt::ff("('----',13X,'external electric field gradient is   ',13X,'----',/,'----',"
                      "15X,'xx=',F6.4,2X,' yx=',F6.4,2X,' yy=',F6.4,15X,' ----',/,'----',15X,"
                      "'zx=',F6.4,2X,' zy=',F6.4,2X,' zz=',F6.4,15X,' ----')",
                      {extfield[5], extfield[6], extfield[7], extfield[8], extfield[9],
                       extfield[10]}));
  const NmrOptions& o = nmropts;
  // The gauge origin is mentioned only when GIAOs are off; with them on, a "gaug" value leaves no
  // trace in the banner.
  if (o.nogiao == 0)
    put(iout, fmt::ff("('----',15X,'      by the GIAO method          ',15X,'----')", {}));
  else if (o.gauge == 0)
    put(iout, fmt::ff("('----',15X,'the CPHF method - gauge orig. (0.0)',14X,'----')", {}));
  else
    put(iout, fmt::ff("('----',12X,'the CPHF method - gauge orig. on atom ',I2,12X,'---')",
                      {o.gauge}));
  if (o.noacc != 0)
    put(iout, fmt::ff("('----',18X,'without any acceleration',22X,'----')", {}));
  put(iout, rule);
}

void nmropt(int idft) {
  const int iout = getivalf(key::iout);
  const int na = twelcom.na;
  const double* xnuc = bl(twelcom.inuc);

  OptCard<Word, kWords> c;
  c.read(getivalf(key::inp), kTable);
  if (c.given(kGaug))
    option_in_range("nmropt", "nmr", {"gaug", 0, 0.0, double(na), "gauge atom (0: the origin)"},
                    c.i(kGaug));
  // The Malkin functional before anything is recorded.
  int malk = 0;
  if (c.given(kMalk)) {
    const std::string name = rtrim(c.text(kMalk));
    // A named functional is looked up; the bare word takes the SCF's functional, or 0 (no
    // correction) if none is recorded. The range test below then covers a number taken over from
    // the SCF.
    malk = !name.empty() ? dft_number_of_card(name, "nmropt", "nmr", "malk")
                         : ivalexf(key::dft) ? getivalf(key::dft) : 0;
    if (malk < 0 || malk > 27)
      option_refused("nmropt", "nmr", "malk",
                     "the SCF's functional " + std::to_string(malk) + " is not one of the 27 of the table");
  }

  // Options collect here, so a refused atom selection leaves the global nmropts as it was.
  NmrOptions o;
  o.ncache = twelcom.ncache;
  double thr1 = 1e-10, thr2 = 1e-10, thr3 = 1e-8, thres = 1e-5, xlvsh = 0.0;
  // Coupling is on by default except for functional 22, and "nocp" can only turn it off.
  int reset = 20, ncphf = idft == 22 ? 0 : 1;
  // The defaults go in first so that "limi" can replace them further down.
  set_block_limits(800000, 0, 100);

  c.take(kPrin, o.print);
  if (c.given(kFor)) {
    // A range outside the molecule selected nothing, and then every atom.
    const int i1 = c.i(kFor, 0), i2 = c.i(kFor, 1);
    const std::string range = "(" + std::to_string(i1) + "," + std::to_string(i2) + ")";
    // Testing the order first gives a reversed range such as 5,3 its own message. Once i1 <= i2
    // holds, checking i1 from below and i2 from above covers both ends.
    if (i2 < i1)
      option_refused("nmropt", "nmr", "for",
                     range + " ends before it begins (first and last atom of the range)");
    if (i1 < 1 || i2 > na)
      option_refused("nmropt", "nmr", "for",
                     range + " is not a range of the molecule's atoms 1 to " + std::to_string(na));
    for (int a = i1; a <= i2; ++a) append(a, o.natoms, o.atoms.data());
  }
  // Thresholds are given as positive exponents: "thr1" 9 means 1e-9, and "thr2" with 9 and 7 sets
  // thr2 = 1e-9 and thr3 = 1e-7. The level shift is taken as it stands.
  if (c.given(kThr1)) thr1 = std::pow(10.0, -c.r(kThr1));
  if (c.given(kThr2)) {
    thr2 = std::pow(10.0, -c.r(kThr2, 0));
    thr3 = std::pow(10.0, -c.r(kThr2, 1));
  }
  c.take(kIter, o.iter);
  if (c.given(kThre)) thres = std::pow(10.0, -c.r(kThre));
  c.take(kNogi, o.nogiao);
  setival(key::nogiao, o.nogiao);
  c.take(kNcac, o.ncache);
  if (c.given(kNoac)) o.noacc = 1;
  c.take(kGaug, o.gauge);
  c.take(kTrsl, o.trsl);
  c.take(kRese, reset);
  if (c.given(kLimi)) set_block_limits(c.i(kLimi, 0), c.i(kLimi, 1), c.i(kLimi, 2));
  c.take(kLvsh, xlvsh);
  std::string element_words, element_names;  // the element options given
  // Element atoms join those of the range, so both kinds of selection add up. The words and names
  // are gathered only for the message in case nothing matches.
  for (int e = 0; e < kElements; ++e)
    if (c.given(Word(kHydr + e))) {
      nmratz(kCharge[std::size_t(e)], xnuc, na, o.natoms, o.atoms.data());
      element_words += (element_words.empty() ? "" : ", ") + std::string(kTable.word(kHydr + e));
      element_names += (element_names.empty() ? "" : " or ") + std::string(kElementName[std::size_t(e)]);
    }
  // Element options that match no centre would leave the list empty, which
  // means every atom: the card asked for nuclei the molecule does not have.
  if (o.natoms == 0 && !element_words.empty())
    option_refused("nmropt", "nmr", element_words,
                   "the molecule has no " + element_names +
                       (element_names == "dummy" ? " centre" : " atom") + ", so no nucleus is selected");
  if (c.given(kNocp)) ncphf = 0;
  // Stored only when the word is given, because cphfmagn tests whether the key exists and not its
  // value; storing 0 would also switch the coefficients on.
  if (c.given(kVcd)) setival(key::vcd, 1);
  // Has to come before nmrbanner, which reads the global options.
  nmropts = o;

  nmrbanner(iout);
  cphfadvice(thr2, thr3, thres);
  FORCOPT.thr1 = thr1;
  FORCOPT.thr2 = thr2;
  setrval(key::thr1, thr1);
  setrval(key::thr2, thr2);
  setrval(key::thr3, thr3);
  setrval(key::thres, thres);
  setrval(key::xlvsh, xlvsh);
  setival(key::ncphf, ncphf);
  setival(key::malk, malk);
  // The reset interval is capped, so 40 would be stored as 30.
  setival(key::reset, std::min(reset, 30));
  setival(key::maxit, o.iter);
  setival(key::noacc, o.noacc);

  // The echo, in table order.
  put(iout, fmt::ld({" "}));
  const auto word = [](int k) { return std::string(kTable.word(k)); };
  const std::string_view ints = "(' NMR option = ',A4,' is on - value = ',3(I10,2X))";
  const std::string_view reals = "(' NMR option = ',A4,' is on - value = ',3(D12.5,1X))";
  for (int k = 0; k < kWords; ++k) {
    const Word w = Word(k);
    // "noac" is reported by the banner and "gaug" there too when GIAOs are off; "ncac" is not
    // echoed.
    if (!c.given(w) || w == kNcac || w == kNoac || w == kGaug) continue;
    if (w == kPrin || w == kIter || w == kTrsl || w == kRese)
      put(iout, fmt::ff(ints, {word(k), c.i(w)}));
    else if (w == kFor)
      put(iout, fmt::ff(ints, {word(k), c.i(w, 0), c.i(w, 1)}));
    else if (w == kLimi)
      put(iout, fmt::ff(ints, {word(k), c.i(w, 0), c.i(w, 1), c.i(w, 2)}));
    else if (w == kThr1)
      put(iout, fmt::ff(reals, {word(k), thr1}));
    else if (w == kThr2)
      put(iout, fmt::ff(reals, {word(k), thr2, thr3}));
    else if (w == kThre || w == kLvsh)
      put(iout, fmt::ff(reals, {word(k), c.r(w)}));
    else if (w == kNogi)
      put(iout, " GIAO basis is not used.");
    else if (w >= kHydr && w <= kDumm)
      put(iout, fmt::ff("(' NMR option = ',A4,' is on - value = ',A10,' nuclei of interest')",
                        {word(k), kElementName[std::size_t(k - kHydr)]}));
    else if (w == kNocp || w == kVcd)
      put(iout, fmt::ff("(' NMR option = ',A4,' is on')", {word(k)}));
    else if (w == kMalk)
      put(iout, fmt::ff("(' NMR option = ',A4,' is on - XC functional: ',A6)",
                        {word(k), malk == 0 ? std::string(6, ' ') : std::string(dft_name(malk))}));
  }
  // Comes after the echo, which therefore still shows the card's "trsl". With GIAOs off the zero
  // also keeps cphfmagn from setting final_threshold, which needs trsl = 3.
  if (nmropts.nogiao == 1) nmropts.trsl = 0;
  // No selection: every atom, but no dummy centre (nuclear charge 0),
  // whose shielding only "dumm" asks for.
  if (nmropts.natoms == 0)
    for (int a = 1; a <= na && nmropts.natoms < kNmrMaxAtoms; ++a)
      if (xnuc[5 * std::size_t(a - 1)] != 0.0) nmropts.atoms[std::size_t(nmropts.natoms++)] = a;
  // Printed after the default selection, so the count includes atoms the card did not name.
  put(iout, fmt::ff("(' NMR shift requested for ',I3,' nuclei ')", {nmropts.natoms}));
}

CardOptions card_options_nmr() { return kTable.options(); }

}  // namespace xal
