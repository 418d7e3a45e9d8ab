// The constraint records (the pending row, Add, Remove, Clear) and the
// constraint text: a table of record sets and their texts (laid out by
// hand from the "%4d  %s", "%-4s ", "%-4d " and "%10.6lf" fields), and the
// text read back through the constraints-file reader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "bmodel_fix.h"
#include "constrfix.h"
#include "builder/core/constr.h"
#include "builder/core/select.h"
#include "viewer/core/elements.h"
#include "viewer/core/readers.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

using testfix::rec;

// Puts the records into the first slots of a four-atom H1 O2 O3 H4 model and sets the stored
// count. The slot at index n_constraints is the pending record, so tests that need one fill the
// slot right after the records. Record atoms count from 1, while the bond list here counts from 0.
std::unique_ptr<BModel> with_records(const std::vector<Constraint>& records) {
  auto m = testfix::make_bmodel({{"H", 1.7, 1.6, 0.9}, {"O", 0.0, 1.37, 0.0},
                                 {"O", 0.0, -1.37, 0.05}, {"H", -1.65, -1.6, 0.95}},
                                {{0, 1, 0}, {1, 2, 0}, {2, 3, 0}});
  for (std::size_t i = 0; i < records.size(); ++i) m->build->constraints[i] = records[i];
  m->build->n_constraints = int(records.size());
  return m;
}

