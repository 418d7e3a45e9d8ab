// The optimisers' input: the texts against the fixtures of
// tools/make_ffdata_fixtures.py, the type column, the tolerances, the
// refusals, and whole runs of the force-field programs fed by the writers.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "fdfix.h"
#include "builder/core/ffinput.h"
#include "viewer/core/launch.h"

namespace orvane {
namespace {


std::string fixture(const char* name) { return std::string(BUILDER_TEST_DATA) + "/" + name; }

// The distorted water of the fixtures: O.3/O_3 and H/H_.
std::unique_ptr<BModel> water() {
  auto m = testfix::distorted_water();
  BuildDisp& d = *m->build->bdisp;
  // The fixture texts were made with these settings, so changing one here breaks the comparison
  // with the files.
  d.ff_nsteps = 200;
  d.ff_print = 0;
  d.ff_calc_hessian = 1;
  return m;
}

using Writer = int (*)(const BModel&, int);

// What one call of a writer gave: its return value, 1 when sent and 0 when refused, and the text
// that arrived.
struct Written {
  int status;
  std::string text;
};

Written write_to_file(Writer w, const BModel& m) {
  Written r{0, ""};
  // The text comes back as the result, while the writer's own return value arrives through
  // r.status.
  r.text = testfix::written_text([&](int fd) { return w(m, fd); }, r.status);
  return r;
}

std::string lines_text(const BModel& m, bool uff) {
  std::vector<std::string> lines;
  // A refusal gives a word that starts no input line, so key_line then finds nothing and the
  // caller's comparison fails with "".
  if (!ffdata_lines(m, uff, lines)) return "refused";
  std::string t;
  for (const auto& l : lines) t += l;
  return t;
}

// The line of the text that begins with `key`.
std::string key_line(const std::string& text, const std::string& key) {
  std::istringstream in(text);
  std::string l;
  // Takes the first line that starts with the key and returns it whole, without its newline; a
  // missing key gives "".
  while (std::getline(in, l))
    if (l.rfind(key, 0) == 0) return l;
  return "";
}

TEST(FfdataWriters, WaterTextsMatchTheFixtures) {
  struct Case {
    Writer writer;
    const char* file;
  } cases[] = {{uff_output, "water_uff.ffdata"}, {sybyl_output, "water_sybyl.ffdata"}};
  auto m = water();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Written w = write_to_file(c.writer, *m);
    EXPECT_EQ(w.status, 1);
    EXPECT_EQ(w.text, testfix::data_text(c.file));
  }
}

// Type 0 means untyped in both force fields, but 32 does so for Sybyl alone: UFF sends 32 as it
// is. Sybyl atom lines also end in two blanks.
TEST(FfdataWriters, UntypedAtomsAreSentAsMinusOne) {
  struct Case {
    bool uff;
    int type;
    const char* line;  // the atom line's ending
  } cases[] = {
      {true, 0, "    O  -1"},   {true, 16, "    O  16"},  {true, 32, "    O  32"},
      {false, 0, "    O  -1  "}, {false, 32, "    O  -1  "}, {false, 8, "    O  8  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.uff ? "UFF " : "Sybyl ") << c.type);
    auto m = water();
    (c.uff ? m->atom_uff_types : m->atom_sybyl_types)[0] = c.type;
    // The key is x and y of the first atom, the oxygen at the origin, each printed in 16 columns.
    const std::string atom = key_line(lines_text(*m, c.uff), "    0.0000000000    0.0000000000");
    ASSERT_GE(atom.size(), std::string(c.line).size());
    // Three coordinates of 16 columns fill the first 48, so the rest holds the symbol and the
    // type.
    EXPECT_EQ(atom.substr(48), c.line);
  }
}

// A nonzero tolerance that six decimals would round to zero is written with an exponent instead.
// 6.0e-7 still rounds up to 0.000001 and stays plain, while 5.0e-7f is stored slightly below one
// half of the last decimal and needs the exponent. A true zero stays 0.000000.
TEST(FfdataWriters, SettingsLines) {
  struct Case {
    float etol, gtol, vdwc;
    const char* etol_line;
    const char* gtol_line;
    const char* vdwc_line;
  } cases[] = {
      {1.0e-6f, 3.0e-4f, 10.0f, "$etol 0.000001", "$gtol 0.000300", "$vdwc 10.000000"},
      {0.0f, 0.0f, 0.0f, "$etol 0.000000", "$gtol 0.000000", "$vdwc 0.000000"},
      // "%f" would print these as zero
      {1.0e-7f, 4.0e-7f, 100.0f, "$etol 1.000000e-07", "$gtol 4.000000e-07", "$vdwc 100.000000"},
      {1.0e-10f, 6.0e-7f, 7.5f, "$etol 1.000000e-10", "$gtol 0.000001", "$vdwc 7.500000"},
      {-1.0e-7f, 5.0e-7f, 7.5f, "$etol -1.000000e-07", "$gtol 5.000000e-07", "$vdwc 7.500000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.etol_line);
    auto m = water();
    BuildDisp& d = *m->build->bdisp;
    d.ff_etol = c.etol;
    d.ff_gtol = c.gtol;
    d.ff_vdwc = c.vdwc;
    // Both writers must print the settings alike.
    for (bool uff : {true, false}) {
      const std::string t = lines_text(*m, uff);
      EXPECT_EQ(key_line(t, "$etol"), c.etol_line);
      EXPECT_EQ(key_line(t, "$gtol"), c.gtol_line);
      EXPECT_EQ(key_line(t, "$vdwc"), c.vdwc_line);
    }
  }
}

TEST(FfdataWriters, CycleLimitHessianAndDefaults) {
  auto m = water();
  m->build->bdisp->ff_nsteps = 0;
  // A limit of 0 is raised to one step.
  EXPECT_EQ(key_line(lines_text(*m, true), "$nsteps"), "$nsteps 1");
  // the UFF input never asks for the Hessian
  EXPECT_EQ(key_line(lines_text(*m, true), "$jobtype"), "$jobtype 0");
  EXPECT_EQ(key_line(lines_text(*m, false), "$jobtype"), "$jobtype 1");
  // Without display settings the writer falls back to its defaults. The Hessian set by water()
  // goes with them, so the job type drops from 1 to 0.
  m->build->bdisp.reset();
  const std::string t = lines_text(*m, false);
  EXPECT_EQ(key_line(t, "$nsteps"), "$nsteps 501");
  EXPECT_EQ(key_line(t, "$jobtype"), "$jobtype 0");
  EXPECT_EQ(key_line(t, "$print"), "$print 0");
}

TEST(FfdataWriters, RefusalsAndWriteFailures) {
  for (Writer w : {uff_output, sybyl_output}) {
    auto m = water();
    m->atom_types[1] = -1;  // an emptied slot
    // The refusal comes before anything is written, so the reader gets no partial input.
    const Written r = write_to_file(w, *m);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, "");
    // The molecule is complete here, so the 0 can come only from the failed write.
    EXPECT_EQ(w(*water(), -1), 0);
  }
}

// Runs a program with `input` on its standard input (-1: the writer feeds a
// pipe); its standard output and exit status.
struct ChildRun {
  // Stays -1 when the program could not be started.
  int status = -1;
  std::string out;
};

ChildRun run_program(const char* program, Writer writer, const BModel* m, const std::string& file) {
  ChildRun r;
  int out = -1, in = -1, err = -1;
  pid_t pid;
  if (writer) {
    pid = launch_ext_app({program}, out, in, err, std::cerr);
    EXPECT_GT(pid, 0);
    if (pid <= 0) return r;
    // The input end is closed straight after writing, which gives the program its end of file.
    EXPECT_EQ(writer(*m, in), 1);
    ::close(in);
  } else {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const int file_fd = ::open(file.c_str(), O_RDONLY);
    EXPECT_GE(file_fd, 0);
    // The parent closes its copy of fds[1] once the child has started. While that copy is open,
    // read() on fds[0] would not report end of file and the loop below would hang.
    pid = CreateChildProcess({program}, fds[1], file_fd, -1, std::cerr);
    ::close(fds[1]);
    ::close(file_fd);
    out = fds[0];
    EXPECT_GT(pid, 0);
    if (pid <= 0) { ::close(out); return r; }
  }
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(out, buf, sizeof buf);
    // A read interrupted by a signal is repeated; end of file or another error ends the loop.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    r.out.append(buf, std::size_t(n));
  }
  ::close(out);
  // Waiting comes after the output is drained, since a child blocked on a full pipe could not
  // exit.
  r.status = wait_child(pid, 30.0);
  return r;
}

// The "!" block in angstrom.
std::vector<std::array<double, 3>> final_block(const std::string& out) {
  std::vector<std::array<double, 3>> xyz;
  std::istringstream in(out);
  std::string l;
  while (std::getline(in, l)) {
    if (l.empty() || l[0] != '!') continue;
    std::array<double, 3> p{};
    // Lines after "!" without three leading numbers are skipped, so the size of the result counts
    // atoms.
    if (std::sscanf(l.c_str() + 1, "%lf %lf %lf", &p[0], &p[1], &p[2]) == 3) xyz.push_back(p);
  }
  return xyz;
}

TEST(FfdataWriters, ProgramsFedByTheWritersRunAsOnTheFixtures) {
  struct Case {
    const char* program;
    Writer writer;
    const char* file;
  } cases[] = {{ZAZAR_UFF, uff_output, "water_uff.ffdata"},
               {ZAZAR_SYBYL, sybyl_output, "water_sybyl.ffdata"}};
  auto m = water();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const ChildRun piped = run_program(c.program, c.writer, m.get(), "");
    const ChildRun filed = run_program(c.program, nullptr, nullptr, fixture(c.file));
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(filed.status, 0);
    // Three atoms must be there first, or two equally empty outputs would pass the comparison
    // below.
    EXPECT_EQ(final_block(piped.out).size(), 3u) << piped.out;
    EXPECT_EQ(piped.out, filed.out);
  }
}

