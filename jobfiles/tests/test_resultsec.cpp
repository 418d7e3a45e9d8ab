// One-line sections and the guess block of the control file.
//  Sections: each writer's bytes, added before "$end" then replaced in
//    place, and read back; readers without the section.
//  Guess: block replacement, lower-cased text, the core-guess refusals.
#include "jobfiles/resultsec.h"
#include "jobfiles/tests/jftest.h"

namespace {

using namespace xal;

// on_control closes the unit before it reads the file back, so the comparisons see the finished
// text and the next call can open unit 1 again.
class Sections : public jftest::JobDir {
 protected:
  // Runs fn on job.control opened on unit 1 and returns the file.
  std::string on_control(const std::string& text, const std::function<void()>& fn) {
    put("job.control", text);
    open_old(1, "job.control");
    fn();
    io::close(1);
    return read_file("job.control");
  }
};

TEST_F(Sections, WrittenThenReplacedInPlace) {
  // line1 is the exact line expected after write1, and line2 the one that must stand in its place
  // after write2.
  struct Row {
    const char* name;
    std::function<void(int)> write1, write2;
    const char* line1;
    const char* line2;
  };
  // The same arrays serve the dipole and field rows, which differ in decimals: 1e-3 becomes
  // 0.00100000000000 in one and 0.001000 in the other.
  const double d1[3] = {0.0, -0.5, 1.25}, d2[3] = {1e-3, 0, 0};
  // Two rows also pin what is dropped. The path word "mwgtxyz" is cut to "mwgt", and a scan with
  // zmat true writes no atom numbers, although four zeros are passed.
  const Row rows[] = {
      {"dipole", [&](int u) { WrDIPOLE(u, d1); }, [&](int u) { WrDIPOLE(u, d2); },
       "$dipole    0.00000000000000   -0.50000000000000    1.25000000000000",
       "$dipole    0.00100000000000    0.00000000000000    0.00000000000000"},
      {"field", [&](int u) { WrFIELD(u, d1); }, [&](int u) { WrFIELD(u, d2); },
       "$field    0.000000 -0.500000  1.250000", "$field    0.001000  0.000000  0.000000"},
      {"pol", [](int u) { WrPOL(u, 0.005, 2); }, [](int u) { WrPOL(u, 0.01, 1); },
       "$pol   field=  0.005000  type= 2", "$pol   field=  0.010000  type= 1"},
      {"s2", [](int u) { WrS2(u, 0.75, 2.0); }, [](int u) { WrS2(u, 2.0, 3.0); },
       "$<s2>     0.750000    2.000000", "$<s2>     2.000000    3.000000"},
      {"path", [](int u) { WrPATH(u, "mwgtxyz", 0.15, 1, 20, 0.005); },
       [](int u) { WrPATH(u, "cart", 0.3, -1, 100, 0.001); },
       "$path  mwgt   0.150000   1    20   0.005000", "$path  cart   0.300000  -1   100   0.001000"},
      {"pgrid", [](int u) { WrPGRID(u, 1.25, 0.35, 4, 0, 0); },
       [](int u) { WrPGRID(u, 2.0, 0.5, 6, 50, 3); },
       "$prop_grid  fac= 1.2500  r0f= 0.3500  LMax=    4      0    0",
       "$prop_grid  fac= 2.0000  r0f= 0.5000  LMax=    6     50    3"},
      {"scan", [](int u) { WrSCAN(u, true, "r1", 0, 0, 0, 0, 1.0, 2.0, 0.1); },
       [](int u) { WrSCAN(u, false, "stre", 1, 2, 0, 0, 0.9, 1.5, 0.05); },
       "$scan  zmat  r1        1.000000    2.000000    0.100000",
       "$scan  stre      1    2    0    0      0.900000    1.500000    0.050000"},
  };
  for (const Row& r : rows) {
    // The blanks after "$after" are there on purpose: the expected text has none, so rewriting the
    // file trims line ends, also on lines below $end.
    const std::string a = on_control("$title t\n$end\n$after  \n", [&] { r.write1(1); });
    EXPECT_EQ(a, std::string("$title t\n") + r.line1 + "\n$end\n$after\n") << r.name;
    // The first result is the input here. A writer that appended instead of replacing would leave
    // both line1 and line2 and fail the comparison of the whole file.
    const std::string b = on_control(a + "", [&] { r.write2(1); });
    EXPECT_EQ(b, std::string("$title t\n") + r.line2 + "\n$end\n$after\n") << r.name;
  }
}

TEST_F(Sections, ReadBack) {
  put("job.control",
      "$dipole    0.00000000000000   -0.50000000000000    1.25000000000000\n"
      "$field    0.000000  0.000000  0.000000\n"
      "$pol   field=  0.010000  type= 1\n"
      "$<s2>     0.750000    2.000000\n"
      "$dft    20\n"
      "$path  cart   0.300000  -1   100   0.001000\n"
      "$prop_grid  fac= 2.0000  r0f= 0.5000  LMax=    6     50    3\n"
      "$scan  stre      1    2    0    0      0.900000    1.500000    0.050000\n"
      "$end\n");
  open_old(1, "job.control");
  // The 9s match nothing in the file, so the values checked below must have come from the reader.
  double v[3] = {9, 9, 9};
  bool found = false;
  RdDIPOLE(1, v, found);
  EXPECT_TRUE(found);
  EXPECT_DOUBLE_EQ(v[1], -0.5);
  EXPECT_DOUBLE_EQ(v[2], 1.25);
  RdFIELD(1, v, found);
  EXPECT_TRUE(found) << "a zero field is still a field";
  // v still held -0.5 and 1.25 from the dipole, so an untouched array would sum to 0.75 and not 0.
  EXPECT_DOUBLE_EQ(v[0] + v[1] + v[2], 0.0);
  double step = 0;
  int type = 0;
  RdPOL(1, step, type);
  EXPECT_DOUBLE_EQ(step, 0.01);
  EXPECT_EQ(type, 1);
  double s2v = 0, mult = 0;
  RdS2(1, s2v, mult, found);
  EXPECT_TRUE(found);
  EXPECT_DOUBLE_EQ(s2v, 0.75);
  EXPECT_DOUBLE_EQ(mult, 2.0);
  int idft = 0;
  RdDFT(1, idft);
  EXPECT_EQ(idft, 20);
  std::string word;
  double dmax = 0, dtol = 0;
  int isign = 0, maxit = 0;
  RdPATH(1, word, dmax, isign, maxit, dtol);
  // RdPATH hands the word back padded with blanks to 20 characters, while RdSCAN below cuts the
  // same string to 4. Callers that compare the word have to allow for this.
  EXPECT_EQ(word, "cart" + std::string(16, ' '));
  EXPECT_DOUBLE_EQ(dmax, 0.3);
  EXPECT_EQ(isign, -1);
  EXPECT_EQ(maxit, 100);
  EXPECT_DOUBLE_EQ(dtol, 0.001);
  double fac = 0, r0f = 0;
  int lmax = 0, nrad = 0, nang = 0;
  RdPGRID(1, fac, r0f, lmax, nrad, nang);
  EXPECT_DOUBLE_EQ(fac, 2.0);
  EXPECT_EQ(lmax, 6);
  EXPECT_EQ(nrad, 50);
  EXPECT_EQ(nang, 3);
  // zmat starts true and the atoms at 7, so both the false and the zero atom numbers must be set
  // by the reader.
  bool zmat = true;
  int a[4] = {7, 7, 7, 7};
  double s[3];
  RdSCAN(1, zmat, word, a[0], a[1], a[2], a[3], s[0], s[1], s[2]);
  EXPECT_FALSE(zmat);
  EXPECT_EQ(word, "stre");
  EXPECT_EQ(a[1], 2);
  EXPECT_EQ(a[2], 0);
  EXPECT_EQ(a[3], 0);
  EXPECT_DOUBLE_EQ(s[2], 0.05);
  io::close(1);

  // A Z-matrix scan leaves the atom numbers alone.
  put("job.control", "$scan  zmat  r1        1.000000    2.000000    0.100000\n$end\n");
  open_old(1, "job.control");
  // The stretch scan above left 1 here. Setting 7 again shows whether the Z-matrix form writes to
  // it.
  a[0] = 7;
  RdSCAN(1, zmat, word, a[0], a[1], a[2], a[3], s[0], s[1], s[2]);
  EXPECT_TRUE(zmat);
  // The coordinate name is padded to four characters, as "stre" fills them.
  EXPECT_EQ(word, "r1  ");
  EXPECT_EQ(a[0], 7);
  EXPECT_DOUBLE_EQ(s[1], 2.0);
  io::close(1);
}

TEST_F(Sections, AbsentSectionsLeaveValues) {
  put("job.control", "$end\n$dipole    1.0 1.0 1.0\n$dft 5\n");
  open_old(1, "job.control");
  // Each starting value differs from what the lines below $end would give, so a reader that ran
  // past the marker would show.
  double v[3] = {9, 9, 9}, step = 0.123, dmax = 4, dtol = 5, fac = 6, r0f = 7;
  int type = 3, idft = -1, isign = 8, maxit = 9, lmax = 1, nrad = 2, nang = 3;
  bool found = true;
  std::string word = "keep";
  RdDIPOLE(1, v, found);
  EXPECT_FALSE(found) << "lines after $end are not sections";
  EXPECT_DOUBLE_EQ(v[0], 9.0);
  RdPOL(1, step, type);
  EXPECT_DOUBLE_EQ(step, 0.123);
  EXPECT_EQ(type, 3);
  RdDFT(1, idft);
  // RdDFT is the exception among these readers: without its section it sets 0 and does not keep
  // the caller's -1. The 5 below $end is not picked up either.
  EXPECT_EQ(idft, 0);
  RdPATH(1, word, dmax, isign, maxit, dtol);
  RdPGRID(1, fac, r0f, lmax, nrad, nang);
  EXPECT_EQ(word, "keep");
  // 9 + 3: maxit and nang are both as they were before the calls.
  EXPECT_EQ(maxit + nang, 12);
  io::close(1);
  // This file has neither $field nor $end. A missing section is tolerated above because $end is
  // there; without the marker the same kind of search is fatal.
  put("job.control", "$dipole    1.0 1.0 1.0\n");
  EXPECT_EQ(fatal_of([&] {
              open_old(1, "job.control");
              RdFIELD(1, v, found);
            }),
            "** Error no. 3 in File IO routine <fdcntrl> **| Unable to find $end marker in "
            "<control> file");
}

using Guess = Sections;

// Option values of the GUESS card, three per option: guess swap swab mix
// angl uhfs file prin swa1 swa2 swa3 swb1 swb2 swb3.
std::vector<int> opts(std::initializer_list<std::pair<int, std::pair<int, int>>> set) {
  // 14 options of three values each. Option numbers count from 1 and must not exceed 14, or the
  // writes below leave the vector.
  std::vector<int> v(42, 0);
  for (const auto& [m, p] : set) {
    // Option 2 with {5, 6} fills v[3] and v[4]; the third value of the option, v[5], stays 0.
    v[3 * (m - 1)] = p.first;
    v[3 * (m - 1) + 1] = p.second;
  }
  return v;
}

TEST_F(Guess, BlockReplaced) {
  // The expected line has "huckelread": besides the lower case, the blanks between the words are
  // gone.
  std::string text = "Huckel  Read";
  const std::string a = on_control("$title x\n$end\n$late\n", [&] {
    // Options 2, 4, 9 and 14 come out as $swap, $mix, $swp1 and $beta_swp3. The 0.25 is printed on
    // the $mix line only, and the argument 1 after the text gives the $uhf_singlet line.
    WrGUESS(1, text, 1, opts({{2, {5, 6}}, {4, {3, 4}}, {9, {7, 8}}, {14, {1, 2}}}), 0.25);
  });
  EXPECT_EQ(a,
            "$title x\n$guess  huckelread\n$uhf_singlet\n$swap     5    6\n"
            "$mix      3    4    0.2500\n$swp1     7    8\n$beta_swp3     1    2\n$end\n$late\n");
  // WrGUESS changes its text argument into the $guess line, padded to 80 characters (18 + 62), so
  // a caller must set the text again before another call.
  EXPECT_EQ(text, "$guess  huckelread" + std::string(62, ' '));
  // A second card without swaps removes the first block.
  text = "core";
  // All six lines of the first block must go, $uhf_singlet included. Option 3 has 0 as its first
  // value, so it counts as not set despite the 9: no $beta_swap line is written and the core guess
  // is not refused.
  const std::string b =
      on_control(a, [&] { WrGUESS(1, text, 0, opts({{3, {0, 9}}, {10, {2, 3}}}), 0.0); });
  EXPECT_EQ(b, "$title x\n$guess  core\n$swp2     2    3\n$end\n$late\n")
      << "the swa options are not refused with a core guess";
}

TEST_F(Guess, SwapWithoutGuessStays) {
  std::string text = "read";
  // With no $guess line in the file there is no old block to remove. The stray $swap is kept, and
  // the new block goes in before $end with a $swap of its own.
  EXPECT_EQ(on_control("$swap     1    2\n$end\n",
                       [&] { WrGUESS(1, text, 0, opts({{2, {3, 4}}}), 0.0); }),
            "$swap     1    2\n$guess  read\n$swap     3    4\n$end\n");
}

TEST_F(Guess, CoreRefusals) {
  std::string text = "CORE";
  // Option 3 is set here with a nonzero first value, which is what separates this call from the
  // accepted core guess in BlockReplaced.
  EXPECT_EQ(fatal_of([&] {
              on_control("$end\n", [&] { WrGUESS(1, text, 0, opts({{3, {1, 2}}}), 0.0); });
            }),
            "** Error no. 9 in File IO routine <WrGUESS> **| Swap option currently unavailable "
            "for GUESS=CORE");
  // The lambda drops the result of on_control, so the file is read separately.
  EXPECT_EQ(read_file("job.control"), "$guess  core\n$beta_swap     1    2\n$end\n")
      << "the block is written before the stop";
  text = "CORE";  // the call left its $guess line in the text
  // Only option 4 is set, so the stop has to come from the mix check, with its own error number
  // 10.
  EXPECT_EQ(fatal_of([&] {
              on_control("$end\n", [&] { WrGUESS(1, text, 0, opts({{4, {1, 2}}}), 0.5); });
            }),
            "** Error no. 10 in File IO routine <WrGUESS> **| Mix option currently unavailable "
            "for GUESS=CORE");
}

}  // namespace