TEST(ConstraintText, Table) {
  // A case gives the records, the composite switch passed to print_constr, the whole expected text
  // and the expected return value, which is the number of records left out. In the last case atoms
  // 5 and 0 lie outside 1 to 4, so two records are dropped, and the fix block, now empty, loses
  // its header as well. With composites on, a grouped line carries the coefficient instead of the
  // value: 0.98 with coefficient 0.5 prints 0.500000. A fix value is cut to a whole number, so 3.7
  // prints as XY like 3.
  struct Case {
    const char* name;
    std::vector<Constraint> records;
    int groups;
    const char* text;
    int left_out;
  } cases[] = {
      {"none", {}, 0, "", 0},
      {"only frozen atoms",
       {rec(0, {3}, 6), rec(0, {1}, 0), rec(0, {4}, 3.7)},
       0,
       "$fix\n   3  XYZ\n   1  X\n   4  XY\n$endfix\n",
       0},
      {"plain constraints, fix block first",
       {rec(1, {1, 2}, 0.97), rec(0, {2}, 5), rec(2, {1, 2, 3}, 104.5), rec(3, {1, 2, 3, 4}, -120)},
       0,
       "$fix\n   2  YZ\n$endfix\n"
       "$constraint\n"
       "stre 1    2      0.970000\n"
       "bend 1    2    3    104.500000\n"
       "tors 1    2    3    4    -120.000000\n"
       "$endconstraint\n",
       0},
      {"composites off: groups written plain with their values",
       {rec(1, {1, 2}, 0.97, 1, 0.5), rec(1, {3, 4}, 0.98, 1, -0.5)},
       0,
       "$constraint\nstre 1    2      0.970000\nstre 3    4      0.980000\n$endconstraint\n",
       0},
      {"composites on: group 0 first, then each group; one member plain",
       {rec(1, {3, 4}, 0.98, 1, 0.5), rec(5, {1, 2, 3, 4}, 179.0, 0), rec(1, {1, 2}, 0.97, 1, -0.5),
        rec(2, {2, 3, 4}, 100.0, 2, 0.25)},
       1,
       "$constraint\n"
       "linc 1    2    3    4    179.000000\n"
       "#composite\n"
       "stre 3    4      0.500000\n"
       "stre 1    2     -0.500000\n"
       "#endcomposite\n"
       "bend 2    3    4    100.000000\n"
       "$endconstraint\n",
       0},
      {"a composite opening the block",
       {rec(4, {1, 2, 3, 4}, 10.0, 3, 2.0), rec(6, {4, 3, 2, 1}, 20.0, 3, 1.0)},
       1,
       "$constraint\n#composite\n"
       "outp 1    2    3    4      2.000000\n"
       "linp 4    3    2    1      1.000000\n"
       "#endcomposite\n$endconstraint\n",
       0},
      {"a removed atom leaves its constraints out",
       {rec(1, {1, 5}, 1.0), rec(0, {0}, 6), rec(1, {2, 3}, 1.4)},
       0,
       "$constraint\nstre 2    3      1.400000\n$endconstraint\n",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = with_records(c.records);
    // The old content must be replaced, not appended to; the case without records expects an empty
    // string.
    std::string text = "stale";
    EXPECT_EQ(print_constr(text, *m, c.groups), c.left_out);
    EXPECT_EQ(text, c.text);
  }
}

TEST(ConstraintText, OnlyTheFirstFiftyRecords) {
  std::vector<Constraint> records(kMaxConstraints, rec(0, {1}, 6));
  auto m = with_records(records);
  // The count claims three records more than the limit. The writer has to stop at kMaxConstraints
  // lines instead of following the count past the stored rows.
  m->build->n_constraints = kMaxConstraints + 3;
  std::string text;
  print_constr(text, *m, 0);
  std::string expected = "$fix\n";
  for (int i = 0; i < kMaxConstraints; ++i) expected += "   1  XYZ\n";
  EXPECT_EQ(text, expected + "$endfix\n");
}

// The reader takes the "$constraint" block before the "$fix" block and
// numbers composites from 1, so the records are listed in that order.
TEST(ConstraintText, ReadsBackThroughTheConstraintsFileReader) {
  // Both groups have two members, because a group of one is written as a plain constraint and
  // would lose its number and coefficient. The grouped records have value 0, since a composite
  // line holds only the coefficient.
  const std::vector<Constraint> records = {
      rec(1, {1, 2}, 0.97), rec(3, {1, 2, 3, 4}, 60.0), rec(1, {3, 4}, 0, 1, 0.5),
      rec(2, {1, 2, 3}, 0, 1, -0.5), rec(6, {1, 2, 3, 4}, 0, 2, 2.0), rec(4, {4, 3, 2, 1}, 0, 2, 1.5),
      rec(0, {3}, 6), rec(0, {2}, 1)};
  auto m = with_records(records);
  std::string text;
  ASSERT_EQ(print_constr(text, *m, 1), 0);
  // The process id keeps test runs going on at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("constr_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the reader opens the file.
  std::ofstream(dir / "mol.constr", std::ios::binary) << text;
  auto back = with_records({});
  std::ostringstream err;
  // The path passed is that of mol.xlb, which is never created: the reader derives the name of the
  // mol.constr file beside it.
  read_constr_file((dir / "mol.xlb").string(), *back, err);
  fs::remove_all(dir);
  EXPECT_EQ(err.str(), "");
  testfix::expect_records_read_back(records, *back);
  // Printing the records read back must give the same text again, which also covers the order of
  // the records and the number formats.
  std::string again;
  print_constr(again, *back, 1);
  EXPECT_EQ(again, text);
}

// i-j-k-l with the torsion 60 degrees: j at the origin, k on z, i on x.
std::unique_ptr<BModel> torsion60() {
  // Cosine and sine of 60 degrees. Seen along the j-k axis, i lies at (1, 0) and l at (0.5,
  // 0.866), which gives the torsion; i-j is 1 bohr and the angle i-j-k is 90 degrees.
  const double c = 0.5, sn = std::sqrt(3.0) / 2;
  return testfix::make_bmodel({{"C", 1, 0, 0}, {"C", 0, 0, 0}, {"C", 0, 0, 1}, {"C", c, sn, 1}},
                              {{0, 1, 0}, {1, 2, 0}, {2, 3, 0}});
}

TEST(ConstraintRecords, PendingRowFromPicks) {
  auto m = torsion60();
  int current = -1;
  // Nothing is stored yet, so slot 0 is the pending record, and this reference follows it through
  // all the steps.
  const Constraint& p = m->build->constraints[0];
  // Picks are atom indices from 0 with -1 for no pick, and the record holds them from 1, so picks
  // {1, 2} become atoms {2, 3}. The steps share one model and their order matters: the first one
  // needs an empty pending record.
  struct Step {
    int info[4];
    int atoms[4];
    double value;
  } steps[] = {
      // a first pick keeps only the newest atom, whatever else is picked
      {{2, 1, 0, -1}, {3, -1, -1, -1}, 6.0},
      {{1, 2, -1, -1}, {2, 3, -1, -1}, 1.0 * kAngstromPerBohr},
      {{0, 1, 2, -1}, {1, 2, 3, -1}, 90.0},
      {{0, 1, 2, 3}, {1, 2, 3, 4}, 60.0},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.value);
    int info[4] = {st.info[0], st.info[1], st.info[2], st.info[3]};
    set_constraint_data(*m, info, current);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(p.constr_atoms[k], st.atoms[k]) << k;
    EXPECT_NEAR(p.constr_value, st.value, 1e-9);
    EXPECT_EQ(current, 0);
  }
  // the four-atom types: torsion and out-of-plane measured, Linc and Linp kept
  EXPECT_NEAR(pending_type_value(*m, "Torsion"), 60.0, 1e-9);
  // the direction i->l against the normal of j, k, l: cos = (sqrt(3)/2) / sqrt(2)
  EXPECT_NEAR(pending_type_value(*m, "Out-p-bend"),
              std::acos(std::sqrt(3.0) / 2 / std::sqrt(2.0)) * 180 / M_PI, 1e-9);
  // A value that no geometry here would give, to show that the two linear types return the stored
  // number and measure nothing.
  m->build->constraints[0].constr_value = 12.5;
  EXPECT_DOUBLE_EQ(pending_type_value(*m, "Linc"), 12.5);
  EXPECT_DOUBLE_EQ(pending_type_value(*m, "Linp"), 12.5);
  // empty space clears the pending row
  int none[4] = {-1, -1, -1, -1};
  // An arbitrary marker: clearing the pending record must leave the current row as it was.
  current = 7;
  set_constraint_data(*m, none, current);
  EXPECT_EQ(p.constr_atoms[0], -1);
  EXPECT_EQ(current, 7);
}

