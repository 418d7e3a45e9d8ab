// Fatal-error, warning and message-buffer routines.
//
// `fatalerr` writes the full report to the output unit, shows the message
// box text on standard error, and throws `Termination`, which only main()
// (and tests) catch. Nothing else throws across modules.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace xal {

// The one termination type: the program ends with `status`.
struct Termination {
  int status;
  std::string text;  // the run-time stop text, empty for none
};

// n1 and n2 are 64-bit so that pool sizes and addresses are reported whole.
[[noreturn]] void fatalerr(int errnum, std::string_view routine, std::string_view msg,
                           std::int64_t n1 = 0, std::int64_t n2 = 0);
// A program's own form of the fatal report (a converter's one-line
// messages): while set, fatalerr hands its arguments to it instead of
// writing the report, then closes the units and throws as usual. nullptr
// restores the report.
using FatalReport = void (*)(int errnum, std::string_view routine, std::string_view msg,
                             std::int64_t n1, std::int64_t n2);
void set_fatal_report(FatalReport report);
// A line the next fatalerr writes after its message (on the output and in
// the message box text on standard error): what the message is about, as
// the card, its deck line and the options it takes. Empty: none.
void fatal_detail(std::string_view line);
void warnmsg(std::string_view heading, std::string_view msg, int n1 = 0, int n2 = 0);
[[noreturn]] void errstop(int code);
// The allocation-failure line on unit 6 (and standard error), then the
// optional `hint` lines, then errstop(9).
[[noreturn]] void errstopi(int nbytes, int namelen, std::string_view name,
                           std::string_view hint = {});
// The report of a stop through errstop: the lines of `text` ('\n' between
// lines) on `unit` and, as the fatal path shows its message, on standard
// error (so a stop with status 9 never leaves standard error empty).
void errstop_text(int unit, std::string_view text);

// The unit through which fatalerr and warnmsg write (0 until job start-up).
int err_output_unit();
void set_err_output_unit(int unit);

// Message buffer (10000 characters, lines separated by '\n').
constexpr int kMsgBufLen = 10000;
void msgclear();
void msgadd(std::string_view text);
void msgwrite(int unit, std::string_view heading);
void msgfile(int unit, std::string_view title);
void msgshow(int ignored, std::string_view title);
std::string msgcontent();  // up to the last non-blank character

}  // namespace xal
