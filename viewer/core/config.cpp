/*
 * Finds, reads and rewrites the program's configuration file and resolves the commands it names.
 * get_conf_name picks the file, and read_conf_file then fills a Config section by section;
 * whatever the file does not name keeps its earlier value. Tables of member pointers link the key
 * words to the fields, and the flag table serves both reading and rewriting. Environment access
 * goes through an EnvLookup argument, so a caller can supply other values than the process
 * environment. Failing to find or open a configuration file for reading throws Termination, while
 * bad lines are at most reported and skipped.
 */
#include "viewer/core/config.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <ostream>

#include "viewer/core/fileutil.h"
#include "viewer/core/launch.h"
#include "viewer/core/textin.h"

#ifndef ORVANE_INSTALLED_CONF
// The build may define these paths itself; the values here apply only where it does not.
#define ORVANE_INSTALLED_CONF "/usr/local/share/orvane/orvane.conf"
#endif
#ifndef ORVANE_SOURCE_CONF
#define ORVANE_SOURCE_CONF ""
#endif
#ifndef ORVANE_INSTALLED_DATA
#define ORVANE_INSTALLED_DATA "/usr/local/share/orvane"
#endif
#ifndef ORVANE_SOURCE_DATA
#define ORVANE_SOURCE_DATA ""
#endif

