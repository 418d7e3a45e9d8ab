/*
 * Turns job settings and a molecular geometry into the text of an input deck, in one of two
 * styles. make_input_text picks the style and fills in a missing memory card; the two writers
 * clear the caller's string and then append cards in order. The XAL writer walks the steps and
 * hands each phase to the method and property helpers, which share append_options for the option
 * words. The other writer reads the first step alone. Unset settings mostly leave their card or
 * word out.
 */
#include "inpmaker/decks.h"

#include <cstdio>
#include <ostream>

#include "inpmaker/memory.h"
#include "viewer/core/elements.h"
#include "viewer/core/geomtext.h"
#include "viewer/core/rowarray.h"

namespace inpmaker {

namespace {

void add_line(std::string& buf, std::string_view text) {
  buf += text;
  buf += '\n';
}

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// A method without its own branch, such as SCF DFT, takes the SCF option table.
Card method_card(std::string_view method) {
  if (method == "SEMI") return kSemi;
  if (method == "MP2") return kMp2;
  if (method == "FFLD") return kFfld;
  if (method == "USER") return kUser;
  return kScf;
}

// An MP2 method gets an SCF line of its own first. USER is written as a DFT functional, so its
// param is not used.
void method_block(std::string& buf, const Phase& ph) {
  if (!is_set(ph.method)) return;
  if (ph.method == "MP2") add_line(buf, "SCF LOCAlize=Pipek");
  buf += ph.method == "USER" ? std::string("SCF DFT=USER") : ph.method;
  if (ph.method != "USER" && is_set(ph.param)) {
    buf += '=';
    buf += ph.param;
  }
  buf += ' ';
  const Card c = method_card(ph.method);
  append_options(buf, card_options(c), ph.opts[std::size_t(c)]);
}

// Flags come first and valued words after them, the reverse of append_options. A phase whose only
// set values are defaults still gets a bare PROP line.
void prop_card(std::string& buf, const Phase& ph) {
  const auto& t = card_options(kPropCard);
  const auto& v = ph.opts[std::size_t(kPropCard)];
  bool any = false;
  for (const auto& x : v) any = any || is_set(x);
  if (!any) return;
  buf += "PROP";
  for (std::size_t k = std::size_t(t.n_values); k < t.words.size(); ++k)
    if (k < v.size() && is_set(v[k])) {
      buf += ' ';
      buf += t.words[k];
    }
  for (std::size_t k = 0; k < std::size_t(t.n_values); ++k)
    if (k < v.size() && is_set(v[k]) && (k >= t.defaults.size() || v[k] != t.defaults[k])) {
      buf += ' ';
      buf += t.words[k];
      buf += '=';
      buf += v[k];
    }
  buf += '\n';
}

void card_with(std::string& buf, std::string_view head, const Phase& ph, Card c) {
  buf += head;
  append_options(buf, card_options(c), ph.opts[std::size_t(c)]);
}

// An MP2 method in either phase suppresses NMR, and VCD with it. GEOM is limited to phase 0
// because write_xal_input puts the phase 1 card ahead of that phase's method; without the test it
// would appear twice.
void property_cards(std::string& buf, const Step& st, int p) {
  const Phase& ph = st.phase[std::size_t(p)];
  const bool mp2 = st.phase[0].method == "MP2" || st.phase[1].method == "MP2";
  if (ph.props[kForce]) card_with(buf, "FORCe ", ph, kForceCard);
  if (ph.props[kNmr] && !mp2) {
    buf += "NMR";
    if (ph.props[kVcd]) buf += " VCD";
    card_with(buf, " ", ph, kNmrCard);
  }
  if (ph.props[kHess]) card_with(buf, "HESS ", ph, kHessCard);
  if (ph.props[kPop]) card_with(buf, "POP", ph, kPopCard);
  if (p == 0 && ph.props[kGeom]) card_with(buf, "GEOM ", ph, kGeomCard);
  prop_card(buf, ph);
  if (ph.props[kFreq]) add_line(buf, "FREQ");
}

// Gives -1 for a calculation without a table; the caller then writes its name alone on the line.
int calc_kind(std::string_view calc) {
  for (int c = 0; c < kCalcs; ++c)
    if (calc_options(Calc(c)).card == calc) return c;
  return -1;
}

}  // namespace

// The first n_values words take a value and the rest are bare flags. Stops at the shorter of table
// and values, and ends the line even when no option was written.
void append_options(std::string& buf, const OptionTable& t, std::span<const std::string> values) {
  for (std::size_t k = 0; k < t.words.size() && k < values.size(); ++k) {
    if (!is_set(values[k])) continue;
    buf += ' ';
    buf += t.words[k];
    if (int(k) < t.n_values) {
      if (k < t.defaults.size() && values[k] == t.defaults[k]) {
        // Takes back the word just added and its leading blank: a four-letter word removes five
        // characters.
        buf.resize(buf.size() - t.words[k].size() - 1);
        continue;
      }
      buf += '=';
      buf += values[k];
    }
  }
  buf += '\n';
}

// With included nonzero the coordinates go into the deck; otherwise the GEOM card names the
// builder file.
void write_xal_input(std::string& buf, const JobSettings& js, const Geometry& g, int included) {
  buf.clear();
  if (is_set(js.memory)) add_line(buf, "%MEM=" + js.memory);
  if (is_set(js.title)) add_line(buf, "TEXT=" + js.title);
  if (is_set(js.chk_file) || is_set(js.scr_file)) {
    buf += "FILE";
    if (is_set(js.chk_file)) buf += " CHK=" + js.chk_file;
    if (is_set(js.scr_file)) buf += " SCR=" + js.scr_file;
    buf += '\n';
  }
  buf += included ? std::string("GEOM=XAL ") : "GEOM=XLB FILE=" + js.builder_name;
  for (std::size_t k = 0; k < kGeomWords.size(); ++k) {
    const std::string& v = js.geom_opts[k];
    if (!is_set(v)) continue;
    // Words up to kPrint carry a value and are left out at their default; later ones are flags.
    if (k <= kPrint) {
      if (v == kGeomDefaults[k]) continue;
      buf += ' ';
      buf += kGeomWords[k];
      buf += '=';
      buf += v;
    } else {
      buf += ' ';
      buf += kGeomWords[k];
    }
  }
  buf += '\n';
  if (included) {
    char line[200];
    for (int a = 0; a < g.count(); ++a) {
      const std::string& s = g.symbols[std::size_t(a)];
      // Keeps the symbol up to its first blank, at most 8 characters, so "C 1" becomes "C". With
      // no blank, find returns npos and the 8 applies.
      const std::string sym = s.substr(0, std::min(s.find(' '), std::size_t(8)));
      const auto& c = g.xyz[std::size_t(a)];
      std::snprintf(line, sizeof line, "%s           %10.6lf   %10.6lf   %10.6lf\n", sym.c_str(),
                    c[0] * orvane::kAngstromPerBohr, c[1] * orvane::kAngstromPerBohr,
                    c[2] * orvane::kAngstromPerBohr);
      buf += line;
    }
  }
  for (int s = 1; s <= js.n_steps; ++s) {
    const Step& st = js.step(s);
    char marker[64];
    std::snprintf(marker, sizeof marker, "!!!!!!!!!!! STEP %d !!!!!!!!!!!!!!\n", s);
    buf += marker;
    // Compared with the step just before only, so a basis that follows a step with none is written
    // again. Testing s == 1 first avoids asking for step 0.
    if (is_set(st.basis) && (s == 1 || st.basis != js.step(s - 1).basis)) {
      if (ends_with(st.basis, ".bas"))
        add_line(buf, "BASIS FILE=\"" + st.basis + "\"");
      else
        add_line(buf, "BASIS=" + st.basis);
    }
    const Phase& p0 = st.phase[0];
    if (p0.props[kCosmo] && p0.method != "SEMI") add_line(buf, "COSMO");
    method_block(buf, p0);
    if (is_set(st.calc)) {
      buf += st.calc;
      const int c = calc_kind(st.calc);
      if (c >= 0)
        append_options(buf, calc_options(Calc(c)), st.calc_opts[std::size_t(c)]);
      else
        buf += '\n';
    }
    // With a calculation set, phase 1 lies between its card and JUMP, and the phase 0 properties
    // follow the JUMP. Moving a block across that line changes which part of the job it belongs
    // to.
    const Phase& p1 = st.phase[1];
    if (p1.props[kGeom]) card_with(buf, "GEOM ", p1, kGeomCard);
    method_block(buf, p1);
    property_cards(buf, st, 1);
    if (is_set(st.calc)) add_line(buf, "JUMP");
    property_cards(buf, st, 0);
  }
  if (!buf.empty() && buf.back() == '\n') buf.pop_back();
}

// An optimization takes its method from phase 1, while Freq, Nmr and Pop are read from phase 0 in
// either case.
std::size_t write_tamsel_input(std::string& buf, const JobSettings& js, const Geometry& g,
                               std::ostream& err) {
  buf.clear();
  const Step& st = js.step(1);
  const bool opt = st.calc == "OPTImize";
  const Phase& main = st.phase[opt ? 1 : 0];
  const Phase& p0 = st.phase[0];
  if (is_set(js.memory)) add_line(buf, "%MEM=" + js.memory);
  buf += "# ";
  if (main.method == "SEMI") {
    if (is_set(main.param)) buf += main.param;
  } else if (main.method == "SCF") {
    buf += "HF/";
  } else if (main.method == "SCF DFT") {
    if (is_set(main.param)) buf += main.param + "/";
  } else if (main.method == "MP2") {
    buf += "MP2/";
  }
  if (is_set(st.basis)) buf += st.basis;
  if (opt) buf += " Opt";
  if (p0.props[kFreq]) buf += " Freq";
  if (p0.props[kNmr]) buf += " Nmr";
  if (p0.props[kPop]) buf += " Pop";
  buf += "\n\n";
  buf += is_set(js.title) ? js.title : std::string("XAL Calculation");
  buf += "\n\n";
  buf += js.geom_opts[kCharge] + " " + js.geom_opts[kMult] + "\n";
  const int n = g.count();
  if (n > 0) {
    auto coords = orvane::alloc_2d_double_array(n, 3);
    auto syms = orvane::alloc_2d_char_array(n, 3);
    // On failure the deck is still finished, without coordinates, and only err tells of it.
    if (!coords || !syms) {
      err << "Cannot allocate memory for geometry!\n";
    } else {
      std::vector<std::string> names(static_cast<std::size_t>(n));
      for (int a = 0; a < n; ++a) {
        for (int k = 0; k < 3; ++k) coords[a][k] = g.xyz[std::size_t(a)][std::size_t(k)];
        const std::string& s = g.symbols[std::size_t(a)];
        // Two characters and a terminator fill the row, so longer symbols are cut; an empty one
        // becomes a blank.
        syms[a][0] = s.size() > 0 ? s[0] : ' ';
        syms[a][1] = s.size() > 1 ? s[1] : '\0';
        syms[a][2] = '\0';
        names[std::size_t(a)] = syms[a];
      }
      std::string z;
      orvane::print_zmat(z, coords, names, n);
      buf += z;
    }
    orvane::dealloc_2d_double_array(coords, n);
    orvane::dealloc_2d_char_array(syms, n);
  }
  // Taken before the final newline is dropped, so the result counts that newline.
  const std::size_t len = buf.size();
  if (!buf.empty() && buf.back() == '\n') buf.pop_back();
  return len;
}

void make_input_text(std::string& buf, const JobSettings& js, const Geometry& g, int included,
                     int style, std::ostream& err) {
  const JobSettings* out = &js;
  // Declared outside the if because out may point to it until the writer returns. The card goes
  // into this copy, leaving the caller's settings unchanged; an estimate of zero or less adds
  // none.
  JobSettings with_card;
  if (!is_set(js.memory)) {
    if (const long long m = memory_card_millions(js, g); m > 0) {
      with_card = js;
      with_card.memory = std::to_string(m);
      out = &with_card;
    }
  }
  if (style == kTamselStyle)
    write_tamsel_input(buf, *out, g, err);
  else
    write_xal_input(buf, *out, g, included);
}

}  // namespace inpmaker