// The type is matched by the exact text "Strech", so the spelling "Stretch" is refused. Axis
// letters are stored as a number, XY as 3 and XYZ as 6, in either case and with a trailing blank
// allowed. Text that is no number is stored as 0.
TEST(ConstraintRecords, AddTexts) {
  struct Case {
    const char* type;
    const char* value;
    ConstrAdd result;
    int kind;
    double stored;
  } cases[] = {
      {"Freeze Atom", "XY", ConstrAdd::added, 0, 3},
      {"Freeze Atom", "xyz ", ConstrAdd::added, 0, 6},
      {"Strech", "1.25", ConstrAdd::added, 1, 1.25},
      {"Bend", "abc", ConstrAdd::added, 2, 0},
      {"Linp", "-170.5", ConstrAdd::added, 6, -170.5},
      {"Stretch", "1.0", ConstrAdd::unknown_type, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.value);
    auto m = torsion60();
    m->build->constraints[0].constr_atoms[0] = 2;
    // A group other than 0, so that the check for group 0 on the next pending record shows it does
    // not take over the group of the one just added.
    m->build->constraints[0].constr_group = 3;
    int info[4] = {1, 0, -1, -1}, modified = 0;
    EXPECT_EQ(add_constraint(*m, c.type, c.value, info, modified), c.result);
    const BuildBlock& bb = *m->build;
    // A refused type must change nothing: no record is counted, the modified flag stays 0 and the
    // picks are kept.
    if (c.result != ConstrAdd::added) {
      EXPECT_EQ(bb.n_constraints, 0);
      EXPECT_EQ(modified, 0);
      EXPECT_EQ(info[0], 1);
      continue;
    }
    EXPECT_EQ(bb.n_constraints, 1);
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(bb.constraints[0].constr_kind, c.kind);
    EXPECT_DOUBLE_EQ(bb.constraints[0].constr_value, c.stored);
    EXPECT_DOUBLE_EQ(bb.constraints[0].constr_coef, 1.0);
    EXPECT_EQ(bb.constraints[1].constr_atoms[0], -1);
    EXPECT_EQ(bb.constraints[1].constr_group, 0);
    // A successful add uses up the picks, so the next constraint starts from an empty selection.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(info[k], -1);
  }
}

TEST(ConstraintRecords, FiftyStoredAndThePendingOne) {
  auto m = torsion60();
  int info[4] = {0, -1, -1, -1}, modified = 0, current = -1;
  for (int i = 0; i < kMaxConstraints; ++i) {
    // Each add empties both the pending record and the picks, so each round has to set the pick
    // again and copy it into the new pending record before adding.
    set_constraint_data(*m, info, current);
    ASSERT_EQ(add_constraint(*m, "Freeze Atom", "XYZ", info, modified), ConstrAdd::added);
    info[0] = i % 4;
  }
  // the pending record after the fiftieth still takes picks
  set_constraint_data(*m, info, current);
  // The pending record now sits at index kMaxConstraints, so the array needs one slot more than
  // the number of records that can be stored.
  EXPECT_EQ(current, kMaxConstraints);
  EXPECT_EQ(m->build->constraints[std::size_t(kMaxConstraints)].constr_atoms[0], info[0] + 1);
  EXPECT_EQ(add_constraint(*m, "Freeze Atom", "XYZ", info, modified), ConstrAdd::full);
  EXPECT_EQ(m->build->n_constraints, kMaxConstraints);
}

