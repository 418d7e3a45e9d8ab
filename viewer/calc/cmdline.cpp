/*
 * Turns the argument list into a CmdLine in a single pass, and decides which file names the
 * builder takes. Later arguments override earlier ones for mode and file, while GL options add up.
 */
#include "viewer/calc/cmdline.h"

namespace orvane {

CmdLine parse_cmdline(std::span<const std::string> args) {
  CmdLine c;
  for (const std::string& a : args) {
    if (a == "--view") {
      c.mode = RunMode::view;
    } else if (a == "--build") {
      c.mode = RunMode::build;
    } else if (a == "--help") {
      c.mode = RunMode::help;
    } else if (a == "--stereo") {
      // Adds a bit to the default 18: stereo gives 22, antialias 82, both together 86.
      c.gl_mode |= kGlModeStereo;
    } else if (a == "--antialias") {
      c.gl_mode |= kGlModeAccum;
    } else if (a.starts_with("--")) {
      // Whatever was set by earlier arguments stays in the result, so callers need to look at
      // usage first.
      c.usage = true;
      return c;
    } else {
      c.has_file = true;
      c.file = a;
    }
  }
  return c;
}

std::string usage_text() {
  std::string s = "\nOrvane Version: ";
  s += kOrvaneVersion;
  s += "\n";
  s += "\nUsage:\n\t viewer mode:  orvane --view [--stereo|--antialias]\n"
       "\t                             [file_name.{out|xlr|coord|rv90|car|mop|\n"
       "\t                                         zmat|hin|pdb|log|xyz}]\n\n"
       "\t builder mode: orvane --build [file_name.{xlb}]\n\n";
  return s;
}

bool builder_file_accepted(std::string_view name) {
  if (name == "-") return true;
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return true;
  // The last dot decides and case counts: "a.b.xlb" is taken, "a.XLB" is not.
  return name.substr(dot) == ".xlb";
}

}  // namespace orvane