namespace orvane {

namespace {

constexpr int kPathLine = 180;   // $paths and $options lines: 179 characters
constexpr int kShortLine = 80;   // $converters and $atoms lines: 79 characters

std::optional<std::string> getenv_value(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (!v) return std::nullopt;
  // Copied at once, because the text getenv points to may change with the environment. A variable
  // that is set but empty gives an empty string, not nullopt.
  return std::string(v);
}

std::string env_or_empty(const EnvLookup& env, const std::string& name) {
  return env(name).value_or("");
}

std::string user_conf_file(const EnvLookup& env) {
  const std::string home = env_or_empty(env, "HOME");
  return home.empty() ? std::string() : home + "/.orvane/orvane.conf";
}

// One key of $paths: where its value goes and, if third is not null, where an extra word after the
// value goes.
struct PathKey {
  const char* key;
  std::string Config::*value;
  std::string Config::*third;
  bool data = false;  // a folder of the installed data when relative
};

// A line takes the first key it begins with, so a new key that starts with an existing one must
// stand before it.
constexpr PathKey kPathKeys[] = {
    {"symmetrizer", &Config::symmetrizer_path, nullptr},
    {"superimposer", &Config::superimposer_path, nullptr},
    {"optimizer_sybyl", &Config::optimizer_sybyl_path, nullptr},
    {"optimizer_uff", &Config::optimizer_uff_path, nullptr},
    {"xalpoint", &Config::xalpoint_path, nullptr},
    {"inpmaker", &Config::inpmaker_path, nullptr},
    {"xalsubmit", &Config::xalsubmit_path, nullptr},
    {"websubmit", &Config::websubmit_path, &Config::websubmit_param},
    {"xalserial", &Config::xalserial_path, nullptr},
    {"tidy", &Config::tidy_path, nullptr},
    {"backup", &Config::backup_path, nullptr},
    {"viewer", &Config::viewer_path, &Config::viewer_param},
    {"builder", &Config::builder_path, &Config::builder_param},
    {"help", &Config::help_path, &Config::help_viewer_path},
    {"icon", &Config::icon_path, nullptr},
    {"gridfiles", &Config::grid_file_path, nullptr},
    {"fragment_lib", &Config::fragmentlib_path, nullptr, true},
    {"user_fragments", &Config::user_fragmentlib_path, nullptr, true},
    {"basic_blocks", &Config::basic_blocks_path, nullptr, true},
    {"custom_blocks", &Config::custom_blocks_path, nullptr, true},
    {"record_dir", &Config::record_dir_path, nullptr},
    {"movie_encode", &Config::encode_str, nullptr},
};

struct FlagKey {
  const char* key;
  std::uint8_t Options::*flag;
};

// A row added here is both read by read_options and written by write_conf_file.
constexpr FlagKey kFlagKeys[] = {
    {"auto_selection", &Options::auto_selection}, {"auto_torsion", &Options::auto_torsion},
    {"zoom_anim", &Options::zoom_anim},           {"connect_anim", &Options::connect_anim},
    {"chiral_anim", &Options::chiral_anim},       {"angle_presets", &Options::angle_presets},
    {"plane_shift", &Options::plane_shift},       {"coordinates", &Options::coordinates},
    {"labels", &Options::labels},                 {"hydro_hide", &Options::hydro_hide},
};

struct ColourKey {
  const char* key;
  RGB Config::*rgb;
};

// These colours are stored as read, without the division by 255 that atom colours get.
constexpr ColourKey kColourKeys[] = {
    {"foreground", &Config::foreg_RGB}, {"disabledc", &Config::disab_RGB},
    {"bg_builder", &Config::builder_RGB}, {"bg_viewer", &Config::viewer_RGB},
    {"plotbg", &Config::menug_RGB},       {"plotcolor", &Config::plotc_RGB},
};

// The text between the first and the last double quote when they differ.
bool quoted(const std::string& line, std::size_t& first, std::size_t& last) {
  first = line.find('"');
  last = line.rfind('"');
  // With a single quote mark both searches find the same place, so the line counts as unquoted.
  return first != std::string::npos && first != last;
}

void bad_line(std::ostream& err, const std::string& line, bool blank_after_break) {
  report(err, std::string("Error reading config file on line:\n") + (blank_after_break ? " " : "") +
                  line);
}

// A relative folder of the installed data (<prefix>/share/orvane); from
// the build tree, where nothing is installed, the source tree's copy.
std::string data_folder(const std::string& value) {
  if (value.empty() || value[0] == '/') return value;
  const std::string installed = std::string(ORVANE_INSTALLED_DATA) + "/" + value;
  const std::string source = std::string(ORVANE_SOURCE_DATA) + "/" + value;
  // The source tree's copy is taken only when the installed folder is missing and the copy exists.
  // If neither exists, the installed path is returned.
  return !isadirectory(installed) && *ORVANE_SOURCE_DATA && isadirectory(source) ? source
                                                                                 : installed;
}

void read_paths(LineSource& src, Config& c, const EnvLookup& env) {
  std::string line;
  while (src.read(line, kPathLine)) {
    // Tested before variables are replaced, so a "$" brought in by a value cannot end the section.
    // Handing the line back lets the next find_section see this header.
    if (line[0] == '$') {
      src.unread(line);
      return;
    }
    replace_envars(line, env);
    std::string key, value, third;
    int n;
    std::size_t q1, q2;
    if (quoted(line, q1, q2)) {
      // Quotes let a value contain blanks. The key is not extracted here, because the table below
      // is matched against the start of the line.
      value = line.substr(q1 + 1, q2 - q1 - 1);
      n = scan(std::string_view(line).substr(q2 + 1), third) == 1 ? 3 : 2;
    } else {
      n = scan(line, key, value, third);
      // Blank lines and keys without a value are passed over without a message.
      if (n < 2) continue;
    }
    for (const PathKey& k : kPathKeys) {
      if (!starts_with(line, k.key)) continue;
      c.*k.value = k.data ? data_folder(value) : value;
      // Without a third word the field keeps what it held before.
      if (k.third && n == 3) c.*k.third = third;
      break;
    }
  }
}

void read_converters(LineSource& src, Config& c, const EnvLookup& env, std::ostream& err) {
  std::string line;
  while (src.read(line, kShortLine)) {
    if (line[0] == '#') continue;
    if (line[0] == '$') {
      src.unread(line);
      return;
    }
    replace_envars(line, env);
    Converter cv;
    std::size_t q1, q2;
    if (quoted(line, q1, q2)) {
      scan(line, cv.ext);
      cv.converter = line.substr(q1 + 1, q2 - q1 - 1);
      scan(std::string_view(line).substr(q2 + 1), cv.flag);
    } else {
      scan(line, cv.ext, cv.converter, cv.flag);
    }
    // The flag word may be missing, but extension and command may not. Entries beyond
    // kMaxConverters are reported like malformed lines.
    if (cv.ext.empty() || cv.converter.empty() || int(c.converters.size()) >= kMaxConverters) {
      bad_line(err, line, true);
      continue;
    }
    c.converters.push_back(std::move(cv));
  }
}

void read_options(LineSource& src, Options& o, std::ostream& err) {
  std::string line;
  while (src.read(line, kPathLine)) {
    if (line[0] == '#') continue;
    if (line[0] == '$') {
      src.unread(line);
      return;
    }
    std::string w1, w2;
    // A blank line has fewer than two words too, so it is reported.
    if (scan(line, w1, w2) < 2) {
      bad_line(err, line, false);
      continue;
    }
    bool done = false;
    for (const FlagKey& k : kFlagKeys) {
      if (!starts_with(line, k.key)) continue;
      int v;
      // Any nonzero number is stored as 1. A value that is not a number leaves the flag as it was,
      // without a message.
      if (scan(after(line, std::strlen(k.key)), v) == 1) o.*k.flag = v != 0 ? 1 : 0;
      done = true;
      break;
    }
    if (done) continue;
    if (starts_with(line, "mol_mode")) {
      int v;
      if (scan(after(line, 8), v) == 1) o.mol_mode = v;
    } else if (starts_with(line, "info_font")) {
      Scan s(after(line, 9));
      std::string w;
      while (s.get(w)) {
        // Font names may have several words; they are joined by single blanks, so "Sans   Bold 12"
        // becomes "Sans Bold 12".
        if (!o.info_font.empty()) o.info_font += ' ';
        o.info_font += w;
      }
    }
  }
}

void read_atoms(LineSource& src, Config& c, std::ostream& err) {
  std::string line;
  while (src.read(line, kShortLine)) {
    if (line[0] == '#') continue;
    bool colour = false;
    for (const ColourKey& k : kColourKeys) {
      if (!starts_with(line, k.key)) continue;
      // Set even when the numbers turn out bad, so that the line is not tried as an atom line and
      // reported twice.
      colour = true;
      std::string name;
      RGB v;
      if (scan(line, name, v[0], v[1], v[2]) == 4)
        c.*k.rgb = v;
      else
        bad_line(err, line, true);
      break;
    }
    if (colour) continue;
    int n, r, g, b;
    float radius;
    // Element numbers run to 118 in the format; the table holds config_num.
    if (scan(line, n, radius, r, g, b) != 5 || n < 1 || n > 118 || n > config_num) {
      bad_line(err, line, true);
      continue;
    }
    // Element numbers start at 1 and the tables at 0. Colour parts go from 0..255 to 0..1: 51
    // becomes 0.2.
    c.config_RGB[std::size_t(n - 1)] = {float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f};
    // The file gives angstrom and the table holds bohr. A radius of -1 stands for 0.1 angstrom; -1
    // is exact in a float, so the equality test is reliable.
    c.config_radius[std::size_t(n - 1)] =
        float((radius == -1.0f ? 0.1 : double(radius)) * kBohrPerAngstrom);
  }
}

// Reads lines from the current place to one that begins with `key`; at the
// end of the file once more from its start. False when there is none.
bool find_section(std::ifstream& f, std::unique_ptr<LineSource>& src, const char* key, int size) {
  std::string line;
  for (int pass = 0; pass < 2; ++pass) {
    while (src->read(line, size))
      if (starts_with(line, key)) return true;
    // Reading to the end leaves the stream in a failed state, in which seekg would do nothing, so
    // the state is cleared first.
    f.clear();
    f.seekg(0);
    // A fresh LineSource keeps nothing of the old position. This also runs after the second pass,
    // so a missing section leaves the file at its start for the next search.
    src = std::make_unique<LineSource>(f);
  }
  return false;
}

}  // namespace

const EnvLookup& process_env() {
  static const EnvLookup env = getenv_value;
  return env;
}

// Starts from the built-in element table, so an $atoms section needs to list only the elements it
// changes.
Config::Config() {
  for (int e = 0; e < config_num; ++e) {
    config_radius[std::size_t(e)] = element_table()[std::size_t(e)].radius;
    config_RGB[std::size_t(e)] = element_table()[std::size_t(e)].rgb;
  }
}

Config& conf() {
  // Built on the first call and shared by the callers, so a change made through the reference is
  // seen everywhere.
  static Config c;
  return c;
}

std::vector<std::string> configured_command(const std::string& command, const EnvLookup& env) {
  std::vector<std::string> argv = split_command(command);
  if (argv.empty()) return argv;
  // The default list serves when PATH is not set; a PATH that is set but empty is passed on as it
  // is.
  argv[0] = find_program(argv[0], env("PATH").value_or(kDefaultPathList));
  // An empty result tells the caller that there is nothing to run, either because no command was
  // given or because its program was not found.
  if (argv[0].empty()) argv.clear();
  return argv;
}

std::string start_failure_text(std::string_view key, const std::string& command,
                                 const std::string& failure, const EnvLookup& env) {
  const std::vector<std::string> words = split_command(command);
  const std::string k = "\"" + std::string(key) + "\"";
  if (words.empty())
    return "No program is configured: name one with the key " + k + " in the $paths section of orvane.conf.\n";
  // The program can be found, so the cause lies elsewhere and the text is returned without a hint
  // about the configuration.
  if (!configured_command(command, env).empty()) return failure;
  // A name with a slash is a path, so the hint speaks of a missing file instead of PATH.
  return failure + "The program \"" + words[0] + "\" named by the key " + k + " in orvane.conf is " +
         (words[0].find('/') == std::string::npos ? "not found on PATH.\n" : "missing or cannot be run.\n");
}

const ConfDefaults& conf_defaults() {
  static const ConfDefaults d{ORVANE_INSTALLED_CONF, ORVANE_SOURCE_CONF};
  return d;
}

// Returns nonzero when name holds a usable folder. Without HOME the name is empty and the result
// 0.
int make_local_confdir(std::string& name, const EnvLookup& env) {
  const std::string home = env_or_empty(env, "HOME");
  if (home.empty()) {
    name.clear();
    return 0;
  }
  name = home + "/.orvane";
  // Mode 0700 keeps the folder private to its owner. When it neither exists nor can be made, the
  // home folder itself takes its place.
  if (isadirectory(name) || ::mkdir(name.c_str(), 0700) == 0) return 1;
  name = home;
  return isadirectory(name);
}

std::string get_conf_name(const EnvLookup& env, const ConfDefaults& defaults, std::ostream& out,
                          std::ostream& err) {
  const std::optional<std::string> orvane_conf = env("ORVANE_CONF");
  std::string dir;
  // A failure is only reported, since the search below can still find a file elsewhere.
  if (!make_local_confdir(dir, env))
    report(err, "Cannot create local configuration directory:\n" + dir);
  const std::string user = user_conf_file(env);
  if (!user.empty() && readable(user)) {
    report(out, "Custom configuration file found at: " + user);
    return user;
  }
  // A variable that names an unreadable file does not stop the search; the default is tried next.
  if (orvane_conf && readable(*orvane_conf)) return *orvane_conf;
  const std::string fallback =
      !readable(defaults.installed) && readable(defaults.source_copy) ? defaults.source_copy
                                                                      : defaults.installed;
  report(out, "ORVANE_CONF environmental variable not set. Trying default:\n" + fallback);
  if (readable(fallback)) return fallback;
  report(out, "Cannot find any configuration fiiles!\nAborting.");
  throw Termination{-1};
}

// Replaces the first "$NAME" in the text, in place; a later one stays as it is. An unset variable
// counts as empty.
void replace_envars(std::string& text, const EnvLookup& env) {
  const std::size_t dollar = text.find('$');
  if (dollar == std::string::npos) return;
  const std::size_t from = dollar + 1;
  std::size_t end = std::string::npos;
  for (char t : {'/', '\\', ' ', '\r', '\n', '\t'}) {
    end = text.find(t, from);
    if (end != std::string::npos) break;
  }
  const std::string name = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
  // A "$" with no name after it leaves the text untouched.
  if (name.empty()) return;
  const std::string rest = end == std::string::npos ? std::string() : text.substr(end + 1);
  std::string out = text.substr(0, dollar) + env_or_empty(env, name);
  // With HOME as "/home/u", "icon $HOME/pix" is split into "icon ", "HOME" and "pix" and becomes
  // "icon /home/u/pix"; the slash was cut with the name and is put back here.
  if (rest.size() > 1) out += "/" + rest;
  text = out;
}

void read_conf_file(const std::string& name, Config& c, const EnvLookup& env, std::ostream& err) {
  std::ifstream f(name, std::ios::binary);
  if (!f.is_open()) {
    report(err, "Cannot open " + name + ", configuration file.");
    throw Termination{-1};
  }
  auto src = std::make_unique<LineSource>(f);
  // The sections may stand in any order in the file, because find_section wraps around once. A
  // section that is missing is skipped.
  if (find_section(f, src, "$paths", kPathLine)) read_paths(*src, c, env);
  if (find_section(f, src, "$converters", kShortLine)) read_converters(*src, c, env, err);
  if (find_section(f, src, "$options", kPathLine)) read_options(*src, c.options, err);
  if (find_section(f, src, "$atoms", kShortLine)) read_atoms(*src, c, err);
}

// Returns 0, or -1 after a message. out_name is set before the first check, so it is filled in on
// failure too.
int write_conf_file(const std::string& read_name, std::string& out_name, const Config& c,
                    const EnvLookup& env, std::ostream& err) {
  std::string dir;
  make_local_confdir(dir, env);
  out_name = dir.empty() ? std::string("orvane.conf") : dir + "/orvane.conf";
  std::ifstream in(read_name, std::ios::binary);
  // The isafile test is needed as well, since opening a folder as a stream may succeed.
  if (!isafile(read_name) || !in.is_open()) {
    report(err, "Cannot read " + read_name + ", configuration file.");
    return -1;
  }
  if (dir.empty()) {
    report(err, "Cannot write " + out_name + ", configuration file.");
    return -1;
  }
  const Options& o = c.options;
  // Copies the file line by line and replaces the lines whose keys are known. A setting is written
  // only where its key already has a line; none is added.
  auto rewrite = [&](std::ostream& os) {
    LineSource src(in);
    std::string line;
    char buf[160];
    while (src.read(line, kPathLine)) {
      bool done = false;
      for (const FlagKey& k : kFlagKeys) {
        if (!starts_with(line, k.key)) continue;
        // The cast makes the flag print as a digit; a std::uint8_t would go out as a raw
        // character.
        os << k.key << (std::string(k.key) == "labels" ? "\t\t" : "\t") << int(o.*k.flag) << '\n';
        done = true;
        break;
      }
      if (done) continue;
      if (starts_with(line, "mol_mode")) {
        os << "mol_mode\t" << o.mol_mode << '\n';
      } else if (starts_with(line, "info_font")) {
        os << "info_font\t" << o.info_font << '\n';
      } else if (starts_with(line, "bg_builder")) {
        std::snprintf(buf, sizeof buf, "bg_builder %6f %6f %6f\n", c.builder_RGB[0],
                      c.builder_RGB[1], c.builder_RGB[2]);
        os << buf;
      } else if (starts_with(line, "bg_viewer")) {
        std::snprintf(buf, sizeof buf, "bg_viewer %6f %6f %6f\n", c.viewer_RGB[0],
                      c.viewer_RGB[1], c.viewer_RGB[2]);
        os << buf;
      } else {
        // Other lines, comments and section headers among them, go out as they were read.
        os << line;
      }
    }
    // True only if the output took the text and the input had no read error, so a copy cut short
    // counts as a failure.
    return bool(os) && !in.bad();
  };
  if (!write_beside(out_name, "-tmp", rewrite)) {
    report(err, "Cannot write " + out_name + ", configuration file.");
    return -1;
  }
  return 0;
}

}  // namespace orvane
