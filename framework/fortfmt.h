// Fortran edit descriptors for all printed and file output.
//
// Rules (those of the Intel run-time where gfortran differs):
// - Rounding: the exact binary value is rounded to the digits printed, an
//   exact tie away from zero: F5.2 of 0.125 is " 0.13", of 2.675 (stored as
//   2.67499999...) " 2.67". This is gfortran's ROUND='COMPATIBLE'.
// - Fw.d: a zero before the point when the field has room ("0.500"),
//   dropped only when it does not (F4.3 of 0.5 is ".500"); d = 0 gives "3.".
//   A negative value keeps its minus sign when it rounds to zero (F5.2 of
//   -0.001 is "-0.00"); -0.0 itself prints without sign. F0.d and I0 take
//   the width they need.
// - Ew.d: "0.12345E+02", the zero dropped when the field is one short; an
//   exponent of 3 digits drops the letter ("0.1500+201"), beyond that, or
//   beyond e digits for Ew.dEe, the field is asterisks. Dw.d uses 'D'. A kP
//   scale factor (ff: "1pe11.4" -> "1.0000E-08") also multiplies later F
//   items by 10^k, as in Fortran; "0p" resets it.
// - Gw.d: F form with d significant digits followed by 4 blanks (e+2 for
//   Gw.dEe) when 0.1 <= |value| < 10^d after rounding, else Ew.d; an integer
//   argument prints as Iw.
// - Iw.m: at least m digits; Iw.0 of 0 is all blanks.
// - Aw: right-justified when the text is shorter, its first w characters
//   when longer; A alone takes the whole text.
// - A value that does not fit fills the whole field with asterisks. An
//   argument of the wrong kind (a real under I, a number under A) also gives
//   asterisks, so the fault is visible. NaN and Infinity print as such.
// - ff: blanks in the format are ignored outside quotes, commas are
//   optional. Descriptors: Aw, Iw.m, Fw.d, Ew.dEe, Dw.d, Gw.dEe, Lw, nX, Tn,
//   TLn, TRn, kP, nHtext, 'text', "text", "/", ":", S/SP/SS and BN/BZ
//   (accepted, no effect), repeat counts and nested groups. Positioning by X
//   or T writes no trailing blanks (as gfortran). When the
//   arguments run out, output stops at the next data descriptor (literals
//   before it are written); ":" stops at once. Format reversion restarts at
//   the last top-level group, with its repeat count, on a new record. A
//   format that cannot be parsed gives the text "*** bad format <format>".
// - ld (list-directed house style): one leading blank, then the items in
//   order. Texts follow one another directly. A number is preceded by one
//   blank unless the line already ends in a blank: integers in as many
//   digits as they need, reals with `digits` significant digits (rounded as
//   above, trailing zeros dropped, at least one digit after the point) in
//   fixed form when 0.001 <= |x| < 10^digits, else as 1.2345678E-05.
//   So ld({"XAL  Ab Initio Program Package running on ", host}) is
//   " XAL  Ab Initio Program Package running on myhost" and ld({"n =", 5})
//   is " n = 5".
#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace xal::fmt {

std::string A(std::string_view s, int w);  // right-justified when w > len, else first w chars
std::string I(std::int64_t v, int w, int m = 0);  // Iw.m (m = 0: plain Iw)
std::string F(double v, int w, int d);
// Ew.dEe, exponent letter E; e = 2 is the plain Ew.d form (a 3-digit
// exponent drops the letter). scale: the kP factor (1 gives 1.2345E+01).
std::string E(double v, int w, int d, int e = 2, int scale = 0);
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
  FArg(unsigned long x) : v(std::int64_t(x)) {}
  FArg(unsigned long long x) : v(std::int64_t(x)) {}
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
// The same with a run-time list (rows of an array: "(5f12.6)" over n values).
std::string ff(std::string_view format, std::span<const FArg> args);

// List-directed output house style (see the rules above).
std::string ld(std::initializer_list<FArg> items, int digits = 8);
std::string ld(std::span<const FArg> items, int digits = 8);
// One real in the ld form without the leading blank; with 17 digits it reads
// back to the same double.
std::string ldreal(double v, int digits = 17);

// Fw.d input of one field: blanks are ignored and an all-blank field reads
// 0; a decimal point overrides d, otherwise the last d digits of the
// mantissa are decimals; an exponent follows with E or D, or as a signed
// number ("1.5-3"). The value is the correctly rounded double of the
// decimal text. False when the field is not a number, or one beyond the
// range of a double such as 1e309 (v is then 0).
bool read_F(std::string_view field, int d, double& v);

}  // namespace xal::fmt
