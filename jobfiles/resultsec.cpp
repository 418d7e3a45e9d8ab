/*
 * Keeps small results and settings as one-line sections, each opened by a "$" keyword, and reads
 * them back. A writer builds a line of fixed columns and hands it to put, which replaces the
 * section; the matching reader finds it by keyword and counts the same columns, so a width or
 * label changed in one must change in the other. A section that is absent is no error, while an
 * unreadable one stops the program through bad_line. WrGUESS differs: it clears a group of related
 * sections and inserts a new block of lines.
 */
#include "jobfiles/resultsec.h"

#include <vector>

#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/listread.h"
#include "framework/textutil.h"
#include "jobfiles/control.h"
#include "jobfiles/fileio.h"

namespace xal {
namespace {

constexpr std::string_view kFd = "File IO routine <fdcntrl>";

[[noreturn]] void bad_line(int unit, const std::string& line) {
  jfio::io_fail(kFd, unit, "Unreadable section line \"" + rtrim(line) + "\"");
}

void put(int unit, int L, std::string_view key, const std::string& line) {
  // `L` is the number of characters in `key`; callers give both by hand, so they must be changed
  // together.
  cntrl_replace(unit, L, key, {line}, false);
}

std::string f3(const double* v, int w, int d) {
  // No blank is put between the fields, so a number that fills its width touches the one before
  // it; the reader must go by columns, not by blanks.
  return fmt::F(v[0], w, d) + fmt::F(v[1], w, d) + fmt::F(v[2], w, d);
}

bool read3(jfio::FieldReader& r, int w, int d, double* v) {
  bool ok = true;
  // The read stands before `&& ok` so that it is made even after a failed field and the reader
  // keeps its place.
  for (int m = 0; m < 3; ++m) ok = r.f(w, d, v[m]) && ok;
  return ok;
}

}  // namespace

void RdDIPOLE(int iunit, double* dipole, bool& found) {
  found = false;
  std::string line;
  if (!cntrl_find_line(iunit, 7, "$dipole", line)) return;
  jfio::FieldReader r(line);
  r.skip(7);
  // The values go straight into the caller's array; `found` turns true only after all three were
  // read.
  if (!read3(r, 20, 14, dipole)) bad_line(iunit, line);
  found = true;
}

void WrDIPOLE(int iunit, const double* dipole) {
  put(iunit, 7, "$dipole", "$dipole" + f3(dipole, 20, 14));
}

void RdFIELD(int iunit, double* field, bool& found) {
  found = false;
  std::string line;
  if (!cntrl_find_line(iunit, 6, "$field", line)) return;
  jfio::FieldReader r(line);
  // The keyword's 6 characters and two blanks, as WrFIELD writes them.
  r.skip(8);
  if (!read3(r, 10, 6, field)) bad_line(iunit, line);
  found = true;
}

void WrFIELD(int iunit, const double* field) {
  put(iunit, 6, "$field", "$field  " + f3(field, 10, 6));
}

void RdPOL(int iunit, double& step, int& type) {
  std::string line;
  // There is no `found` here: without the section, step and type keep the values the caller gave
  // them, which serve as defaults.
  if (!cntrl_find_line(iunit, 4, "$pol", line)) return;
  jfio::FieldReader r(line);
  // Passes over "$pol   field=", 13 characters; the 7 skipped after the number are "  type=".
  r.skip(13);
  double s;
  int t;
  bool ok = r.f(10, 6, s);
  r.skip(7);
  ok = r.i(2, t) && ok;
  if (!ok) bad_line(iunit, line);
  // Handed over only when both fields were read; the same pattern of locals first is used in the
  // readers below.
  step = s;
  type = t;
}

void WrPOL(int iunit, double step, int type) {
  put(iunit, 4, "$pol", "$pol   field=" + fmt::F(step, 10, 6) + "  type=" + fmt::I(type, 2));
}

void RdS2(int iunit, double& s2, double& mult, bool& found) {
  found = false;
  std::string line;
  if (!cntrl_find_line(iunit, 5, "$<s2>", line)) return;
  jfio::FieldReader r(line);
  r.skip(6);
  double a, b;
  bool ok = r.f(12, 6, a);
  ok = r.f(12, 6, b) && ok;
  if (!ok) bad_line(iunit, line);
  s2 = a;
  mult = b;
  found = true;
}

void WrS2(int iunit, double s2, double mult) {
  put(iunit, 5, "$<s2>", "$<s2> " + fmt::F(s2, 12, 6) + fmt::F(mult, 12, 6));
}

void RdDFT(int iunit, int& idft) {
  // Unlike RdPOL, an absent section resets the value to 0.
  idft = 0;
  std::string line;
  if (!cntrl_find_line(iunit, 4, "$dft", line)) return;
  // Free format, not fixed columns: the first integer within the 16 characters after the keyword.
  ListReader r(std::string_view(line).substr(4, 16));
  int v = 0;
  if (r.next_int(v) != 0) bad_line(iunit, line);
  idft = v;
}

void RdPATH(int iunit, std::string& coordword, double& dmax, int& isign, int& maxit,
            double& dtol) {
  std::string line;
  if (!cntrl_find_line(iunit, 5, "$path", line)) return;
  jfio::FieldReader r(line);
  r.skip(7);
  const std::string w = r.a(4);
  double a, c;
  int s, m;
  r.skip(2);
  bool ok = r.f(9, 6, a);
  r.skip(2);
  ok = r.i(2, s) && ok;
  r.skip(2);
  ok = r.i(4, m) && ok;
  r.skip(2);
  ok = r.f(9, 6, c) && ok;
  if (!ok) bad_line(iunit, line);
  // The line holds 4 characters of the word; the caller gets it padded to 20.
  coordword = jfio::padto(w, 20);
  dmax = a;
  isign = s;
  maxit = m;
  dtol = c;
}

void WrPATH(int iunit, std::string_view coordword, double dmax, int isign, int maxit,
            double dtol) {
  put(iunit, 5, "$path",
      "$path  " + jfio::padto(coordword, 4) + "  " + fmt::F(dmax, 9, 6) + "  " +
          fmt::I(isign, 2) + "  " + fmt::I(maxit, 4) + "  " + fmt::F(dtol, 9, 6));
}

void RdPGRID(int iunit, double& fac, double& r0f, int& lmax, int& nrad, int& nang) {
  std::string line;
  if (!cntrl_find_line(iunit, 10, "$prop_grid", line)) return;
  jfio::FieldReader r(line);
  // The skips follow the labels of WrPGRID: 16 for "$prop_grid  fac=", 6 for "  r0f=" and 7 for "
  // LMax=". nrad and nang stand side by side without a gap.
  r.skip(16);
  double a, b;
  int l, nr, na;
  bool ok = r.f(7, 4, a);
  r.skip(6);
  ok = r.f(7, 4, b) && ok;
  r.skip(7);
  ok = r.i(5, l) && ok;
  r.skip(2);
  ok = r.i(5, nr) && ok;
  ok = r.i(5, na) && ok;
  if (!ok) bad_line(iunit, line);
  fac = a;
  r0f = b;
  lmax = l;
  nrad = nr;
  nang = na;
}

void WrPGRID(int iunit, double fac, double r0f, int lmax, int nrad, int nang) {
  put(iunit, 10, "$prop_grid",
      "$prop_grid  fac=" + fmt::F(fac, 7, 4) + "  r0f=" + fmt::F(r0f, 7, 4) +
          "  LMax=" + fmt::I(lmax, 5) + "  " + fmt::I(nrad, 5) + fmt::I(nang, 5));
}

void RdSCAN(int iunit, bool& iszmat, std::string& word, int& atom1, int& atom2, int& atom3,
            int& atom4, double& value1, double& value2, double& value3) {
  std::string line;
  if (!cntrl_find_line(iunit, 5, "$scan", line)) return;
  jfio::FieldReader r(line);
  double v[3];
  // Columns 8 to 11 tell the two forms apart: "zmat", or else the coordinate word itself. A
  // coordinate word "zmat" would therefore be read as the other form.
  if (line.compare(7, 4, "zmat") == 0) {
    r.skip(13);
    const std::string w = r.a(4);
    r.skip(2);
    if (!read3(r, 12, 6, v)) bad_line(iunit, line);
    // In this form atom1 to atom4 are left as the caller set them.
    iszmat = true;
    word = w;
  } else {
    r.skip(7);
    const std::string w = r.a(4);
    r.skip(2);
    int a[4];
    bool ok = true;
    // The atoms take columns 14 to 33, 5 each; after two blanks the three values take columns 36
    // to 71.
    for (int m = 0; m < 4; ++m) ok = r.i(5, a[m]) && ok;
    r.skip(2);
    ok = read3(r, 12, 6, v) && ok;
    if (!ok) bad_line(iunit, line);
    iszmat = false;
    word = w;
    atom1 = a[0];
    atom2 = a[1];
    atom3 = a[2];
    atom4 = a[3];
  }
  value1 = v[0];
  value2 = v[1];
  value3 = v[2];
}

void WrSCAN(int iunit, bool iszmat, std::string_view word, int atom1, int atom2, int atom3,
            int atom4, double value1, double value2, double value3) {
  const double v[3] = {value1, value2, value3};
  std::string line;
  if (iszmat) {
    // The atom arguments are not written in this form.
    line = "$scan  zmat  " + jfio::padto(word, 4) + "  " + f3(v, 12, 6);
  } else {
    line = "$scan  " + jfio::padto(word, 4) + "  " + fmt::I(atom1, 5) + fmt::I(atom2, 5) +
           fmt::I(atom3, 5) + fmt::I(atom4, 5) + "  " + f3(v, 12, 6);
  }
  put(iunit, 5, "$scan", line);
}

void WrGUESS(int iunit, std::string& guesstext, int uhfsinglet, std::span<const int> optvals,
             double xmix) {
  // First two values of option m (1-based, in the card's option order).
  auto opt = [&](int m, int k) { return optvals[std::size_t(3 * (m - 1) + k)]; };
  // Option numbers for opt, which finds three values per option: option 4 starts at index 9. kSwa1
  // and kSwb1 are the first of three options in a row, so the highest is 14 and optvals must reach
  // index 40.
  constexpr int kSwap = 2, kSwab = 3, kMix = 4, kSwa1 = 9, kSwb1 = 12;

  if (cntrl_has(iunit, 6, "$guess")) {
    struct Key {
      const char* key;
      int len;
    };
    // Covers each keyword the block below can hold, so that an option absent from the new guess
    // does not linger from the old one. A keyword added to the block needs an entry here.
    static constexpr Key kOld[] = {
        {"$guess", 6},      {"$uhf_singlet", 12}, {"$swap", 5},       {"$beta_swap", 10},
        {"$mix", 4},        {"$swp1", 5},         {"$swp2", 5},       {"$swp3", 5},
        {"$beta_swp1", 10}, {"$beta_swp2", 10},   {"$beta_swp3", 10},
    };
    int iv = 0;
    for (const Key& k : kOld) wrcntrl(iunit, k.len, k.key, -1, iv, 0.0, "");
  }

  std::string text = jfio::padto(guesstext, 80);
  int nc = 0;
  rmblank(80, text, nc);
  text = lower(text.substr(0, std::size_t(nc)));
  const std::string gline = jfio::padto("$guess  " + text, 80);
  if (guesstext.size() < 80) guesstext.resize(80, ' ');
  // The caller's text now starts with the "$guess" line as written, so passing the same string in
  // again would double the keyword. The resize before it makes sure there are 80 characters to
  // replace.
  guesstext.replace(0, 80, gline);

  std::vector<std::string> block{rtrim(gline)};
  if (uhfsinglet == 1) block.emplace_back("$uhf_singlet");
  auto pair = [&](const char* key, int m) {
    block.push_back(std::string(key) + fmt::I(opt(m, 0), 4) + " " + fmt::I(opt(m, 1), 4));
  };
  // An option counts as given when its first value is not 0.
  const bool swap = opt(kSwap, 0) != 0, swab = opt(kSwab, 0) != 0, mix = opt(kMix, 0) != 0;
  if (swap) pair("$swap  ", kSwap);
  if (swab) pair("$beta_swap  ", kSwab);
  if (mix)
    block.push_back("$mix   " + fmt::I(opt(kMix, 0), 4) + " " + fmt::I(opt(kMix, 1), 4) + "  " +
                    fmt::F(xmix, 8, 4));
  static constexpr const char* kSwp[] = {"$swp1  ", "$swp2  ", "$swp3  "};
  static constexpr const char* kBswp[] = {"$beta_swp1  ", "$beta_swp2  ", "$beta_swp3  "};
  for (int s = 0; s < 3; ++s)
    if (opt(kSwa1 + s, 0) != 0) pair(kSwp[s], kSwa1 + s);
  for (int s = 0; s < 3; ++s)
    if (opt(kSwb1 + s, 0) != 0) pair(kBswp[s], kSwb1 + s);
  // The block goes in with one call, which keeps the option lines behind their "$guess" line.
  cntrl_insert_before_end(iunit, block);

  // The text was put in lower case above, so "CORE" matches as well.
  if (text.compare(0, 4, "core") == 0) {
    constexpr std::string_view kGu = "File IO routine <WrGUESS>";
    if (swap || swab) fatalerr(9, kGu, "Swap option currently unavailable for GUESS=CORE");
    if (mix) fatalerr(10, kGu, "Mix option currently unavailable for GUESS=CORE");
  }
}

}  // namespace xal
