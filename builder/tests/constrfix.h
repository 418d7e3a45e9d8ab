// Constraint records for the tests and the check that records came back
// from a constraints file equal (atom numbers from 1, as the records keep
// them; the value outside a composite, the factor inside one).
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "builder/core/constr.h"
#include "viewer/core/model.h"

namespace orvane::testfix {

inline Constraint rec(int kind, std::vector<int> atoms, double value, int group = 0,
                      double coef = 1.0) {
  Constraint c;
  c.constr_kind = kind;
  for (std::size_t i = 0; i < 4; ++i) c.constr_atoms[i] = i < atoms.size() ? atoms[i] : -1;
  c.constr_value = value;
  c.constr_group = group;
  c.constr_coef = coef;
  return c;
}

inline void expect_records_read_back(const std::vector<Constraint>& records, const BModel& back) {
  ASSERT_EQ(back.build->n_constraints, int(records.size()));
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    const Constraint& a = records[i];
    const Constraint& b = back.build->constraints[i];
    EXPECT_EQ(b.constr_kind, a.constr_kind);
    for (int k = 0; k < constraint_atom_count(a.constr_kind); ++k)
      EXPECT_EQ(b.constr_atoms[k], a.constr_atoms[k]);
    EXPECT_EQ(b.constr_group, a.constr_group);
    if (a.constr_group > 0)
      EXPECT_NEAR(b.constr_coef, a.constr_coef, 1e-6);
    else
      EXPECT_NEAR(b.constr_value, a.constr_value, 1e-6);
  }
}

}  // namespace orvane::testfix
