// The configuration file orvane.conf: where it is found, its four sections
// ($paths, $converters, $options, $atoms) and the tables they fill, and the
// save of the display options into the user's copy.
//
// Search order: $HOME/.orvane/orvane.conf (the folder, made when missing,
// also holds the recent-files list), then the file ORVANE_CONF names, then
// the installed default <prefix>/share/orvane/orvane.conf (programs run from
// the build tree fall back to the source copy viewer/data/orvane.conf).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/core/elements.h"

namespace orvane {

// Ends the program with `status` (main catches it); -1 gives exit status 255.
struct Termination {
  int status;
};

// An environment variable's value, none when it is not set. process_env()
// reads the process environment; tests pass their own.
using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;
const EnvLookup& process_env();

inline constexpr int kMaxConverters = 20;

struct Converter {
  std::string ext;        // file-name ending
  std::string converter;  // the command, split into words when it is run
  std::string flag;       // style word, may be empty
};

struct Options {
  std::uint8_t auto_selection = 1, auto_torsion = 1, zoom_anim = 1, connect_anim = 1,
               chiral_anim = 1, angle_presets = 1, plane_shift = 1;
  std::uint8_t coordinates = 0, labels = 0, hydro_hide = 0;
  std::int32_t mol_mode = 5;
  std::string info_font;
};

using RGB = std::array<float, 3>;

struct Config {
  // $paths
  std::string symmetrizer_path, superimposer_path, optimizer_sybyl_path, optimizer_uff_path,
      xalpoint_path, inpmaker_path, xalsubmit_path, websubmit_path, websubmit_param,
      xalserial_path, tidy_path, backup_path, viewer_path, viewer_param, builder_path,
      builder_param, help_path, help_viewer_path, icon_path, grid_file_path, fragmentlib_path,
      user_fragmentlib_path, basic_blocks_path, custom_blocks_path, record_dir_path, encode_str;
  std::vector<Converter> converters;  // $converters in order; cc = its size
  Options options;
  RGB foreg_RGB{}, disab_RGB{}, builder_RGB{}, viewer_RGB{}, menug_RGB{}, plotc_RGB{};
  std::array<float, config_num> config_radius{};  // bohr
  std::array<RGB, config_num> config_RGB{};
  Config();  // the built-in radii and colours
};

// The program's configuration, which the readers and windows use.
Config& conf();

// The words of a configured command, its first word replaced by the program
// found on the PATH of `env` (find_program); empty when the command is
// empty or its program is not found.
std::vector<std::string> configured_command(const std::string& command,
                                            const EnvLookup& env = process_env());
// The message of a failed start of the program of a $paths key: that no
// program is configured when the command is empty; else `failure` (the text
// of the failed start), followed by a line naming the key when the program
// is not found.
std::string start_failure_text(std::string_view key, const std::string& command,
                               const std::string& failure, const EnvLookup& env = process_env());

// Where the configuration is looked for after the user's copy and ORVANE_CONF.
struct ConfDefaults {
  std::string installed;    // <prefix>/share/orvane/orvane.conf
  std::string source_copy;  // viewer/data/orvane.conf of the source tree
};
const ConfDefaults& conf_defaults();

// The per-user folder $HOME/.orvane, made when missing; when it cannot be
// made, $HOME itself. Nonzero when `name` then names a folder.
int make_local_confdir(std::string& name, const EnvLookup& env);
// The configuration file to read; messages of the search on `out`, the
// directory failure on `err`. Throws Termination{-1} when there is none.
std::string get_conf_name(const EnvLookup& env, const ConfDefaults& defaults, std::ostream& out,
                          std::ostream& err);
// Replaces the first "$NAME" of the text by the variable's value; the name
// ends at the first "/" (else "\", blank, carriage return, line feed or tab),
// which becomes "/" when more than one character follows it.
void replace_envars(std::string& text, const EnvLookup& env);
// Reads the file into `c`. Throws Termination{-1} when it cannot be opened.
void read_conf_file(const std::string& name, Config& c, const EnvLookup& env, std::ostream& err);
// Saves the display options and background colours of `c` into the user's
// copy: the lines of `read_name` with the option keys present rewritten.
// 0, or -1 (the user's file untouched); `out_name` names the user's file.
int write_conf_file(const std::string& read_name, std::string& out_name, const Config& c,
                    const EnvLookup& env, std::ostream& err);

}  // namespace orvane
