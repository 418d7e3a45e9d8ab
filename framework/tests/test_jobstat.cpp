// Job status words and the step that did not do its work.
//  LoopPasses      the loops under way: a pass replaces the loop's earlier
//                  one and ends the loops inside it; an empty pass ends it
//  StepIncomplete  the warning on the output, standard error and the log,
//                  the pass line inside a loop, the count behind status 2
//  ExitStatus      which words make a job that ran to its end exit with 2
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/jobstat.h"
#include "framework/units.h"
#include "tests/support/xaltest.h"

namespace {

// ---------------------------------------------------------------- loops

struct PassCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> calls;  // loop, pass
  const char* passes;                                       // loop_passes() after them
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

const PassCase kPassCases[] = {
    {"OutsideLoops", {}, ""},
    {"OneLoop", {{"numh", "displaced geometry of atom 1, coordinate x, step up"}},
     "numh displaced geometry of atom 1, coordinate x, step up"},
    {"NextPassReplacesTheLast", {{"opti", "cycle 1"}, {"opti", "cycle 2"}}, "opti cycle 2"},
    {"NestedOutermostFirst", {{"scan", "point 1 (value 0.9000)"}, {"opti", "cycle 3"}},
     "scan point 1 (value 0.9000), opti cycle 3"},
    {"OuterPassEndsTheInnerLoop", {{"scan", "point 1"}, {"opti", "cycle 3"}, {"scan", "point 2"}}, "scan point 2"},
    {"InnerLoopEnds", {{"scan", "point 1"}, {"opti", "cycle 2"}, {"opti", ""}}, "scan point 1"},
    {"OuterLoopEndsBoth", {{"scan", "point 1"}, {"opti", "cycle 2"}, {"scan", ""}}, ""},
    {"EndingALoopNotUnderWay", {{"numh", "x"}, {"opti", ""}}, "numh x"},
};

class LoopPasses : public xaltest::FreshJob, public ::testing::WithParamInterface<PassCase> {};

TEST_P(LoopPasses, NameThePassesUnderWay) {
  const PassCase& c = GetParam();
  for (const auto& [loop, pass] : c.calls) xal::loop_pass(loop, pass);
  EXPECT_EQ(xal::loop_passes(), c.passes);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoopPasses, ::testing::ValuesIn(kPassCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- step

struct StepCase {
  const char* name;
  const char* heading;
  const char* text;
  const char* loop;  // a loop under way, or null
  const char* lines;  // on the output (after warnmsg's), standard error and the log
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

const StepCase kStepCases[] = {
    {"HeadingAndText", "SCFMAIN", "**WARNING** Incomplete SCF convergence ", nullptr,
     "SCFMAIN\n**WARNING** Incomplete SCF convergence\n"},
    {"NoHeading", "", "WARNING: unidentified input card: what", nullptr,
     "WARNING: unidentified input card: what\n"},
    {"InsideALoop", "SCFMAIN", "**WARNING** Incomplete SCF convergence", "cycle 2",
     "SCFMAIN\n**WARNING** Incomplete SCF convergence\n  during opti cycle 2\n"},
};

class StepIncomplete : public xaltest::FreshJob, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepIncomplete, WarnsOnAllThreeAndCountsTheStep) {
  const StepCase& c = GetParam();
  xal::io::open(8, (dir / "log.txt").string());
  xal::io::write_line(8, "log start");
  if (c.loop) xal::loop_pass("opti", c.loop);
  ::testing::internal::CaptureStderr();
  xal::step_incomplete(c.heading, c.text);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.lines);
  xal::io::close(8);
  EXPECT_EQ(read_file("log.txt"), std::string("log start\n") + c.lines);
  // The output: warnmsg's heading line (blank without a heading), then the lines.
  const std::string lines = c.lines;
  EXPECT_EQ(output(), *c.heading ? lines : "\n" + lines);
  EXPECT_EQ(xal::jobstat[xal::kJobstatIncomplete], 1);
  EXPECT_EQ(xal::jobstat_exit_status(), 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, StepIncomplete, ::testing::ValuesIn(kStepCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- status

struct StatusCase {
  const char* name;
  int word;  // the word set to 1, or -1 for none
  int status;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

const StatusCase kStatusCases[] = {
    {"Nothing", -1, 0},
    {"CycleLimit", xal::kJobstatOptCycles, 2},
    {"StepIncomplete", xal::kJobstatIncomplete, 2},
};

class ExitStatus : public xaltest::FreshJob, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ExitStatus, OfAJobThatRanToItsEnd) {
  const StatusCase& c = GetParam();
  if (c.word >= 0) xal::jobstat[c.word] = 1;
  EXPECT_EQ(xal::jobstat_exit_status(), c.status);
  xal::loop_pass("numh", "x");
  xal::jobstat_reset();
  EXPECT_EQ(xal::jobstat_exit_status(), 0);
  EXPECT_EQ(xal::loop_passes(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, ExitStatus, ::testing::ValuesIn(kStatusCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