double dist(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

// UFF water has neither van der Waals pairs nor torsions: at its minimum
// both bonds take the natural length r_O + r_H - r_EN and the angle its
// theta0 (O_3: r 0.658, chi 8.741, theta0 104.51; H_: r 0.354, chi 4.528).
TEST(FfdataWriters, UffWaterMinimumFromTheWriterInput) {
  auto m = water();
  BuildDisp& d = *m->build->bdisp;
  // The tolerances are tightened and the step limit raised so that the run ends well within the
  // 1e-4 allowed on the bonds.
  d.ff_gtol = 1.0e-6f;
  d.ff_etol = 1.0e-10f;  // written with an exponent
  d.ff_nsteps = 500;
  const ChildRun r = run_program(ZAZAR_UFF, uff_output, m.get(), "");
  EXPECT_EQ(r.status, 0) << r.out;
  const auto xyz = final_block(r.out);
  ASSERT_EQ(xyz.size(), 3u) << r.out;
  const double ro = 0.658, rh = 0.354, xo = 8.741, xh = 4.528;
  // With these numbers r_EN is about 0.0217, so the bond is 0.658 + 0.354 - 0.0217 = 0.9903
  // angstrom.
  const double ren = ro * rh * std::pow(std::sqrt(xo) - std::sqrt(xh), 2) / (xo * ro + xh * rh);
  const double r0 = ro + rh - ren;
  const double r1 = dist(xyz[0], xyz[1]), r2 = dist(xyz[0], xyz[2]);
  EXPECT_NEAR(r1, r0, 1e-4);
  EXPECT_NEAR(r2, r0, 1e-4);
  const double hh = dist(xyz[1], xyz[2]);
  // The angle at the oxygen follows from the three distances by the law of cosines, in degrees.
  const double angle = std::acos((r1 * r1 + r2 * r2 - hh * hh) / (2 * r1 * r2)) * 180.0 / M_PI;
  EXPECT_NEAR(angle, 104.51, 0.01);
}

}  // namespace
}  // namespace orvane
