// Keyword-file routines.
//  WrcntrlLayout: the bytes of the file after each kind of write, replace
//    and delete, including lines after "$end" and values too wide for
//    their field.
//  Rdcntrl: values read back by type, key lengths, first occurrence, keys
//    after "$end", and the fatal messages.
//  Utilities: AppendFile, CopyTxt, rmblank, uniqnam; a stop during a staged
//    write; files renamed over
//    their targets together (all or nothing).
#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "jobfiles/control.h"
#include "jobfiles/fileio.h"
#include "jobfiles/tests/jftest.h"

namespace {

using namespace xal;

// One row is a file's text, the arguments of a single wrcntrl call and the text expected
// afterwards. All three values go into every call and type picks the one that counts: 1 writes
// ival, 2 rval, 3 cval, 0 the bare key, and -1 deletes the key's line.
struct WrCase {
  const char* name;
  const char* before;
  // Number of leading characters of key that are compared with the start of a line; in this table
  // it is the full key length.
  int L;
  const char* key;
  int type;
  int ival;
  double rval;
  const char* cval;
  const char* after;
};

// The expected bytes follow from the field widths. After the key come a blank and a 6-column
// integer, or a blank and a 20-column real with ten decimals; text follows two blanks and is cut
// to 20 characters. A number that does not fit widens its field and still keeps the blank: -123456
// needs 7 columns, so the line becomes "$nmol -123456". With L = 4 the key "$scf" also matches
// "$scfx", and that whole line is replaced.
const WrCase kWrCases[] = {
    {"int_added_before_end", "$title water\n$end\n", 7, "$natoms", 1, 3, 0, "",
     "$title water\n$natoms      3\n$end\n"},
    {"real_added", "$end\n", 7, "$energy", 2, 0, -76.0, "", "$energy       -76.0000000000\n$end\n"},
    {"text_added_and_cut", "$end\n", 9, "$wavefunc", 3, 0, 0, "RHF", "$wavefunc  RHF\n$end\n"},
    {"flag_added", "$end\n", 9, "$noorient", 0, 0, 0, "", "$noorient\n$end\n"},
    {"text_cut_to_20", "$end\n", 6, "$basis", 3, 0, 0, "abcdefghijklmnopqrstuvwxyz",
     "$basis  abcdefghijklmnopqrst\n$end\n"},
    {"replace_in_middle_keeps_order",
     "$a 1\n$natoms      9\n$b 2   \n$end\n", 7, "$natoms", 1, 12, 0, "",
     "$a 1\n$natoms     12\n$b 2\n$end\n"},
    {"replace_keeps_data_lines_of_old_entry", "$natoms      9\n  data\n$end\n", 7, "$natoms", 1, 4,
     0, "", "$natoms      4\n  data\n$end\n"},
    {"delete_in_middle", "$a 1\n$nocms\n$b 2\n$end\n", 6, "$nocms", -1, 0, 0, "",
     "$a 1\n$b 2\n$end\n"},
    {"delete_absent_changes_nothing", "$a 1   \n$end\n$x   \n", 6, "$nocms", -1, 0, 0, "",
     "$a 1   \n$end\n$x   \n"},
    {"key_after_end_is_added_before_end_and_tail_kept", "$a 1\n$end\n$natoms      5\n", 7,
     "$natoms", 1, 6, 0, "", "$a 1\n$natoms      6\n$end\n$natoms      5\n"},
    // Lines after the key, "$end" and what follows it, come back whole
    // (only trailing blanks go), however long.
    {"later_lines_kept_whole",
     "$natoms      9\n"
     "$title abcdefghijabcdefghijabcdefghijabcdefghij"
     "abcdefghijabcdefghijabcdefghijabcdefghijXYZ  \n$end of the keys, then a long note "
     "abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijXYZ\n",
     7, "$natoms", 1, 12, 0, "",
     "$natoms     12\n"
     "$title abcdefghijabcdefghijabcdefghijabcdefghij"
     "abcdefghijabcdefghijabcdefghijabcdefghijXYZ\n$end of the keys, then a long note "
     "abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijXYZ\n"},
    {"first_occurrence_replaced", "$print  1\n$print  2\n$end\n", 6, "$print", 1, 3, 0, "",
     "$print      3\n$print  2\n$end\n"},
    {"data_line_matching_key_counts", "$scfx\n$end\n", 4, "$scf", 1, 1, 0, "",
     "$scf      1\n$end\n"},
    {"int_too_wide_gets_wider_field", "$end\n", 7, "$natoms", 1, 12345678, 0, "",
     "$natoms 12345678\n$end\n"},
    {"negative_int_too_wide", "$end\n", 5, "$nmol", 1, -123456, 0, "", "$nmol -123456\n$end\n"},
    {"real_too_wide_gets_wider_field", "$end\n", 7, "$energy", 2, 0, -1234567890.5, "",
     "$energy -1234567890.5000000000\n$end\n"},
};

// Joins the job-folder fixture with a table row as parameter, so each row runs as a test of its
// own with a new fixture object.
class WrcntrlLayout : public jftest::JobDir, public ::testing::WithParamInterface<WrCase> {};

TEST_P(WrcntrlLayout, FileBytes) {
  const WrCase& c = GetParam();
  put("job.control", c.before);
  open_old(1, "job.control");
  wrcntrl(1, c.L, c.key, c.type, c.ival, c.rval, c.cval);
  // wrcntrl leaves the unit open, so it is closed here before the file is read back by name.
  io::close(1);
  EXPECT_EQ(read_file("job.control"), c.after);
  // No scratch copy may stay in the job folder, not even after a call that changes nothing.
  EXPECT_FALSE(std::filesystem::exists(dir / "job.tempppxx"));
}

// The row's name becomes the test's name, so a new row needs a unique name made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, WrcntrlLayout, ::testing::ValuesIn(kWrCases),
                         [](const auto& info) { return std::string(info.param.name); });

