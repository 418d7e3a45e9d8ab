/*
 * Checks how atom types are listed, shown, detected and stored by name for the Sybyl and Universal
 * force fields. The tests pass around a list of entries with one name per atom, filled from the
 * model's stored types by shown(). Autodetection rewrites those entries and returns a summary with
 * a list of changes, while accepting turns the names back into type numbers in the model. Entries
 * and stored types can therefore differ until they are accepted, and several tests compare the
 * two.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/core/fflist.h"
#include "builder/tests/bmodel_fix.h"
#include "viewer/core/fftypes.h"

namespace orvane {
namespace {

using testfix::ethane;
using testfix::make_bmodel;

// Only the symbols of the names, for readable expectations.
std::vector<std::string> heads(const std::vector<std::string>& list) {
  std::vector<std::string> out;
  // A name without a blank, such as "unknown", is kept whole, because substr then takes everything
  // up to the end.
  for (const std::string& s : list) out.push_back(s.substr(0, s.find(' ')));
  return out;
}

// The unknown entry comes first, then the names of the atom's own element: "C" must not bring in
// "Cl". An element without names still gets the unknown entry.
TEST(FfList, ListingsFollowTheSymbolRules) {
  struct Case {
    const char* symbol;
    bool uff;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"C", false, {"OO", "C.3", "C.2", "C.ar", "C.1"}},
      {"C", true, {"unknown", "C_3", "C_R", "C_2", "C_1"}},
      {"N", false, {"OO", "N.3", "N.2", "N.1", "N.ar", "N.pl3", "N.am"}},  // no N4
      {"H", true, {"unknown", "H_", "H_b"}},
      {"Cl", false, {"OO", "Cl"}},
      {"OO", false, {"OO", "OO"}},  // a dummy atom meets the unknown entry again
      {"OO", true, {"unknown"}},
      {"Mt", false, {"OO"}},  // an element without names
      {"Mt", true, {"unknown"}},
  };
  for (const Case& c : cases) {
    auto m = make_bmodel({{c.symbol, 0, 0, 0}}, {});
    std::vector<std::string> list;
    const int n = c.uff ? get_uff_type_listing(*m, 0, list) : get_sybyl_type_listing(*m, 0, list);
    EXPECT_EQ(heads(list), c.want) << c.symbol << (c.uff ? " UFF" : " Sybyl");
    // The returned count includes the unknown entry, so carbon gives 5 for its four types.
    EXPECT_EQ(n, int(c.want.size()));
  }
  // full names, not only the symbols
  auto m = make_bmodel({{"O", 0, 0, 0}}, {});
  std::vector<std::string> list;
  get_sybyl_type_listing(*m, 0, list);
  EXPECT_EQ(list.at(0), "OO    unknown atom type");
  EXPECT_EQ(list.at(1), "O.3   oxygen sp3");
}

TEST(FfList, RowLabels) {
  auto m = make_bmodel({{"C", 0, 0, 0}, {"Cl", 1, 0, 0}, {"OO", 2, 0, 0}}, {});
  // Starts as true to show that the call also clears the flag for an ordinary atom.
  bool dummy = true;
  EXPECT_EQ(ffldsym_row_label(*m, 0, dummy), "C1 ");
  EXPECT_FALSE(dummy);
  EXPECT_EQ(ffldsym_row_label(*m, 1, dummy), "Cl2 ");
  // The number is the atom index plus one, and a dummy atom is shown as Du instead of its symbol
  // OO.
  EXPECT_EQ(ffldsym_row_label(*m, 2, dummy), "Du3 ");
  EXPECT_TRUE(dummy);
}

std::vector<std::string> shown(const BModel& m, bool uff) {
  std::vector<std::string> e;
  for (int i = 0; i < m.n_atoms; ++i) e.push_back(ffld_current_text(m, i, uff));
  return e;
}

TEST(FfList, AutoDetectSummaries) {
  struct Case {
    const char* name;
    int untyped_h;  // H atoms left at the unknown type (the rest typed)
    int scope;
    int changed;
    const char* tail;
  };
  const Case cases[] = {
      {"typed", 0, 0, 0, "No Symbols changed."},
      {"one", 1, 0, 1, "1 symbol changed."},
      {"three", 3, 0, 3, "3 symbols changed."},
      {"all typed, all again", 0, 1, 0, "No Symbols changed."},
  };
  for (const Case& c : cases) {
    auto m = ethane();
    // Atoms 0 and 1 are the carbons, typed 1 (C.3). The hydrogens follow: with untyped_h = 1, atom
    // 2 gets the unknown type 32 and atoms 3 to 7 get 13.
    for (int i = 0; i < m->n_atoms; ++i)
      m->atom_sybyl_types[std::size_t(i)] = i < 2 ? 1 : (i - 2 < c.untyped_h ? 32 : 13);
    std::vector<std::string> entries = shown(*m, false);
    const FfAutoResult r = auto_ffld_symbols(*m, entries, false, c.scope);
    // Only names that differ count as changes, so detecting typed atoms again with scope 1 reports
    // none.
    EXPECT_EQ(r.changed, c.changed) << c.name;
    EXPECT_EQ(r.summary, std::string("Sybyl5.2 FF: Symbol Autodetection complete.\n") + c.tail)
        << c.name;
    EXPECT_EQ(r.changes.empty(), c.changed == 0) << c.name;
    for (int i = 2; i < m->n_atoms; ++i) EXPECT_EQ(entries[std::size_t(i)], "H     hydrogen");
  }
}

TEST(FfList, ChangeListHoldsEveryAtom) {
  auto m = ethane();
  for (int i = 0; i < m->n_atoms; ++i) m->atom_sybyl_types[std::size_t(i)] = 32;
  std::vector<std::string> entries = shown(*m, false);
  const FfAutoResult r = auto_ffld_symbols(*m, entries, false, 0);
  // Two carbons and six hydrogens, all unknown before.
  EXPECT_EQ(r.changed, 8);
  EXPECT_EQ(r.summary, "Sybyl5.2 FF: Symbol Autodetection complete.\n8 symbols changed.");
  // "%2s%-3d: %20s -> %s": symbol, number, old name right-aligned, new name
  const std::string first = "C 1  : OO    unknown atom type -> C.3   carbon sp3\n";
  // The old name has 23 characters here, more than the 20 columns, and is printed in full.
  const std::string last = "H 8  : OO    unknown atom type -> H     hydrogen\n";
  EXPECT_EQ(r.changes.substr(0, first.size()), first);
  EXPECT_EQ(r.changes.substr(r.changes.size() - last.size()), last);
  std::size_t lines = 0;
  for (char ch : r.changes) lines += ch == '\n';
  EXPECT_EQ(lines, 8u);

  // short old names are right-aligned in 20 columns
  auto u = ethane();
  std::vector<std::string> ue = shown(*u, true);
  const FfAutoResult ur = auto_ffld_symbols(*u, ue, true, 0);
  // The 32 characters are 7 for the label, 20 for the old name, 4 for the arrow and the first
  // letter of the new name.
  EXPECT_EQ(ur.changes.substr(0, 32), "C 1  :              unknown -> C");
  EXPECT_EQ(ur.summary.substr(0, 44), "Universal FF: Symbol Autodetection complete.");
}

TEST(FfList, UnknownAtomsAreReported) {
  // no UFF type for meitnerium
  auto m = make_bmodel({{"C", 0, 0, 0}, {"Mt", 3, 0, 0}}, {{0, 1, 0}});
  std::vector<std::string> entries = shown(*m, true);
  const FfAutoResult r = auto_ffld_symbols(*m, entries, true, 1);
  // One atom that cannot be typed sets the status to -2 and adds a line to the summary; its entry
  // stays "unknown".
  EXPECT_EQ(r.status, -2);
  EXPECT_NE(r.summary.find("complete.\nSome atoms are unknown.\n"), std::string::npos) << r.summary;
  EXPECT_EQ(entries[1], "unknown");
}

TEST(FfList, AutoDetectThenCancelKeepsTheEarlierChoicesOnly) {
  auto m = ethane();
  std::vector<std::string> entries = shown(*m, false);
  entries[0] = "C.2   carbon sp2";  // chosen in the window, not accepted
  // The call first stores the entries as they stand, which puts C.2 into the model as type 2, and
  // then writes what it detects to the entries alone. Cancelling afterwards drops the detected
  // names but not the earlier choice.
  const FfAutoResult r = auto_ffld_symbols(*m, entries, false, 1);
  EXPECT_EQ(entries[0], "C.3   carbon sp3");  // detected, shown only
  EXPECT_EQ(m->atom_sybyl_types[0], 2);       // the earlier choice was stored
  EXPECT_EQ(m->atom_sybyl_types[2], 32);      // the detected H is not
  EXPECT_EQ(r.changed, 8);  // entry 0 was C.2, the rest unknown
}

TEST(FfList, DummyAtomsKeepTheirEntries) {
  auto m = make_bmodel({{"C", 0, 0, 0}, {"OO", 2, 0, 0}, {"OO", -2, 0, 0}}, {{0, 1, 0}, {0, 2, 0}});
  std::vector<std::string> entries = shown(*m, false);
  // No real type name, so any write to a dummy atom's entry would show.
  entries[1] = "anything";
  const FfAutoResult r = auto_ffld_symbols(*m, entries, false, 1);
  EXPECT_EQ(entries[1], "anything");
  EXPECT_EQ(r.changes.find("Du"), std::string::npos);
  EXPECT_EQ(r.changes.find("OO2"), std::string::npos);
}

TEST(FfList, AcceptTakesTheNames) {
  auto m = make_bmodel({{"C", 0, 0, 0}, {"H", 2, 0, 0}, {"H", -2, 0, 0}}, {});
  m->atom_sybyl_types[0] = 0;
  m->atom_uff_types[1] = 0;
  // Sybyl entry 0 is shown as "      undefined atom type" and taken as 32
  std::vector<std::string> se = shown(*m, false);
  EXPECT_EQ(se[0], "      undefined atom type");
  se[1] = "H     hydrogen";
  // All entries are stored, not just the edited one: atom 0 goes from 0 to 32 although its text
  // was left alone.
  accept_ffld_symbols(*m, se, false);
  EXPECT_EQ(m->atom_sybyl_types[0], 32);
  EXPECT_EQ(m->atom_sybyl_types[1], 13);
  EXPECT_EQ(m->atom_sybyl_types[2], 32);
  // UFF "unknown" stays 0
  std::vector<std::string> ue = shown(*m, true);
  ue[2] = "H_";
  accept_ffld_symbols(*m, ue, true);
  EXPECT_EQ(m->atom_uff_types[1], 0);
  EXPECT_EQ(m->atom_uff_types[2], 1);
}

TEST(FfList, ElementButtons) {
  struct Case {
    bool uff, unrestricted;
    int allowed;
  };
  for (const Case c : {Case{false, false, 14}, Case{true, false, 103}, Case{false, true, 103},
                       Case{true, true, 103}}) {
    int n = 0;
    // The loop runs past both ends of the element range, so indices outside it must be refused and
    // not counted.
    for (int e = -1; e <= 112; ++e) n += ffld_element_allowed(e, c.uff, c.unrestricted);
    EXPECT_EQ(n, c.allowed) << c.uff << c.unrestricted;
  }
  // the Sybyl set by atomic number (index + 1); P and Si are not in it
  for (int z : {1, 3, 6, 7, 8, 9, 11, 13, 16, 17, 19, 20, 35, 53})
    EXPECT_TRUE(ffld_element_allowed(z - 1, false, false)) << z;
  // The 14 numbers accepted above match the count of 14 in the first case, so together they fix
  // the Sybyl set exactly.
  for (int z : {14, 15, 2, 54}) EXPECT_FALSE(ffld_element_allowed(z - 1, false, false)) << z;
  EXPECT_EQ(bond_conf_frame_label(false, false), "Sybyl5.2 Force Field Bond Configuration");
  EXPECT_EQ(bond_conf_frame_label(true, false), "Universal Force Field Bond Configuration");
  // The unrestricted setting takes precedence over the force field in the label.
  EXPECT_EQ(bond_conf_frame_label(true, true), "Unrestricted Bond Configuration");
}

}  // namespace
}  // namespace orvane
