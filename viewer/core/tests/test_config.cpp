// The configuration: where it is found, the four sections, the shipped file
// and the save of the display options.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "viewer/core/config.h"
#include "viewer/core/fileutil.h"
#include "viewer/core/tests/tmpdir.h"

namespace orvane {
namespace {

using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// The lookup holds its own copy of the map, so it stays valid after the argument is gone. A name
// that is not in the map gives nullopt, which keeps "unset" apart from "set to an empty string".
EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars](const std::string& name) -> std::optional<std::string> {
    const auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(Config, SearchOrder) {
  TempDir home, other;
  // Only the paths are made here. The installed file is not written until later in the test, so
  // that the same call can be checked without it and then with it.
  const std::string alt = other / "alt.conf", installed = other / "installed.conf",
                    source = other / "source.conf";
  write_file(alt, "$paths\n");
  write_file(source, "$paths\n");
  // Neither of these files exists, so with this value the search cannot be rescued by a default.
  const ConfDefaults none{other / "missing.conf", other / "missing-too.conf"};
  const ConfDefaults src_only{installed, source};
  // Both streams are shared by the calls below and keep what was written, so out has to be emptied
  // before each later exact comparison.
  std::ostringstream out, err;
  // No user file: ORVANE_CONF, and the folder is made.
  EXPECT_EQ(get_conf_name(env_of({{"HOME", home.path()}, {"ORVANE_CONF", alt}}), none, out, err),
            alt);
  struct stat st;
  // The folder is expected although the configuration came from ORVANE_CONF and nothing in it was
  // read.
  EXPECT_EQ(::stat((home / ".orvane").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(out.str(), "");
  // The user's file wins even with ORVANE_CONF set.
  write_file(home / ".orvane/orvane.conf", "$paths\n");
  EXPECT_EQ(get_conf_name(env_of({{"HOME", home.path()}, {"ORVANE_CONF", alt}}), none, out, err),
            home / ".orvane/orvane.conf");
  EXPECT_EQ(out.str(), "Custom configuration file found at: " + (home / ".orvane/orvane.conf") +
                           "\n");
  // Neither: the installed default, else the source copy of the build tree.
  TempDir empty_home;
  // The message about the custom file is still in the stream and would spoil the next comparison.
  out.str("");
  // The installed path is tried first but has no file yet, so the source copy is returned and is
  // the path named in the message.
  EXPECT_EQ(get_conf_name(env_of({{"HOME", empty_home.path()}}), src_only, out, err), source);
  EXPECT_EQ(out.str(), "ORVANE_CONF environmental variable not set. Trying default:\n" + source +
                           "\n");
  // With the environment and the defaults unchanged, the presence of this file alone moves the
  // result from source to installed.
  write_file(installed, "$paths\n");
  EXPECT_EQ(get_conf_name(env_of({{"HOME", empty_home.path()}}), src_only, out, err), installed);
  out.str("");
  try {
    // ORVANE_CONF is set here but names a file that does not exist. The search goes on to the
    // defaults, prints the same text as for an unset variable and ends in a Termination.
    get_conf_name(env_of({{"HOME", empty_home.path()}, {"ORVANE_CONF", other / "nope"}}), none,
                  out, err);
    ADD_FAILURE() << "no configuration must end the program";
  } catch (const Termination& t) {
    EXPECT_EQ(t.status, -1);
  }
  EXPECT_EQ(out.str(), "ORVANE_CONF environmental variable not set. Trying default:\n" +
                           none.installed + "\nCannot find any configuration fiiles!\nAborting.\n");
  EXPECT_EQ(err.str(), "");
}

TEST(Config, EnvironmentReferences) {
  const auto env = env_of({{"XAL_ROOT", "/opt/xal"}, {"HOME", "/home/u"}});
  // The reference is replaced in place. A name ends at a slash or a backslash, and the backslash
  // comes out as a slash. An unset variable counts as empty, so "a $UNSET/bin" becomes "a /bin".
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"symmetrizer $XAL_ROOT/bin/symm", "symmetrizer /opt/xal/bin/symm"},
      {"gridfiles $HOME/.orvane/grids\n", "gridfiles /home/u/.orvane/grids\n"},
      {"a $HOME/x $HOME/y", "a /home/u/x $HOME/y"},  // only the first reference
      {"a $UNSET/bin", "a /bin"},
      {"a $HOME/b", "a /home/u"},  // one character after the end is dropped
      {"a $HOME\\tools", "a /home/u/tools"},
      {"a $ b", "a $ b"},  // an empty name
      {"no reference", "no reference"},
  };
  for (const auto& c : cases) {
    std::string s = c.in;
    replace_envars(s, env);
    EXPECT_EQ(s, c.out) << c.in;
  }
}

TEST(Config, SectionsInAnyOrderAtomsLast) {
  TempDir d;
  const std::string file = d / "orvane.conf";
  // $options comes before $paths to show that the order is free. $atoms has to be last: the $paths
  // after it is taken as a bad atom line, not as a new section, and gives the last error below.
  write_file(file,
             "$options\n"
             "# comment\n"
             "mol_mode 7\n"
             "labels 2\n"
             "zoom_anim 0\n"
             "info_font Sans Bold 10\n"
             "lonely\n"
             "$paths\n"
             "symmetrizer $XAL_ROOT/bin/symm\n"
             "viewer \"/opt/my tools/orvane\" --view\n"
             "help /doc/orvane.html firefox\n"
             "$converters\n"
             "xyz xyzmorph xyz\n"
             "pdb \"/opt/conv tools/pdb2xlr\" pdb\n"
             "lonely\n"
             "$atoms\n"
             "bg_viewer 0.1 0.2 0.3\n"
             "6 -1.0 128 128 128\n"
             "8 1.52 255 0 0\n"
             "119 1.0 1 1 1\n"
             "$paths\n");
  Config c;
  std::ostringstream err;
  read_conf_file(file, c, env_of({{"XAL_ROOT", "/opt/xal"}}), err);
  EXPECT_EQ(c.options.mol_mode, 7);
  // The file says 2 and the option becomes 1, whereas mol_mode 7 is stored as written.
  EXPECT_EQ(c.options.labels, 1);
  EXPECT_EQ(c.options.zoom_anim, 0);
  // The file has no line for this key, so the value is the one Config starts with.
  EXPECT_EQ(c.options.auto_torsion, 1);
  // The value is the rest of the line, blanks included, not just its first word.
  EXPECT_EQ(c.options.info_font, "Sans Bold 10");
  EXPECT_EQ(c.symmetrizer_path, "/opt/xal/bin/symm");
  // The quotes hold a path with a blank together. What follows the closing quote goes to
  // viewer_param.
  EXPECT_EQ(c.viewer_path, "/opt/my tools/orvane");
  EXPECT_EQ(c.viewer_param, "--view");
  EXPECT_EQ(c.help_path, "/doc/orvane.html");
  EXPECT_EQ(c.help_viewer_path, "firefox");
  ASSERT_EQ(c.converters.size(), 2u);
  EXPECT_EQ(c.converters[1].ext, "pdb");
  EXPECT_EQ(c.converters[1].converter, "/opt/conv tools/pdb2xlr");
  EXPECT_EQ(c.converters[1].flag, "pdb");
  EXPECT_FLOAT_EQ(c.viewer_RGB[2], 0.3f);
  // Atomic number 6 is stored at index 5. The radius -1.0 is raised to 0.1 and then converted from
  // Angstrom to bohr, giving about 0.189.
  EXPECT_FLOAT_EQ(c.config_radius[5], float(0.1 * 1.88972666351));
  EXPECT_FLOAT_EQ(c.config_RGB[5][0], 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(c.config_radius[7], float(1.52 * 1.88972666351));
  EXPECT_FLOAT_EQ(c.config_radius[0], 1.2f);  // built in, used as it stands
  // A bad line is reported and skipped, and reading goes on. An entry needs more than its key, and
  // 119 is refused as an atomic number although the rest of that line is well formed.
  EXPECT_EQ(err.str(),
            "Error reading config file on line:\n lonely\n"
            "Error reading config file on line:\nlonely\n"
            "Error reading config file on line:\n 119 1.0 1 1 1\n"
            "Error reading config file on line:\n $paths\n");
  try {
    read_conf_file(d / "missing.conf", c, env_of({}), err);
    ADD_FAILURE() << "a missing file must end the program";
  } catch (const Termination& t) {
    EXPECT_EQ(t.status, -1);
  }
}

TEST(Config, TwentyConvertersAtMost) {
  TempDir d;
  std::string text = "$converters\n";
  // These lines have no third word, and the first twenty are still accepted. The 21st is reported
  // and dropped, so index 19 holds e20.
  for (int i = 1; i <= 21; ++i) text += "e" + std::to_string(i) + " conv\n";
  write_file(d / "c.conf", text);
  Config c;
  std::ostringstream err;
  read_conf_file(d / "c.conf", c, env_of({}), err);
  EXPECT_EQ(c.converters.size(), 20u);
  EXPECT_EQ(c.converters[19].ext, "e20");
  EXPECT_EQ(err.str(), "Error reading config file on line:\n e21 conv\n");
}

TEST(Config, ShippedFileReadsCleanly) {
  Config c;
  std::ostringstream err;
  read_conf_file(ORVANE_SOURCE_CONF_FOR_TESTS, c, env_of({{"HOME", "/home/u"}}), err);
  EXPECT_EQ(err.str(), "");
  // Decks go to xyzmorph, finished jobs and foreign geometries to xalconv.
  const char* exts[] = {"inp", "out", "log", "coord", "xyz", "zmat",
                        "pdb", "mop", "car", "hin",   "rv90"};
  // This must be an ASSERT, since the loop below indexes converters by the length of exts.
  ASSERT_EQ(c.converters.size(), std::size(exts));
  for (std::size_t i = 0; i < std::size(exts); ++i) {
    EXPECT_EQ(c.converters[i].ext, exts[i]);
    EXPECT_EQ(c.converters[i].converter, i == 0 ? "xyzmorph" : "xalconv");
    EXPECT_EQ(c.converters[i].flag, exts[i]);
  }
  EXPECT_EQ(c.grid_file_path, "/home/u/.orvane/grids");
  EXPECT_EQ(c.record_dir_path, "/home/u/.orvane/record");
  EXPECT_EQ(c.options.mol_mode, 5);
}

// The programs the installed file names, and those it leaves to the user
// (commented, so the items that need them say so).
TEST(Config, ShippedFileNamesTheInstalledPrograms) {
  Config c;
  std::ostringstream err;
  read_conf_file(ORVANE_SOURCE_CONF_FOR_TESTS, c, env_of({{"HOME", "/home/u"}}), err);
  EXPECT_EQ(c.inpmaker_path, "inpmaker");
  EXPECT_EQ(c.xalserial_path, "XALv33");
  EXPECT_EQ(c.optimizer_uff_path, "zazar_uff");
  EXPECT_EQ(c.optimizer_sybyl_path, "zazar_sybyl");
  for (const std::string* none : {&c.symmetrizer_path, &c.superimposer_path, &c.xalpoint_path,
                                  &c.xalsubmit_path, &c.websubmit_path, &c.encode_str})
    EXPECT_EQ(*none, "");
}

// A configured command runs the program a shell would find; the message of
// a failed start names the key when the program is missing.
TEST(Config, ConfiguredProgramsAndTheirMessages) {
  TempDir d;
  // The execute permission set next matters, because the lookup is for a program that can be run.
  write_file(d / "tool", "#!/bin/sh\n");
  ::chmod((d / "tool").c_str(), 0700);
  // The first folder does not exist, so the search has to pass over it and find the tool in the
  // second.
  const auto env = env_of({{"PATH", "/nonexistent:" + d.path()}});
  using V = std::vector<std::string>;
  // The first word is replaced by the full path found on PATH. The other words follow as separate
  // arguments, with a quoted one kept whole.
  EXPECT_EQ(configured_command("tool -x \"a b\"", env), (V{d / "tool", "-x", "a b"}));
  EXPECT_EQ(configured_command(d / "tool", env), V{d / "tool"});
  EXPECT_EQ(configured_command("", env), V{});
  // A program that is not found gives an empty vector, without the arguments, so a caller can test
  // for empty before starting anything.
  EXPECT_EQ(configured_command("missing -x", env), V{});
  EXPECT_EQ(configured_command("tool", env_of({{"PATH", "/nonexistent"}})), V{});
  const std::string failed = "Unable to launch symmetrizer:\nX\n";
  struct Case {
    std::string command, want;
  };
  // An empty command replaces the failure text altogether, while a missing program adds a line to
  // it. A bare name is reported as not on PATH, and one with a slash as missing or not runnable.
  const Case cases[] = {
      {"tool -x", failed},  // found: the start failed for another reason
      {"", "No program is configured: name one with the key \"symmetrizer\" in the $paths "
           "section of orvane.conf.\n"},
      {"symm -q", failed + "The program \"symm\" named by the key \"symmetrizer\" in orvane.conf "
                           "is not found on PATH.\n"},
      {"/opt/symm", failed + "The program \"/opt/symm\" named by the key \"symmetrizer\" in "
                             "orvane.conf is missing or cannot be run.\n"},
  };
  for (const Case& k : cases)
    EXPECT_EQ(start_failure_text("symmetrizer", k.command, failed, env), k.want) << k.command;
}

// The folders the configuration names are made when first needed, each new
// one private.
TEST(Config, FoldersAreMadeWithModeSevenHundred) {
  TempDir d;
  struct stat st;
  ::chmod(d.path().c_str(), 0755);
  // The top folder was set to 0755 first, so that its mode can be told from the 0700 of the new
  // folders. All three missing levels are made by this one call.
  EXPECT_TRUE(make_folders(d / ".orvane/record/frames"));
  for (const char* f : {".orvane", ".orvane/record", ".orvane/record/frames"}) {
    ASSERT_EQ(::stat((d / f).c_str(), &st), 0) << f;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << f;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << f;
  }
  ASSERT_EQ(::stat(d.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);  // an existing folder keeps its mode
  // Asking again for folders that exist is a success, so callers need not check first.
  EXPECT_TRUE(make_folders(d / ".orvane/record/frames"));
  // A plain file in the way is a failure both as a parent and as the last part of the path.
  write_file(d / "file", "x");
  EXPECT_FALSE(make_folders(d / "file/sub"));
  EXPECT_FALSE(make_folders(d / "file"));
  EXPECT_FALSE(make_folders(""));
}

TEST(Config, SaveRewritesOnlyTheKeysPresent) {
  TempDir home;
  const auto env = env_of({{"HOME", home.path()}});
  // The source is not the user's file, so the save has to read one path and write another. The
  // .orvane folder does not exist yet either.
  const std::string source = home / "read.conf";
  write_file(source,
             "$paths\nviewer orvane --view\n$options\nlabels 0\n# keep me\nmol_mode 5\n"
             "$atoms\nbg_viewer 0 0 0\n6 1.7 1 2 3\n");
  Config c;
  c.options.labels = 1;
  c.options.mol_mode = 3;
  c.options.hydro_hide = 1;  // no such line: not added
  c.viewer_RGB = {0.5f, 0.25f, 1.0f};
  std::string out_name;
  std::ostringstream err;
  ASSERT_EQ(write_conf_file(source, out_name, c, env, err), 0);
  EXPECT_EQ(out_name, home / ".orvane/orvane.conf");
  // Only the values of the known keys change. Comments, the viewer line and the line for atom 6
  // are copied as they were, and the colours are written with six decimals.
  EXPECT_EQ(read_file(out_name),
            "$paths\nviewer orvane --view\n$options\nlabels\t\t1\n# keep me\nmol_mode\t3\n"
            "$atoms\nbg_viewer 0.500000 0.250000 1.000000\n6 1.7 1 2 3\n");
  EXPECT_EQ(err.str(), "");
  // An unreadable source leaves the user's file whole.
  const std::string before = read_file(out_name);
  // The second path is a folder. Opening one for reading can succeed on some systems, so the
  // failure may show only at the first read, and the user's file must survive that too.
  for (const std::string& bad : {home / "missing.conf", home.path()}) {
    std::ostringstream e;
    EXPECT_EQ(write_conf_file(bad, out_name, c, env, e), -1);
    EXPECT_EQ(e.str(), "Cannot read " + bad + ", configuration file.\n");
    EXPECT_EQ(read_file(out_name), before);
  }
  // Saving from the user's own file rewrites it in place.
  c.options.labels = 0;
  // Source and target are now the same file, so it must not be emptied before it has been read.
  // The check on the "-tmp" name makes sure no temporary file stays behind.
  ASSERT_EQ(write_conf_file(out_name, out_name, c, env, err), 0);
  EXPECT_NE(read_file(out_name).find("labels\t\t0\n"), std::string::npos);
  EXPECT_FALSE(std::ifstream(out_name + "-tmp").is_open());
}

}  // namespace
}  // namespace orvane