using Rdcntrl = jftest::JobDir;

TEST_F(Rdcntrl, ValuesByType) {
  // The order of the lines matters: "$nbeta1" stands before "$nbeta" and "$dup 1" before "$dup 2",
  // so a wrong match or a late one gives a different number. The D exponent checks that
  // Fortran-style reals are understood.
  put("job.control",
      "$nbeta1  7\n$nbeta  2\n$energy  -76.25D0\n$wavefunc  RHF\n$basis  6-31 G *\n"
      "$long  abcdefghijklmnopqrst\n$dup 1\n$dup 2\n$end\n$late 42\n");
  open_old(1, "job.control");
  int iv = -1;
  double rv = 0;
  std::string cv;
  // The seventh character decides: "$nbeta1" has a 1 where the key has a blank, so the search goes
  // on to the second line and returns 2.
  rdcntrl(1, 7, "$nbeta ", 1, iv, rv, cv);
  EXPECT_EQ(iv, 2) << "the trailing blank of the key makes it exact";
  rdcntrl(1, 6, "$nbeta", 1, iv, rv, cv);
  EXPECT_EQ(iv, 1) << "the key without its blank matches $nbeta1, read from column 7 on";
  rdcntrl(1, 7, "$energy", 2, iv, rv, cv);
  EXPECT_DOUBLE_EQ(rv, -76.25);
  // For type 3 the text comes back padded to 20 characters and iv receives its length without the
  // padding, here 3 + 17 blanks.
  rdcntrl(1, 9, "$wavefunc", 3, iv, rv, cv);
  EXPECT_EQ(cv, "RHF" + std::string(17, ' '));
  EXPECT_EQ(iv, 3);
  rdcntrl(1, 6, "$basis", 3, iv, rv, cv);
  EXPECT_EQ(cv, "6-31G*" + std::string(14, ' ')) << "inner blanks removed";
  EXPECT_EQ(iv, 6);
  // Reading keeps fewer characters than writing: wrcntrl stores up to 20, but here the last two,
  // "s" and "t", come back as blanks.
  rdcntrl(1, 5, "$long", 3, iv, rv, cv);
  EXPECT_EQ(cv, "abcdefghijklmnopqr  ") << "a 20-character value comes back as 18";
  rdcntrl(1, 4, "$dup", 1, iv, rv, cv);
  EXPECT_EQ(iv, 1);
  rdcntrl(1, 5, "$late", 1, iv, rv, cv);
  EXPECT_EQ(iv, 42) << "keys after $end are found";
  int flag = -1;
  // The flag runs opposite to a truth value: 0 means the key was found, 1 that "$end" was reached
  // first. rdcntrl does not stop at "$end", so the two routines can disagree about the same key.
  fdcntrl(1, 5, "$late", flag);
  EXPECT_EQ(flag, 1) << "but not by the search up to $end";
  fdcntrl(1, 4, "$dup", flag);
  EXPECT_EQ(flag, 0);
  std::string next;
  // A caller may rely on this position to read the data lines below a key: after "$dup 1" is
  // matched, the next read gives the line that follows it.
  ASSERT_EQ(io::read_line(1, next), 0);
  EXPECT_EQ(next, "$dup 2") << "fdcntrl leaves the unit after the key line";
}

