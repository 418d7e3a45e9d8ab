// The molecule records: creation, growth, failed growth, conversion, the
// clipboard and undo snapshots, element lookup, the bond test, atom removal
// and the completion of connectivity and types.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <sstream>
#include <string>

#include "viewer/core/bonds.h"
#include "viewer/core/config.h"
#include "viewer/core/elements.h"
#include "viewer/core/memgate.h"
#include "viewer/core/model.h"
#include "viewer/core/tests/tmpdir.h"

namespace orvane {
namespace {

using testing_support::TempDir;
using testing_support::write_file;

// Refuses the n-th allocation (from 1) after the gate is installed.
struct Refuse {
  int nth;
  // Counts granted and refused requests alike. Once it has passed nth, no further request is
  // refused, so each object stands for a single failure.
  int calls = 0;
};
// A gate function answers true to grant a request and false to refuse it; the pointer is the one
// given to GateScope.
bool refuse_nth(std::size_t, void* d) {
  auto* r = static_cast<Refuse*>(d);
  return ++r->calls != r->nth;
}
bool refuse_all(std::size_t, void*) { return false; }

// Appends without looking at the capacity. The caller must grow the record as soon as n_atoms
// reaches atom_capacity, as the loops below do, or the next call writes past the arrays. The types
// 32 and 0 are starting values that the completion test expects to see replaced for a known
// element.
void add_atom(Molecule& m, int element, double x, double y, double z) {
  const int a = m.n_atoms++;
  m.atom_types[std::size_t(a)] = element;
  m.atom_sybyl_types[std::size_t(a)] = 32;
  m.atom_uff_types[std::size_t(a)] = 0;
  m.atom_coords[a][0] = x;
  m.atom_coords[a][1] = y;
  m.atom_coords[a][2] = z;
}

// The ends are atom indices from 0 and are not checked against n_atoms, so a test can fill the
// bond table without making atoms. As with add_atom, room for the row is the caller's concern.
void add_bond(Molecule& m, int i, int j, int code) {
  const int b = m.n_bonds++;
  m.bonds[b][0] = i;
  m.bonds[b][1] = j;
  m.bonds[b][2] = code;
}

TEST(Model, CreationDefaultsAndHarmlessDestruction) {
  std::ostringstream err;
  auto m = create_model(err);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->atom_capacity, 100);
  EXPECT_EQ(m->bond_capacity, 200);
  EXPECT_EQ(m->props->normal_modes.planes(), 500);
  EXPECT_EQ(m->props->normal_modes.rows(), 100);
  EXPECT_EQ(m->props->nmr_shifts.size(), 100u);
  EXPECT_EQ(m->props->dipole[3], 10000.0);
  // Takes the pointer by reference and leaves it null, which is why the second call meets "none"
  // and must do nothing.
  destroy_model(m);
  EXPECT_FALSE(m);
  destroy_model(m);  // none
  std::unique_ptr<BModel> none;
  destroy_bmodel(none);
  auto b = create_empty_bmodel(err);
  ASSERT_TRUE(b);
  // Empty constraint slots hold -1, because 0 is a valid atom index. The bond and hidden entries
  // checked next are the last ones at the starting capacities of 200 and 100, so clearing has to
  // reach the end.
  EXPECT_EQ(b->build->constraints[0].constr_atoms[0], -1);
  EXPECT_EQ(b->bonds[199][2], 0);
  EXPECT_EQ(b->build->hidden[99], 0);
  EXPECT_EQ(err.str(), "");
}

TEST(Model, GrowthAtTheHundredthAtomAndTheTwoHundredthBond) {
  std::ostringstream err;
  auto m = create_model(err);
  for (int a = 0; a < 100; ++a) {
    add_atom(*m, 0, a, 0, 0);
    // Growth comes right after the slot that fills the arrays, not before the next atom, so there
    // is a free slot whenever add_atom is called.
    if (m->n_atoms == m->atom_capacity) ASSERT_EQ(resize_model(m.get(), err), 1);
  }
  EXPECT_EQ(m->atom_capacity, 200);
  // Atoms alone filled up, yet the bond table grows with them; the builder record below grows its
  // atom arrays when its bonds fill up.
  EXPECT_EQ(m->bond_capacity, 400);
  EXPECT_EQ(m->props->normal_modes.rows(), 200);
  EXPECT_EQ(m->props->sqm_normal_modes.rows(), 200);
  // Slot 199 lies in the new half, which must be cleared, while atom 99 in the old half must keep
  // its value.
  EXPECT_EQ(m->props->nmr_shifts[199], 0.0f);
  EXPECT_EQ(m->atom_coords[99][0], 99.0);

  auto b = create_empty_bmodel(err);
  for (int k = 0; k < 200; ++k) {
    add_bond(*b, k, k + 1, 0);
    if (b->n_bonds == b->bond_capacity) ASSERT_EQ(resize_bmodel(b.get(), err), 1);
  }
  EXPECT_EQ(b->bond_capacity, 400);
  EXPECT_EQ(b->atom_capacity, 200);
  EXPECT_EQ(b->bonds[199][1], 200);
  EXPECT_EQ(b->build->bond_sel_full[399], 0);
  EXPECT_EQ(err.str(), "");
}

TEST(Model, FailedGrowthKeepsCapacitiesValuesAndReports) {
  std::ostringstream err;
  auto m = create_model(err);
  add_atom(*m, 5, 1.5, 2.5, 3.5);
  // The coordinates grow first.
  Refuse r{1};
  {
    // The refusal ends with this block, when the scope object is destroyed; the second
    // resize_model below runs with allocation working again.
    GateScope gate(refuse_nth, &r);
    EXPECT_EQ(resize_model(m.get(), err), 0);
  }
  EXPECT_EQ(err.str(), "Memory reallocation error: atom_coords\n");
  // The capacities rise only when all arrays have grown. If they rose after a partial failure,
  // they would promise rows that atom_coords, still at 100, does not have.
  EXPECT_EQ(m->atom_capacity, 100);
  EXPECT_EQ(m->bond_capacity, 200);
  EXPECT_EQ(m->atom_coords.rows(), 100);
  EXPECT_EQ(m->atom_coords[0][2], 3.5);
  // The arrays that did grow stay grown; a later growth completes.
  EXPECT_EQ(resize_model(m.get(), err), 1);
  EXPECT_EQ(m->atom_capacity, 200);
  EXPECT_EQ(m->atom_coords[0][1], 2.5);

  std::ostringstream berr;
  auto b = create_empty_bmodel(berr);
  {
    // Growth does not stop at the first failure: each array is tried and reported in turn, so
    // refusing everything yields eight messages in a fixed order.
    GateScope gate(refuse_all, nullptr);
    EXPECT_EQ(resize_bmodel(b.get(), berr), 0);
  }
  EXPECT_EQ(berr.str(),
            "Memory reallocation error: atom_coords\nMemory reallocation error: stick model\n"
            "Memory reallocation error: atom types\nMemory reallocation error: sybyl types\n"
            "Memory reallocation error: uff types\nMemory reallocation error: sel_full\n"
            "Memory reallocation error: hidden\nMemory reallocation error: bond_sel_full\n");
  EXPECT_EQ(b->atom_capacity, 100);
  std::ostringstream nerr;
  EXPECT_EQ(resize_model(nullptr, nerr), 0);
  EXPECT_EQ(nerr.str(), "resize_model: NULL argument\n");
}

TEST(Model, FailedCreationReportsAndGivesNone) {
  // Allocations in order: the record, property and view blocks, the mode
  // and shell tables, then the arrays in the order of their messages.
  struct Case {
    // Position of the refused request, counted from 1 within one create_model call. Adding,
    // removing or moving an allocation there shifts these numbers.
    int nth;
    const char* message;
  };
  const Case cases[] = {
      {2, "Memory allocation error: model\n"},
      {6, "Memory allocation error: atom_coords.\n"},
      {7, "Memory allocation error: stick model.\n"},
      {11, "Memory allocation error: normal vibrational modes.\n"},
      {13, "Memory allocation error: nmr spectrum.\n"},
      {14, "Unable to allocate space for the display options\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream err;
    // The count has to start from 0 in each case, so the object is made anew. It is declared
    // before the gate so that it outlives the gate's use of it.
    Refuse r{c.nth};
    GateScope gate(refuse_nth, &r);
    EXPECT_FALSE(create_model(err));
    EXPECT_EQ(err.str(), c.message);
  }
  std::ostringstream err;
  // Here the very first request fails, and the message is the same as for the second one. Only one
  // line appears although all are refused, because creation, unlike growth, stops at the first
  // failure.
  GateScope gate(refuse_all, nullptr);
  EXPECT_FALSE(create_model(err));
  EXPECT_EQ(err.str(), "Memory allocation error: model\n");
  std::ostringstream cerr_;
  EXPECT_FALSE(create_clipboard(cerr_));
  EXPECT_EQ(cerr_.str(), "Memory allocation error: clipboard\n");
}

TEST(Model, ConversionKeepsTheCommonMoleculeOnly) {
  std::ostringstream err;
  auto b = create_empty_bmodel(err);
  // 150 atoms go beyond the starting 100, so the conversion must carry over grown arrays and their
  // capacity of 200, not just a default record.
  for (int a = 0; a < 150; ++a) {
    add_atom(*b, 5, a, 2.0 * a, -a);
    b->atom_sybyl_types[std::size_t(a)] = 1;
    b->atom_uff_types[std::size_t(a)] = 7;
    if (b->n_atoms == b->atom_capacity) ASSERT_EQ(resize_bmodel(b.get(), err), 1);
  }
  add_bond(*b, 0, 149, 4);
  b->box_min[0] = -3;
  b->box_max[2] = 4;
  b->build->sel_full[3] = 1;
  // On success the source is used up and its pointer left null.
  auto m = bmodel_to_model(b, err);
  ASSERT_TRUE(m);
  EXPECT_FALSE(b);
  EXPECT_EQ(m->n_atoms, 150);
  EXPECT_EQ(m->atom_capacity, 200);
  // Atom 149 has y = 2.0 * 149 = 298.
  EXPECT_EQ(m->atom_coords[149][1], 298.0);
  EXPECT_EQ(m->atom_uff_types[149], 7);
  EXPECT_EQ(m->bonds[0][1], 149);
  EXPECT_EQ(m->bonds[0][2], 4);
  EXPECT_EQ(m->box_min[0], -3.0);
  m->props->n_modes = 3;
  std::unique_ptr<BModel> back;
  model_to_bmodel(back, m, err);
  ASSERT_TRUE(back);
  EXPECT_FALSE(m);
  EXPECT_EQ(back->n_atoms, 150);
  EXPECT_EQ(back->atom_sybyl_types[10], 1);
  EXPECT_EQ(back->box_max[2], 4.0);
  EXPECT_EQ(back->build->sel_full[3], 0);  // selections do not cross
  EXPECT_EQ(back->n_bonds, 1);
  std::unique_ptr<BModel> none;
  // An empty source gives an empty result without a message.
  EXPECT_FALSE(bmodel_to_model(none, err));
  EXPECT_EQ(err.str(), "");
  // A conversion that cannot make its new record keeps the source.
  std::ostringstream gerr;
  auto m2 = bmodel_to_model(back, gerr);
  ASSERT_TRUE(m2);
  {
    // The new record is refused, so the source must stay with its owner and remain usable;
    // releasing it before the new record exists would lose the molecule. The second block checks
    // the same in the other direction.
    GateScope gate(refuse_all, nullptr);
    std::unique_ptr<BModel> out;
    model_to_bmodel(out, m2, gerr);
    EXPECT_FALSE(out);
    ASSERT_TRUE(m2);
    EXPECT_EQ(m2->n_atoms, 150);
  }
  std::unique_ptr<BModel> b2;
  model_to_bmodel(b2, m2, gerr);
  ASSERT_TRUE(b2);
  {
    GateScope gate(refuse_all, nullptr);
    EXPECT_FALSE(bmodel_to_model(b2, gerr));
    ASSERT_TRUE(b2);
    EXPECT_EQ(b2->atom_coords[149][1], 298.0);
  }
}

TEST(Model, ClipboardAndUndoSnapshots) {
  std::ostringstream out, err;
  auto c = create_clipboard(err);
  ASSERT_TRUE(c);
  // Progress goes to the output stream, not to the error stream, which must stay empty until the
  // end of this test.
  EXPECT_EQ(resize_clipb(c.get(), out, err), 1);
  EXPECT_EQ(out.str(), "...to 200 - done.\n");
  EXPECT_EQ(c->bond_capacity, 400);
  auto b = create_empty_bmodel(err);
  add_atom(*b, 7, 1, 2, 3);
  add_atom(*b, 0, 0, 0, 1.8);
  add_bond(*b, 0, 1, 0);
  auto first = create_undo_node(*b, 4, err);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->action, 4);
  EXPECT_EQ(first->atom_coords.rows(), 2);  // sized to the counts
  EXPECT_EQ(first->bonds.rows(), 1);
  EXPECT_EQ(first->atom_coords[0][2], 3.0);
  // A long list is freed without deep recursion.
  UndoNode* last = first.get();
  for (int i = 0; i < 20000; ++i) {
    // next owns the node after it, and prev is a plain pointer back. Letting the first node's
    // destructor free the chain would nest one call per node, over 20000 deep, so the list has to
    // be taken apart in a loop.
    last->next = create_undo_node(*b, i, err);
    last->next->prev = last;
    last = last->next.get();
  }
  destroy_undo_list(first);
  EXPECT_FALSE(first);
  EXPECT_EQ(err.str(), "");
}

TEST(Elements, TellingEntries) {
  // The table runs from 0 to 112 and goes on past the real elements: 110 is "lp" and 111 is "OO".
  // One-letter symbols are padded with a blank to two characters.
  EXPECT_EQ(config_num, 113);
  EXPECT_STREQ(config_name(0), "H ");
  EXPECT_STREQ(config_name(108), "Mt");
  EXPECT_STREQ(config_name(110), "lp");
  EXPECT_STREQ(config_name(111), "OO");
  EXPECT_FLOAT_EQ(bond_len(0), 1.42f);
  EXPECT_FLOAT_EQ(bond_len(5), 2.93f);
  EXPECT_FLOAT_EQ(bond_len(111), 0.525f);
  // The element number sits in a float array beside its weight, hence the cast back to int in the
  // loop.
  const float weights[][2] = {{0, 1.008f}, {1, 4.003f}, {5, 12.011f}, {6, 14.007f},
                              {7, 15.999f}, {108, 268.0f}, {109, 0.0f}, {112, 0.0f}};
  for (const auto& w : weights) EXPECT_FLOAT_EQ(config_weight(int(w[0])), w[1]) << w[0];
  const float lengths[] = {1.42f, 4.0f, 5.1f, 4.16f, 3.21f, 2.93f, 2.74f, 2.74f, 2.65f, 6.0f};
  for (int e = 0; e < 10; ++e) EXPECT_FLOAT_EQ(bond_len(e), lengths[e]) << e;
  // Built-in drawing data of H, C, N, O.
  const Config c;
  const struct {
    int e;
    float radius;
    RGB rgb;
  } drawing[] = {{0, 1.2f, {1.0f, 1.0f, 1.0f}},
                 {5, 1.7f, {0.565f, 0.565f, 0.565f}},
                 {6, 1.55f, {0.188f, 0.314f, 0.973f}},
                 {7, 1.52f, {1.0f, 0.051f, 0.051f}}};
  for (const auto& d : drawing) {
    EXPECT_FLOAT_EQ(c.config_radius[std::size_t(d.e)], d.radius) << d.e;
    EXPECT_EQ(c.config_RGB[std::size_t(d.e)], d.rgb) << d.e;
  }
}

TEST(Elements, AtomTypeNumber) {
  const struct {
    const char* text;
    int element;
    const char* left;
  } cases[] = {
      {"OO", 111, "OO"}, {"c", 5, "c "},  {"C1", 5, "C "},   {"C12", 5, "C "},
      {"Cl-", 16, "Cl"}, {"CL", 16, "CL"}, {"Zz", config_num - 2, "Zz"}, {"oo", 111, "oo"},
      {"Fe", 25, "Fe"},  {"lp", 110, "lp"},
  };
  for (const auto& c : cases) {
    // The routine changes its argument, so it works on a copy: the text is cut or padded to two
    // characters with its case kept. "C12" becomes "C " and gives 5.
    std::string s = c.text;
    EXPECT_EQ(get_atom_type_num(s), c.element) << c.text;
    EXPECT_EQ(s, c.left) << c.text;
  }
}

TEST(Bonds, DistanceTestUsesTheGeometricMeanOverPointEightyFive) {
  std::ostringstream err;
  auto m = create_model(err);
  // Two atoms are bonded when the square root of the product of their lengths, divided by the
  // distance, exceeds 0.85. Two carbons at 3.5 give 2.93 / 3.5 = 0.837 and are not. Distances
  // written as 1.42 / 0.86 and 1.42 / 0.84 put the ratio at 0.86 and 0.84, just on either side.
  // The last two cases lie a millionth of a bohr within and beyond the limit.
  const struct {
    int e1, e2;
    double d;
    int bonded;
  } cases[] = {
      {5, 5, 2.9, 1},   // sqrt(2.93 * 2.93) / 2.9 > 0.85
      {5, 5, 3.5, 0},
      {110, 0, 1.42 / 0.86, 1},  // a lone pair takes hydrogen's length
      {111, 0, 1.42 / 0.84, 0},  // so does "OO" (not its 0.525)
      {111, 111, 1.42 / 0.86, 1},
      {5, 7, std::sqrt(2.93 * 2.74) / 0.85 - 1e-6, 1},
      {5, 7, std::sqrt(2.93 * 2.74) / 0.85 + 1e-6, 0},
  };
  for (const auto& c : cases) {
    // Resetting the count makes the two atoms land in slots 0 and 1 again, so one model serves all
    // cases.
    m->n_atoms = 0;
    add_atom(*m, c.e1, 0, 0, 0);
    add_atom(*m, c.e2, 0, c.d, 0);
    EXPECT_EQ(make_connection(*m, 0, 1), c.bonded) << c.e1 << " " << c.e2 << " " << c.d;
  }
}

TEST(Bonds, RemovingAnAtomMovesTheLastIntoItsSlot) {
  std::ostringstream err;
  auto m = create_model(err);
  add_atom(*m, 7, 0, 0, 0);
  add_atom(*m, 0, 1.8, 0, 0);
  add_atom(*m, 0, 0, 1.8, 0);
  add_bond(*m, 0, 1, 0);
  add_bond(*m, 0, 2, 0);
  add_bond(*m, 1, 2, 5);
  // Both bonds of atom 0 go. Atom 2, the last, moves into slot 0, so the remaining bond 1-2 must
  // be renumbered to 1-0; left alone, it would point at a slot beyond the count.
  remove_atom_in_fragment(*m, 0, err);
  EXPECT_EQ(m->n_atoms, 2);
  EXPECT_EQ(m->atom_types[0], 0);
  EXPECT_EQ(m->atom_coords[0][1], 1.8);
  // The freed atom and bond slots are marked with -1.
  EXPECT_EQ(m->atom_types[2], -1);
  ASSERT_EQ(m->n_bonds, 1);
  EXPECT_EQ(m->bonds[0][0], 1);
  EXPECT_EQ(m->bonds[0][1], 0);  // atom 2 renamed 0
  EXPECT_EQ(m->bonds[0][2], 5);
  EXPECT_EQ(m->bonds[1][0], -1);
  remove_atom_in_fragment(*m, 1, err);  // the last one: the molecule just shortens
  EXPECT_EQ(m->n_atoms, 1);
  EXPECT_EQ(m->n_bonds, 0);
  EXPECT_EQ(err.str(), "");
  // Only atom 0 is left, so index 4 is reported and the molecule stays as it is.
  remove_atom_in_fragment(*m, 4, err);
  EXPECT_EQ(err.str(), "Removing out of range atom#4 NR_ATOMS=1\n");
  EXPECT_EQ(m->n_atoms, 1);
}

TEST(Bonds, PickedBondHelpers) {
  std::ostringstream err;
  auto m = create_model(err);
  for (int a = 0; a < 5; ++a) add_atom(*m, 5, a, 0, 0);
  add_bond(*m, 0, 1, 0);  // b0
  add_bond(*m, 2, 1, 0);  // b1
  add_bond(*m, 2, 3, 0);  // b2
  add_bond(*m, 3, 4, 0);  // b3
  // The arguments are bond numbers, not atoms, and the result is the atom both share: b0 (0-1) and
  // b1 (2-1) meet at atom 1. Bonds without a common atom, or a bond number of -1, give -1.
  EXPECT_EQ(model_bonds_connection(*m, 0, 1), 1);
  EXPECT_EQ(model_bonds_connection(*m, 1, 2), 2);
  EXPECT_EQ(model_bonds_connection(*m, 0, 2), -1);
  EXPECT_EQ(model_bonds_connection(*m, -1, 2), -1);
  EXPECT_EQ(model_bonds_connected(*m, 2, 3), 1);
  EXPECT_EQ(model_bonds_connected(*m, 0, 9), 0);
  int a, s, c;
  // For b0 and b1 this gives the far end of the first, the shared atom in the middle and the far
  // end of the second, whichever way round each bond is stored.
  model_bonds_2_unique_atoms(*m, 0, 1, a, s, c);
  EXPECT_EQ((std::array{a, s, c}), (std::array{0, 1, 2}));
  // The result is the number of joints between the picked bonds. b0, b1 and b2 form a chain with
  // two joints, and its four atoms are stored in order.
  EXPECT_EQ(model_bonds_sel_2_atom_sel(*m, 0, 1, 2), 2);
  EXPECT_EQ((std::array{m->sel_atoms[0], m->sel_atoms[1], m->sel_atoms[2], m->sel_atoms[3]}),
            (std::array{0, 1, 2, 3}));
  // A planted value shows which slots are written. b0 and b1 meet but b3 lies apart, so there is
  // one joint, and the three atoms go to slots 0, 1 and 3, leaving slot 2 untouched.
  m->sel_atoms[2] = -7;
  EXPECT_EQ(model_bonds_sel_2_atom_sel(*m, 0, 1, 3), 1);
  EXPECT_EQ((std::array{m->sel_atoms[0], m->sel_atoms[1], m->sel_atoms[2], m->sel_atoms[3]}),
            (std::array{0, 1, -7, 2}));
  // Two bonds that do not touch, with -1 for no third, give no joint; both ends of each are
  // stored.
  EXPECT_EQ(model_bonds_sel_2_atom_sel(*m, 0, 3, -1), 0);
  EXPECT_EQ((std::array{m->sel_atoms[0], m->sel_atoms[1], m->sel_atoms[2], m->sel_atoms[3]}),
            (std::array{0, 1, 3, 4}));
  // Helium counts together with hydrogen and the dummy "OO" in this test.
  m->atom_types[4] = 1;  // He
  m->atom_types[3] = 111;
  EXPECT_EQ(is_dummy_or_h(*m, 4), 1);
  EXPECT_EQ(is_dummy_or_h(*m, 3), 1);
  EXPECT_EQ(is_dummy_or_h(*m, 0), 0);
  Buffer<std::uint8_t> flags;
  flags.resize(200);
  flags.fill(0);
  flags[3] = 1;
  // The last bond, 3-4, moves into slot 0 and its flag must move with it, or the mark would stay
  // on a slot that no longer holds a bond. The freed slot gets flag 0 and code -1.
  remove_bond(m->n_bonds, m->bonds, 0, &flags);
  EXPECT_EQ(m->n_bonds, 3);
  EXPECT_EQ(m->bonds[0][0], 3);
  EXPECT_EQ(flags[0], 1);
  EXPECT_EQ(flags[3], 0);
  EXPECT_EQ(m->bonds[3][2], -1);
  // With three bonds left the last index is 2, so 3 changes nothing.
  remove_bond(m->n_bonds, m->bonds, 3, &flags);  // outside the count
  EXPECT_EQ(m->n_bonds, 3);
}

TEST(Bonds, DistanceModeGrowsTheBondTable) {
  std::ostringstream err;
  auto m = create_model(err);
  // A chain of 250 carbons 2.8 bohr apart: 249 bonds, more than 200 rows.
  for (int a = 0; a < 250; ++a) {
    add_atom(*m, 5, 2.8 * a, 0, 0);
    if (m->n_atoms == m->atom_capacity) ASSERT_EQ(resize_model(m.get(), err), 1);
  }
  // Neighbours give 2.93 / 2.8 = 1.05, above 0.85, while second neighbours at 5.6 bohr give 0.52.
  // Only the 249 links of the chain are bonds.
  EXPECT_EQ(autodetect_bonds(*m, 2, err), 249);
  EXPECT_EQ(m->n_bonds, 249);
  EXPECT_GE(m->bond_capacity, 249);
  EXPECT_EQ(m->bonds[248][0], 248);
  EXPECT_EQ(m->bonds[248][1], 249);
  // The typed modes find the same chain.
  for (int mode : {0, 1, -1}) {
    // Each mode starts from an empty list, so the bonds of the mode before cannot be counted as
    // its own.
    m->n_bonds = 0;
    EXPECT_EQ(autodetect_bonds(*m, mode, err), 249) << mode;
    EXPECT_EQ(m->n_bonds, 249) << mode;
    EXPECT_EQ(m->bonds[248][1], 249) << mode;
  }
  EXPECT_EQ(err.str(), "");
}

TEST(Bonds, RedetectionAndSymmetrizerInput) {
  std::ostringstream err;
  auto m = create_model(err);
  add_atom(*m, 7, 0, 0, 0);
  add_atom(*m, 0, 1.8, 0, 0);
  // Modes 1 to 4 detect and return the number of bonds. The others give no count: 0 gives -1, -3
  // gives -4 and 5 gives 5. The working modes stand last, so the model holds its one bond when it
  // is written out below; that it holds one after four runs shows that each run replaces the list.
  const struct {
    int mode, result;
  } cases[] = {{0, -1}, {-3, -4}, {5, 5}, {1, 1}, {2, 1}, {3, 1}, {4, 1}};
  for (const auto& c : cases) {
    m->props->bond_detect_mode = c.mode;
    EXPECT_EQ(redetect_bonding(*m, err), c.result) << c.mode;
  }
  ASSERT_EQ(m->n_bonds, 1);
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  // The text numbers atoms from 1, so the bond between 0 and 1 is written as "1 2". The write end
  // is closed before reading, or the read loop would never see the end.
  EXPECT_TRUE(sym_output(*m, p[1]));
  ::close(p[1]);
  std::string text;
  char buf[512];
  for (ssize_t n; (n = ::read(p[0], buf, sizeof buf)) > 0;) text.append(buf, std::size_t(n));
  ::close(p[0]);
  EXPECT_EQ(text,
            "$natoms 2\n"
            "    0.0000000000    0.0000000000    0.0000000000    O \n"
            "    1.8000000000    0.0000000000    0.0000000000    H \n"
            "1 2 1\n");
}

TEST(Bonds, CompletionReport) {
  std::ostringstream err;
  auto m = create_model(err);
  add_atom(*m, 7, 0, 0, 0);
  add_atom(*m, 0, 1.8, 0, 0);
  std::string text = "old";
  // On entry 1 means that the data is already there. With all three set nothing is detected, and
  // the report is only cleared.
  int conn = 1, syb = 1, uff = 1, undefined = 0, warning = 0;
  model_autodetect_data(*m, "no-such-dir/none.xlr", conn, syb, uff, undefined, warning, text,
                        err);
  EXPECT_EQ(text, "");
  EXPECT_EQ(warning, 0);
  EXPECT_EQ(m->n_bonds, 0);
  // 0 asks for the data to be found, and each flag is set to 1 when that succeeds.
  conn = syb = uff = 0;
  model_autodetect_data(*m, "no-such-dir/none.xlr", conn, syb, uff, undefined, warning, text,
                        err);
  EXPECT_EQ(text,
            "Connectivity: 1 bonds autodetected (using Sybyl5.2 FF).\n"
            "Sybyl5.2 Force Field symbols: 2 autodetected.\n"
            "Universal Force Field symbols: 2 autodetected.\n");
  EXPECT_EQ(warning, 0);
  EXPECT_EQ((std::array{conn, syb, uff}), (std::array{1, 1, 1}));
  EXPECT_EQ(m->atom_sybyl_types[0], 8);  // O.3
  EXPECT_EQ(m->atom_uff_types[1], 1);    // H_
  // An atom beyond the element tables stays untyped; the bond count was
  // found by the distance test after both typed paths found none.
  {
    auto f = create_model(err);
    add_atom(*f, 5, 0, 0, 0);
    // At 2.0 bohr the distance test takes hydrogen's 1.42 for "OO": sqrt(2.93 * 1.42) / 2.0 =
    // 1.02, above 0.85, so there is a bond. The atom without a UFF type is what raises the
    // warning.
    add_atom(*f, kElementOO, 2.0, 0, 0);
    int c2 = 0, s2 = 0, u2 = 0, und = 0, w2 = 0;
    std::string t2;
    model_autodetect_data(*f, "no-such-dir/none.xlr", c2, s2, u2, und, w2, t2, err);
    EXPECT_EQ(t2,
              "Connectivity: 1 bonds autodetected (using distance method).\n"
              "Sybyl5.2 Force Field symbols: 2 autodetected.\n"
              "Universal Force Field autodetection: some undefined atoms.\n");
    EXPECT_EQ(w2, 1);
    EXPECT_EQ(f->atom_sybyl_types[1], 32);
    EXPECT_EQ(f->atom_uff_types[1], 0);
  }
  // An equivalent builder file gives bonds and both type sets.
  {
    TempDir d;
    // 0.952524 angstrom is 1.8 bohr, the distance between the two atoms already in m, so the file
    // describes the same molecule.
    write_file(d / "w.xlb", "$coord 1.0\n0 0 0 O O.3 O_3\n0.952524 0 0 H H H_\n"
                            "$connectivity\n1 2 1\n$end\n");
    m->n_bonds = 0;
    conn = syb = 0;
    uff = 1;
    // w.xlr itself does not exist; the builder file is looked for under the same name with the
    // ending .xlb.
    model_autodetect_data(*m, d / "w.xlr", conn, syb, uff, undefined, warning, text, err);
    EXPECT_EQ(text, "Equivalent .xlb file found.  Bonding and force field symbols read from:\n\n" +
                        (d / "w.xlb") + "\n");
    EXPECT_EQ(warning, 0);
    EXPECT_EQ(m->n_bonds, 1);
    EXPECT_EQ(m->atom_sybyl_types[0], 8);
    EXPECT_EQ(m->atom_uff_types[1], 1);
  }
  // A single atom can have no bond, so detection has to fail: conn stays 0 and the warning is set.
  // Both type flags are 1, which keeps the report to the connectivity line.
  m->n_atoms = 1;
  m->n_bonds = 0;
  conn = 0;
  syb = uff = 1;
  model_autodetect_data(*m, "no-such-dir/none.xlr", conn, syb, uff, undefined, warning, text,
                        err);
  EXPECT_EQ(text, "Connectivity autodetection failed.\n");
  EXPECT_EQ(warning, 1);
  EXPECT_EQ(conn, 0);
}

}  // namespace
}  // namespace orvane
