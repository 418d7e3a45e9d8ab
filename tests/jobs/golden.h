// The golden-file comparison of the job runner: a line read as texts and
// numbers. Texts, the columns of every field and integers compare exactly;
// decimal numbers within an absolute tolerance ("-0.00" equals "0.00").
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace golden {

// A number as the program prints it: Fortran D exponents accepted; the
// whole token must be the number.
std::optional<double> to_number(std::string tok);

// Why two lines differ, or nothing when they match. A field is a number
// with the blanks before it: its width, integer or decimal form, count of
// decimals and exponent letter must agree. With tol 0 the digits must be
// the same, apart from the sign of a zero (whose minus may also take no
// column of its own).
std::optional<std::string> compare_line(std::string_view want, std::string_view got, double tol);

// A tolerance for the lines a regex finds (ECMAScript, search).
struct LineTolerance {
  std::string regex;
  double tol = 0;
};

// The tolerance of a golden line: the first pattern that finds it, else
// the case's default.
double tolerance_for(std::string_view line, const std::vector<LineTolerance>& patterns,
                     double fallback);

// The lines less the step timing blocks (an empty line, a rule of "=",
// "Program step = ..." and the parallel lines after it, a rule, an empty
// line): the program prints one only for a step that took over 0.03
// minutes, so whether a run has one depends on the machine's speed.
std::vector<std::string> drop_step_timings(const std::vector<std::string>& lines);

}  // namespace golden