// Numbers that outgrow their normal field must survive a write and a read. -2000000000 takes 11
// characters against 6 columns, and 3.25e15 with ten decimals takes 27 against 20. The unit stays
// usable across both writes and both reads without being reopened.
TEST_F(Rdcntrl, WideValuesReadBack) {
  put("job.control", "$end\n");
  open_old(1, "job.control");
  wrcntrl(1, 7, "$natoms", 1, -2000000000, 0, "");
  wrcntrl(1, 7, "$energy", 2, 0, 3.25e15, "");
  int iv = 0;
  double rv = 0;
  std::string cv;
  rdcntrl(1, 7, "$natoms", 1, iv, rv, cv);
  EXPECT_EQ(iv, -2000000000);
  rdcntrl(1, 7, "$energy", 2, iv, rv, cv);
  EXPECT_DOUBLE_EQ(rv, 3.25e15);
}

// A regular file at the old scratch name neither stops the update nor gets into the result, and it
// is gone afterwards. The next test covers the entries that must stay.
TEST_F(Rdcntrl, LeftoverScratchCopyIsReplaced) {
  put("job.control", "$natoms      1\n$end\n");
  put("job.tempppxx", "from a crashed run\n");
  open_old(1, "job.control");
  wrcntrl(1, 7, "$natoms", 1, 2, 0, "");
  io::close(1);
  EXPECT_EQ(read_file("job.control"), "$natoms      2\n$end\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "job.tempppxx"));
}

// The update goes through a staged copy outside the job folder: a folder
// or a symbolic link where older runs put their scratch copy is left as
// it is, and whatever the link names too.
TEST_F(Rdcntrl, OldScratchCopyPlaceHoldingNoFileIsLeftAlone) {
  // Each make function puts a different kind of entry at the old scratch name; target is the file
  // that a link would lead to.
  struct Case {
    const char* why;
    void (*make)(const std::filesystem::path& at, const std::filesystem::path& target);
  };
  const Case cases[] = {
      {"a folder", [](const auto& at, const auto&) { std::filesystem::create_directory(at); }},
      {"a symbolic link", [](const auto& at, const auto& target) {
         // create_symlink takes the file pointed to first and the new link second, the reverse of
         // this lambda's own parameters.
         std::filesystem::create_symlink(target, at);
       }},
  };
  for (const Case& c : cases) {
    put("job.control", "$natoms      1\n$end\n");
    put("kept.txt", "someone else's file\n");
    c.make(dir / "job.tempppxx", dir / "kept.txt");
    open_old(1, "job.control");
    wrcntrl(1, 7, "$natoms", 1, 2, 0, "");
    io::close(1);
    EXPECT_EQ(read_file("job.control"), "$natoms      2\n$end\n") << c.why;
    // Had the update written or deleted through the link, the damage would show in this file.
    EXPECT_EQ(read_file("kept.txt"), "someone else's file\n") << c.why;
    // symlink_status looks at the entry itself and does not follow a link, so this checks the link
    // and not the file behind it.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(dir / "job.tempppxx")))
        << c.why << ": left in place";
    // Clears the name for the next row, since create_symlink fails on a name already in use. On a
    // link, remove takes away the link and leaves its target.
    std::filesystem::remove(dir / "job.tempppxx");
  }
}

// fatal_of runs the call and returns the text of the fatal stop, so one test can go through
// several stops. Each lambda opens its own file on unit 1 first.
TEST_F(Rdcntrl, FatalMessages) {
  put("job.control", "$natoms      1\n$end\n");
  put("noend.control", "$natoms      1\n");
  put("bad.control", "$natoms  abc\n$end\n");
  int iv = 0, flag = 0;
  double rv = 0;
  std::string cv;
  EXPECT_EQ(fatal_of([&] {
              open_old(1, "job.control");
              rdcntrl(1, 6, "$nmolx", 1, iv, rv, cv);
            }),
            "** Error no. 2 in File IO routine <rdcntrl> **| Unable to find Keyword $nmolx in "
            "<control> file");
  // The full text has 47 characters, which is L + 41 for L = 6. With L = 4 only 45 are left and
  // "file" ends as "fi", while the key itself is still printed whole.
  EXPECT_EQ(fatal_of([&] {
              open_old(1, "job.control");
              rdcntrl(1, 4, "$nmolx", 1, iv, rv, cv);
            }),
            "** Error no. 2 in File IO routine <rdcntrl> **| Unable to find Keyword $nmolx in "
            "<control> fi")
      << "the message is cut to L + 41 characters";
  // Another keyword file (a basis file) is named.
  put("job.basis2", "$nshell      4\n$basis\n");
  EXPECT_EQ(fatal_of([&] {
              open_old(1, "job.basis2");
              rdcntrl(1, 7, "$nbasis", 1, iv, rv, cv);
            }),
            "** Error no. 2 in File IO routine <rdcntrl> **| Unable to find Keyword $nbasis in file "
            "job.basis2");
  // fdcntrl treats a missing key as a normal answer, but only once it has seen "$end". This file
  // has neither, so the call stops.
  EXPECT_EQ(fatal_of([&] {
              open_old(1, "job.basis2");
              fdcntrl(1, 7, "$npseud", flag);
            }),
            "** Error no. 3 in File IO routine <fdcntrl> **| Unable to find $end marker in file "
            "job.basis2");
  const std::string noend =
      "** Error no. 3 in File IO routine <fdcntrl> **| Unable to find $end marker in <control> "
      "file";
  EXPECT_EQ(fatal_of([&] {
              open_old(1, "noend.control");
              fdcntrl(1, 5, "$nmol", flag);
            }),
            noend);
  // An update needs "$end" as well, and the stop carries the name of fdcntrl although wrcntrl was
  // called. Code that looks at the message must expect that name.
  EXPECT_EQ(fatal_of([&] {
              open_old(1, "noend.control");
              wrcntrl(1, 5, "$nmol", 1, 1, 0, "");
            }),
            noend);
  // Only the parts a user needs to find the bad value are checked: the line as it stands in the
  // file and the file's name.
  const std::string bad = fatal_of([&] {
    open_old(1, "bad.control");
    rdcntrl(1, 7, "$natoms", 1, iv, rv, cv);
  });
  EXPECT_NE(bad.find("$natoms  abc"), std::string::npos) << bad;
  EXPECT_NE(bad.find("bad.control"), std::string::npos) << bad;
}

using Utilities = jftest::JobDir;

TEST_F(Utilities, AppendFileCounts) {
  put("src", "one   \ntwo\n\nfour\n");
  open_old(2, "src");
  io::OpenSpec spec;
  spec.status = io::Status::New;
  ASSERT_EQ(io::open(3, "dst", spec), 0);
  // A positive count copies that many lines from where unit 2 stands; the 0 in the next call
  // copies all that remain. The two calls together give the whole file, with trailing blanks
  // dropped and the empty line kept.
  AppendFile(2, 3, 2);
  AppendFile(2, 3, 0);
  io::close(3);
  EXPECT_EQ(read_file("dst"), "one\ntwo\n\nfour\n");
  // The copy with count 0 left unit 2 at its end, so without the rewind the next call would find
  // nothing to copy.
  io::rewind(2);
  ASSERT_EQ(io::open(3, "dst2", spec), 0);
  // Nine lines are asked for and four exist: the four are written first, then the call stops.
  EXPECT_EQ(fatal_of([&] { AppendFile(2, 3, 9); }),
            "** Error no. 11 in File IO routine <AppendFile> **| EOF reached before requested "
            "number of records appended parameters:9 0");
  EXPECT_EQ(read_file("dst2"), "one\ntwo\n\nfour\n") << "what there was is copied first";
}

TEST_F(Utilities, CopyTxtKeepsWholeLines) {
  const std::string wide(120, 'x');
  put("a.txt", "first   \n" + wide + "\n");
  // The old destination is longer than the source, so any of its text left behind would show in
  // the comparison.
  put("b.txt", "old content that is longer\nand a second line\nand a third\n");
  CopyTxt("a.txt", "b.txt");
  EXPECT_EQ(read_file("b.txt"), "first\n" + wide + "\n");
  CopyTxt("b.txt", "b.txt");
  EXPECT_EQ(read_file("b.txt"), "first\n" + wide + "\n") << "a copy onto itself changes nothing";
  EXPECT_FALSE(std::filesystem::exists("job.tempppxx")) << "the copy went through its scratch copy";
  // The copy is staged and renamed over: when its write fails (past the
  // file-size limit), the destination stays whole.
  put("c.txt", "kept\n");
  // By default this signal ends the process when a write passes the size limit. Once it is
  // ignored, the write returns an error instead, which CopyTxt can report.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit was{};
  ::getrlimit(RLIMIT_FSIZE, &was);
  rlimit small = was;
  // Only the soft limit is lowered, so the process may raise it again afterwards. Four bytes are
  // too few even for "first" and its newline, so the write must fail.
  small.rlim_cur = 4;
  ::setrlimit(RLIMIT_FSIZE, &small);
  const std::string msg = fatal_of([&] { CopyTxt("a.txt", "c.txt"); });
  ::setrlimit(RLIMIT_FSIZE, &was);
  EXPECT_NE(msg.find("CopyTxt"), std::string::npos) << msg;
  EXPECT_EQ(read_file("c.txt"), "kept\n");
}

// A stop in the middle of a staged write (the fatal-error routine) leaves
// the file as it was and no copy behind; the commit then replaces it whole.
TEST_F(Utilities, StopDuringStagedWriteKeepsTheFile) {
  put("job.grad", "$gradient\nearlier\n$end\n");
  // Staged copies are sent to the test's own folder, where the count at the end can find them.
  io::set_scratch_folder(dir.string());
  const std::string msg = fatal_of([&] {
    jfio::open_staged(40, "job.grad", io::Status::Replace, "test");
    jfio::write(40, "$gradient", "test");
    // The stop comes after "$gradient" and before "$end", when the staged text is still
    // incomplete.
    fatalerr(1, "test", "stopped half way");
  });
  EXPECT_NE(msg.find("stopped half way"), std::string::npos) << msg;
  // The stop must also free the unit, since the same number is opened again below.
  EXPECT_FALSE(io::is_open(40));
  EXPECT_EQ(read_file("job.grad"), "$gradient\nearlier\n$end\n");
  jfio::open_staged(40, "job.grad", io::Status::Replace, "test");
  jfio::write(40, "$gradient", "test");
  jfio::write(40, "$end", "test");
  // The target gets its new text here; until the commit, the written lines are only in the staged
  // copy.
  jfio::commit(40, "test");
  EXPECT_EQ(read_file("job.grad"), "$gradient\n$end\n");
  // Counts the folder entries with the staging name, which covers both the stopped write and the
  // committed one.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    entries += e.path().filename().string().find("xal_stage_") != std::string::npos;
  EXPECT_EQ(entries, 0) << "no staged copy left";
  io::set_scratch_folder("");
}

// Two files replaced as a pair: both or neither, whichever rename fails.
TEST_F(Utilities, RenameTogether) {
  namespace fs = std::filesystem;
  // Each pair holds the new file first and then the name it is to take.
  const std::vector<std::pair<std::string, std::string>> pair = {{"a.new", "job.mos"},
                                                                 {"b.new", "job.mob"}};
  struct Case {
    const char* what;
    // old_a and old_b say whether the targets exist beforehand. Leaving out b.new makes the second
    // rename fail for want of a source; mob_folder puts a directory where the second target
    // belongs.
    bool old_a, old_b, new_b, mob_folder;
    bool ok;
    const char* failed;
  };
  const Case cases[] = {
      {"both replaced", true, true, true, false, true, ""},
      {"targets new", false, false, true, false, true, ""},
      {"second rename fails: the first gets its file back", true, true, false, false, false,
       "job.mob"},
      {"second rename fails, no earlier first: it is removed again", false, true, false, false,
       false, "job.mob"},
      {"a folder stands for the second: nothing is renamed", true, false, true, true, false,
       "job.mob"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one folder, so whatever an earlier row left is removed first. remove_all
    // accepts missing names as well as the directory.
    for (const char* f : {"job.mos", "job.mob", "a.new", "b.new", "job.mos.keep", "job.mob.keep"})
      fs::remove_all(dir / f);
    if (c.old_a) put("job.mos", "old a");
    if (c.old_b) put("job.mob", "old b");
    if (c.mob_folder) fs::create_directory(dir / "job.mob");
    // The first source is written in every row, so where b.new is missing the first rename can
    // succeed and must then be undone.
    put("a.new", "new a");
    if (c.new_b) put("b.new", "new b");
    std::string failed;
    EXPECT_EQ(jfio::rename_together(pair, failed), c.ok);
    EXPECT_EQ(failed, c.failed);
    if (c.ok) {
      EXPECT_EQ(read_file("job.mos"), "new a");
      EXPECT_EQ(read_file("job.mob"), "new b");
    } else {
      // After a failure job.mos exists exactly if it did before. With old_a false, a job.mos left
      // here would be the new file that was not taken back.
      EXPECT_EQ(fs::exists(dir / "job.mos"), c.old_a);
      if (c.old_a) {
        EXPECT_EQ(read_file("job.mos"), "old a");
      }
      if (c.old_b) {
        EXPECT_EQ(read_file("job.mob"), "old b");
      }
    }
    // No kept copy of an old target may remain, whether the pair was replaced or put back.
    EXPECT_FALSE(fs::exists(dir / "job.mos.keep"));
    EXPECT_FALSE(fs::exists(dir / "job.mob.keep"));
  }
}

// rmblank moves the non-blank characters among the first n to the front, fills up to n with blanks
// and returns their number. For n = 4, "a b cd" becomes "ab  cd" with count 2, as "cd" lies
// outside the range.
TEST_F(Utilities, RmblankAndUniqnam) {
  struct {
    int n;
    std::string in, out;
    int count;
  } const rows[] = {
      {8, " a b  c ", "abc     ", 3},
      {4, "a b cd", "ab  cd", 2},  // only the first n characters take part
      {3, "   ", "   ", 0},
      {5, "x", "x    ", 1},  // a shorter text is padded to n
  };
  for (const auto& r : rows) {
    std::string t = r.in;
    int c = -1;
    rmblank(r.n, t, c);
    EXPECT_EQ(t, r.out) << r.in;
    EXPECT_EQ(c, r.count) << r.in;
  }
  // Names that differ only in trailing blanks are one name. Groups are numbered from 1 in order of
  // first appearance: o is 1, h is 2, the padded o is 1 again, c is 3 and the last h is 2.
  const std::vector<std::string> names = {"o", "h", "o       ", "c", "h"};
  std::vector<int> groups(5, -1);
  int ng = 0;
  uniqnam(5, names, ng, groups);
  EXPECT_EQ(ng, 3);
  EXPECT_EQ(groups, (std::vector<int>{1, 2, 1, 3, 2}));
}

}  // namespace
