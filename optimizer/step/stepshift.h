// Internal: the shift searches shared by FormD and CONFormD.
#pragma once
#include <string_view>

namespace xal {

// The texts of a routine's shift searches: the word for the shift
// ("Lambda", "Lamda"), the routine named in the failure boxes and the
// asterisks of its two boxes.
struct ShiftTexts {
  std::string_view word, routine;
  int stars_unable, stars_error;
};

// The boxes " ** UNABLE TO DETERMINE <word> IN <routine> **" (no shift in
// 1000 evaluations) and " ** ERROR IN DETERMINING <word> IN <routine> **"
// (an inadmissible shift).
void shift_unable(const ShiftTexts& tx);
void shift_error(const ShiftTexts& tx);

// The mode to maximise along (ModeOVLP), with the switching warning and
// the "Searching for <word> that Maximizes along mode" line; mode := it.
int follow_mode(int ncyc, int ns, int n, int& mode, int iprnt, const double* V, double* vmode,
                const ShiftTexts& tx);

// The lower shift of the modes j0..ns other than it, with reference
// eigenvalue B(jt) (1-based): fixed-point iteration from 0 when B(jt) > 0,
// else bisection below B(jt); |lambda - sum F(j)^2/(lambda - B(j))| < 1e-8
// within 1000 evaluations; a bisection whose bracket no double divides
// takes its lower end. Rejected when above B(jt), or positive with
// B(jt) > 0. False after the failure's box.
bool lower_shift(int j0, int ns, int it, int jt, const double* B, const double* F, int iprnt,
                 const ShiftTexts& tx, double& lambda);

}  // namespace xal
