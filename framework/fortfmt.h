// Fortran edit descriptors for all printed and file output.
//
// Item formatters follow the Intel run-time: round half away from zero on
// the decimal digits printed, a leading zero before the point ("0.500"),
// and a field full of asterisks when the value does not fit.
// `ff` interprets a whole format text such as "(1x,'step = ',a4,f9.2)".
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace xal::fmt {

std::string A(std::string_view s, int w);  // right-justified when w > len, else first w chars
std::string I(std::int64_t v, int w, int m = 0);  // Iw.m
std::string F(double v, int w, int d);
std::string E(double v, int w, int d, int e = 2);  // Ew.d(Ee), exponent letter E
std::string D(double v, int w, int d);             // as E with letter D
std::string G(double v, int w, int d);
std::string X(int n);

// An argument of `ff`.
using Arg = std::variant<std::int64_t, double, std::string_view>;
struct FArg {
  Arg v;
  FArg(int x) : v(std::int64_t(x)) {}
  FArg(long x) : v(std::int64_t(x)) {}
  FArg(long long x) : v(std::int64_t(x)) {}
  FArg(unsigned x) : v(std::int64_t(x)) {}
  FArg(double x) : v(x) {}
  FArg(std::string_view x) : v(x) {}
  FArg(const char* x) : v(std::string_view(x)) {}
  FArg(const std::string& x) : v(std::string_view(x)) {}
};

// Formats the arguments under a format text. Supports Aw/A, Iw(.m), Fw.d,
// Ew.d(Ee), Dw.d, Gw.d, nX, 'text' and "text", "/", repeat counts and
// parenthesised groups with a repeat count. When the arguments run out the
// output stops at the next data descriptor; when the format runs out with
// arguments left, it restarts from the last top-level group on a new
// record. Records are separated by '\n' in the result.
std::string ff(std::string_view format, std::initializer_list<FArg> args);

// List-directed output house style: one leading blank, then the items in
// order; texts follow one another with no separator, integers without
// padding, reals with `digits` significant digits, each number preceded by
// one blank.
std::string ld(std::initializer_list<FArg> items, int digits = 8);
// List-directed real as it is written to files read back (17 digits).
std::string ldreal(double v, int digits = 17);

}  // namespace xal::fmt
