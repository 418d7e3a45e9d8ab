// The program's command line: run mode, GL mode word and file argument.
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace orvane {

inline constexpr int kGlModeDouble = 2;    // RGBA, double buffer
inline constexpr int kGlModeDepth = 16;    // depth buffer
inline constexpr int kGlModeStereo = 4;    // quad-buffered stereo
inline constexpr int kGlModeAccum = 64;    // accumulation buffer (antialiasing)

enum class RunMode { none, view, build, help };

struct CmdLine {
  RunMode mode = RunMode::none;
  int gl_mode = kGlModeDouble | kGlModeDepth;  // 18
  bool has_file = false;
  std::string file;   // the last argument that is no option
  bool usage = false; // an unknown "--" option: usage at once, nothing else read
};

inline constexpr std::string_view kOrvaneVersion = "2.0";

// The arguments after the program name, read first to last.
CmdLine parse_cmdline(std::span<const std::string> args);

// "\nOrvane Version: %s\n" followed by the usage text.
std::string usage_text();

// 1 when the builder takes the file: "-", no "." at all, or ending in ".xlb".
bool builder_file_accepted(std::string_view name);

}  // namespace orvane
