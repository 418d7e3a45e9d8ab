// Following a job's output and log through a fake job writing its files
// step by step: chunks, the end marks split between reads, short log
// growth, zero bytes; the file names, the geometry comparison and the
// viewer's argument vector.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bmodel_fix.h"
#include "builder/core/jobout.h"
#include "viewer/core/tests/tmpdir.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

class JobFollowTest : public ::testing::Test {
 protected:
  static void append(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
  }
  testing_support::TempDir dir_;
  const std::string out_ = dir_ / "job.out";
  const std::string log_ = dir_ / "job.log";
};

TEST(JobStopMessage, LastLinesOfTheErrorStreamElseTheErrFile) {
  struct Case {
    std::string err, file, want;
  } cases[] = {
      {"step 1\n\n Requested Charge/Multiplicity Impossible in this Molecule\n  \n", "",
       "step 1\n Requested Charge/Multiplicity Impossible in this Molecule\n"},
      {"a\nb\nc\nd\n", "other\n", "b\nc\nd\n"},
      {" \n", "\n*** XAL Error Termination ***\r\n", "*** XAL Error Termination ***\n"},
      {"", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(job_stop_message(c.err, c.file), c.want) << c.err;
}

TEST_F(JobFollowTest, MarksFoundAcrossReadsAndSteps) {
  struct Case {
    const char* name;
    std::vector<std::string> writes;  // the output's growth before each step
    int ended_at;                     // step (from 0) that sees the end, -1 none
    bool failed;
  } cases[] = {
      {"the end in one piece", {"cycle 1\n", "Termination on Monday\n"}, 1, false},
      {"the end split between two steps", {"text\nTermina", "tion on Monday\n"}, 1, false},
      {"the end split at a 10000-byte chunk",
       {std::string(10000 - 7, 'a') + "Termination on Monday\n"}, 0, false},
      {"an error split between steps", {"** Err", "or no. 12 in SCF **\n"}, 1, true},
      {"an error split at a chunk", {std::string(10000 - 3, 'b') + "** Error no. 1 **\n"}, 0, true},
      {"no mark", {"Termination o", "f nothing\n", "** Error\n"}, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(out_);
    JobFollow f;
    std::string shown, written;
    int ended_at = -1;
    for (std::size_t i = 0; i < c.writes.size(); ++i) {
      append(out_, c.writes[i]);
      written += c.writes[i];
      const JobStep s = job_follow_step(f, out_, log_);
      EXPECT_TRUE(s.out_open);
      shown += s.out_text;
      if (f.ended && ended_at < 0) ended_at = int(i);
    }
    EXPECT_EQ(ended_at, c.ended_at);
    EXPECT_EQ(f.failed, c.failed);
    EXPECT_EQ(shown, written);
    EXPECT_EQ(f.output_offset, long(written.size()));
  }
}

TEST_F(JobFollowTest, OutputAfterTheEndIsNotRead) {
  // Reading stops at the chunk that holds the end mark.
  append(out_, "Termination on Monday\n" + std::string(12000, 'c'));
  JobFollow f;
  const JobStep s = job_follow_step(f, out_, log_);
  EXPECT_TRUE(f.ended);
  EXPECT_EQ(s.out_text.size(), 10000u);
}

TEST_F(JobFollowTest, LogShownOnceItHasGrownByMoreThanTenBytes) {
  append(out_, "running\n");
  JobFollow f;
  append(log_, "12345678");
  JobStep s = job_follow_step(f, out_, log_);
  EXPECT_TRUE(s.log_open);
  EXPECT_EQ(s.log_text, "");
  EXPECT_EQ(f.log_offset, 0);
  append(log_, "9abc");
  s = job_follow_step(f, out_, log_);
  EXPECT_EQ(s.log_text, "123456789abc");
  EXPECT_EQ(f.log_offset, 12);
  // Zero bytes show as blanks in both views.
  append(out_, std::string("a\0b", 3));
  append(log_, std::string("log\0line 12345", 14));
  s = job_follow_step(f, out_, log_);
  EXPECT_EQ(s.out_text, "a b");
  EXPECT_EQ(s.log_text, "log line 12345");
  // At the job's end a short last piece of the log is shown too.
  append(log_, "end");
  append(out_, "Termination on Monday\n");
  s = job_follow_step(f, out_, log_);
  EXPECT_TRUE(f.ended);
  EXPECT_EQ(s.log_text, "end");
}

TEST_F(JobFollowTest, MissingFilesAreTriedAgain) {
  JobFollow f;
  JobStep s = job_follow_step(f, out_, log_);
  EXPECT_FALSE(s.out_open);
  EXPECT_FALSE(s.log_open);
  append(out_, "first\n");
  s = job_follow_step(f, out_, log_);
  EXPECT_TRUE(s.out_open);
  EXPECT_FALSE(s.log_open);
  EXPECT_EQ(s.out_text, "first\n");
}

TEST(JobFiles, NamesGeometryAndViewerCommand) {
  EXPECT_EQ(job_file_name("/a/b.c/water.inp", ".out"), "/a/b.c/water.out");
  EXPECT_EQ(job_file_name("water", ".log"), "water.log");
  EXPECT_EQ(job_file_name("water.x.inp", ".out"), "water.x.out");

  auto a = testfix::make_bmodel({{"O", 0, 0, 0}, {"H", 0, 0, 1.8}}, {});
  auto b = testfix::make_bmodel({{"O", 0, 0, 0.0009}, {"H", 0, 0, 1.8}}, {});
  auto c = testfix::make_bmodel({{"O", 0, 0.0011, 0}, {"H", 0, 0, 1.8}}, {});
  auto d = testfix::make_bmodel({{"O", 0, 0, 0}}, {});
  EXPECT_TRUE(same_geometry(*a, *b, 0.001));
  EXPECT_FALSE(same_geometry(*a, *c, 0.001));
  EXPECT_FALSE(same_geometry(*a, *d, 0.001));

  // A quote in a name stays inside its word: no shell is involved.
  EXPECT_EQ(viewer_command("/opt/orvane", "-o \"two words\"", "/tmp/a\"b.out"),
            (std::vector<std::string>{"/opt/orvane", "-o", "two words", "/tmp/a\"b.out"}));
  EXPECT_EQ(viewer_command("/opt/orvane", "", "x.out"),
            (std::vector<std::string>{"/opt/orvane", "x.out"}));
  EXPECT_TRUE(viewer_command("", "", "x.out").empty());
}

}  // namespace
}  // namespace orvane