TEST(ConstraintRecords, RemoveAndClear) {
  auto m = with_records({rec(1, {1, 2}, 0.9, 1, 0.5), rec(2, {1, 2, 3}, 100, 2, 0.25),
                         rec(3, {1, 2, 3, 4}, 60, 0, 1.0)});
  int modified = 0;
  // Index 3 equals the count and is the pending record, which cannot be removed this way; a
  // refusal leaves the modified flag alone.
  EXPECT_FALSE(remove_constraint(*m, 3, modified));
  EXPECT_FALSE(remove_constraint(*m, -1, modified));
  EXPECT_EQ(modified, 0);
  EXPECT_TRUE(remove_constraint(*m, 0, modified));
  EXPECT_EQ(modified, 1);
  const BuildBlock& bb = *m->build;
  ASSERT_EQ(bb.n_constraints, 2);
  // The later records move down one slot with all their fields: the old bend is now at 0 and the
  // old torsion at 1. Slot 2, which held the torsion, must be emptied to serve as the pending
  // record.
  EXPECT_EQ(bb.constraints[0].constr_kind, 2);
  EXPECT_DOUBLE_EQ(bb.constraints[0].constr_value, 100);
  EXPECT_DOUBLE_EQ(bb.constraints[0].constr_coef, 0.25);
  EXPECT_EQ(bb.constraints[0].constr_group, 2);
  EXPECT_EQ(bb.constraints[1].constr_kind, 3);
  EXPECT_DOUBLE_EQ(bb.constraints[1].constr_value, 60);
  EXPECT_EQ(bb.constraints[1].constr_atoms[3], 4);
  EXPECT_EQ(bb.constraints[2].constr_atoms[0], -1);  // the new pending record
  EXPECT_EQ(bb.constraints[2].constr_group, 0);
  int current = 1;
  clear_constraints(*m, current);
  EXPECT_EQ(bb.n_constraints, 0);
  EXPECT_EQ(current, -1);
  EXPECT_EQ(bb.constraints[0].constr_atoms[0], -1);
  std::string text = "x";
  print_constr(text, *m, 1);
  EXPECT_EQ(text, "");
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// The window's rows from the records (atoms H1 O2 O3 H4; record atoms from 1).
TEST(ConstraintWindowRows, FromTheRecords) {
  struct Case {
    const char* name;
    std::vector<Constraint> records;
    std::vector<int> pending;  // the pending record's atoms
    int groups;
    bool only_hint;
    // In the cases compared, this is the stored count plus 2, or plus 4 while one or three atoms
    // are picked: two stored records and three picks give 6.
    int hint_row;
    const char* hint_end;  // the hint's last words
    bool factor_heading;
    std::vector<std::string> types, atoms, values;  // stored rows, then the pending one
  } cases[] = {
      {"nothing", {}, {}, 0, true, 0, "clears current selection.", false, {}, {}, {}},
      {"one atom picked", {}, {2}, 0, false, 4, "strech constraint.", false,
       {"Freeze Atom"}, {"O2"}, {"XYZ"}},
      {"four atoms picked", {}, {1, 2, 3, 4}, 0, false, 2, "", false, {"Torsion"},
       {"H1, O2, O3, H4"}, {"0.0000"}},
      {"stored, nothing picked", {rec(1, {1, 2}, 0.97), rec(0, {3}, 4)}, {}, 0, false, 4,
       "more constraints.", false, {"Strech", "Freeze Atom"}, {"H1, O2", "O3"},
       {"0.9700", "XZ"}},
      {"a removed atom", {rec(2, {1, 7, 3}, 104.5)}, {}, 0, false, 3, "more constraints.", false,
       {"Bend"}, {"H1, ERR, O3"}, {"104.5000"}},
      {"grouped Linc shown as a torsion", {rec(5, {1, 2, 3, 4}, 170, 1, 0.5), rec(6, {4, 3, 2, 1}, 10)},
       {1, 2, 3}, 1, false, 6, "out of plane bend  constraint.", true,
       {"Torsion", "Linp", "Bend"}, {"H1, O2, O3, H4", "H4, O3, O2, H1", "H1, O2, O3"},
       {"170.0000", "10.0000", "0.0000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = with_records(c.records);
    Constraint& p = m->build->constraints[c.records.size()];
    // Unused atom places must be -1, because the number of picked atoms decides which type the
    // pending row gets.
    for (int k = 0; k < 4; ++k) p.constr_atoms[k] = k < int(c.pending.size()) ? c.pending[std::size_t(k)] : -1;
    // A single pick stands for a frozen atom, where 6 means all three axes and is shown as XYZ.
    p.constr_value = c.pending.size() == 1 ? 6 : 0;
    const ConstraintTable t = constraint_table(*m, c.groups);
    EXPECT_EQ(t.only_hint, c.only_hint);
    const std::string end = c.hint_end;
    // Only the end of the hint is compared. The min keeps the start position from wrapping around
    // when the hint is shorter than the expected words, and an empty expected end matches any
    // hint.
    EXPECT_EQ(t.hint.substr(t.hint.size() - std::min(t.hint.size(), end.size())), end);
    if (c.only_hint) continue;
    EXPECT_EQ(t.hint_row, c.hint_row);
    EXPECT_EQ(t.factor_heading, c.factor_heading);
    EXPECT_EQ(t.comp_heading, c.groups != 0);
    std::vector<ConstraintRow> rows = t.rows;
    // The pending row is kept apart from the stored ones, so it is appended here to compare all
    // rows in one list.
    if (t.pending_atoms > 0) rows.push_back(t.pending);
    ASSERT_EQ(rows.size(), c.types.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].type_text, c.types[i]) << i;
      EXPECT_EQ(rows[i].atoms, c.atoms[i]) << i;
      EXPECT_EQ(rows[i].value, c.values[i]) << i;
    }
  }
}

TEST(ConstraintWindowRows, GroupsAndRemovedAtoms) {
  auto m = with_records({rec(5, {1, 2, 3, 4}, 170, 2, 0.5), rec(1, {2, 9}, 1.0), rec(0, {1}, 6)});
  // Building the table with grouping on is not read-only: it rewrites the kind of a grouped Linc
  // from 5 to 3 in the model itself.
  const ConstraintTable t = constraint_table(*m, 1);
  // The grouped Linc became a torsion in the record, offered two types.
  EXPECT_EQ(m->build->constraints[0].constr_kind, 3);
  EXPECT_EQ(t.rows[0].type_items, (std::vector<std::string>{"Torsion", "Out-p-bend"}));
  EXPECT_TRUE(t.rows[0].show_factor);
  EXPECT_EQ(t.rows[0].factor, "0.5000");
  EXPECT_TRUE(t.rows[1].group_combo);
  // This stretch is in group 0, so it is offered a group choice but shows no factor.
  EXPECT_FALSE(t.rows[1].show_factor);
  EXPECT_FALSE(t.rows[2].group_combo);  // a fix has no group
  EXPECT_TRUE(t.rows[1].names_removed_atom);
  // The result is a record index from 0: the stretch that names atom 9 of a four-atom model. With
  // nothing removed the result is -1.
  EXPECT_EQ(first_removed_atom_constraint(*m), 1);
  // Without grouping the four-atom list is whole and nothing changes.
  auto plain = with_records({rec(6, {1, 2, 3, 4}, 170, 2, 0.5)});
  const ConstraintTable u = constraint_table(*plain, 0);
  EXPECT_EQ(plain->build->constraints[0].constr_kind, 6);
  EXPECT_EQ(u.rows[0].type_items.size(), 4u);
  EXPECT_EQ(first_removed_atom_constraint(*plain), -1);
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// Clearing the selection empties the pending constraint too; the stored
// ones stay.
TEST(ConstraintRecords, DeselectAllEmptiesThePendingRecord) {
  auto m = with_records({rec(1, {1, 2}, 0.97)});
  Constraint& p = m->build->constraints[1];
  // Group and coefficient differ from their empty values 0 and 1, so the checks below can tell a
  // reset from a field that was left alone.
  p = rec(2, {1, 2, 3}, 90.0, 3, 2.5);
  BuildState s;
  s.current_constraint = 1;
  deselect_all(*m, s);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(p.constr_atoms[k], -1) << k;
  EXPECT_EQ(p.constr_group, 0);
  EXPECT_EQ(p.constr_coef, 1.0);
  EXPECT_EQ(s.current_constraint, -1);
  EXPECT_EQ(m->build->n_constraints, 1);
  EXPECT_EQ(m->build->constraints[0].constr_atoms[1], 2);
}

}  // namespace
}  // namespace orvane
