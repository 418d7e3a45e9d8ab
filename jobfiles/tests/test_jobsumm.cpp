// End-of-job summary: the log lines of each call mode from fixture files.
#include "framework/depot.h"
#include "jobfiles/jobsumm.h"
#include "jobfiles/tests/jftest.h"

namespace {

using namespace xal;

// Runs the summary against files written into the job folder with put, and compares the whole log
// text. An extra blank line, or one left out, therefore fails a test just as a wrong number does.
class JobSummary : public jftest::JobDir {
 protected:
  void SetUp() override {
    JobDir::SetUp();
    jobsumm_reset();
  }
  // The log lines of the calls, in order.
  std::string run(std::initializer_list<int> codes) {
    // Replace starts job.log afresh, so a second run in the same test returns its own lines alone.
    io::OpenSpec spec;
    spec.status = io::Status::Replace;
    EXPECT_EQ(io::open(8, "job.log", spec), 0);
    for (int c : codes) JobSumm(c);
    // The unit is closed before the file is read, so lines still held in a buffer are in the text.
    io::close(8);
    return read_file("job.log");
  }
};

// Five alpha and four beta electrons agree with multiplicity 2 (5 - 4 + 1). There is no $end here:
// each test adds its own sections and closes the file itself.
const std::string kHead =
    "$natoms      3\n$charge        -1.0000000000\n$multiplicity      2\n"
    "$nalpha      5\n$nbeta       4\n";

// The blank inside "6-31 G*" is dropped in the log, and $dft 20 is printed by its name. The dipole
// is stored in atomic units: 0.39342658 is one debye, hence 1.000000 in the log.
TEST_F(JobSummary, DftJob) {
  put("job.control", kHead +
                         "$wavefunc  UHF\n$dft    20\n$basis  6-31 G*\n"
                         "$energy      -76.4089562341\n"
                         "$dipole    0.00000000000000    0.00000000000000    0.39342658000000\n"
                         "$<s2>     0.754321    2.001234\n$end\n");
  // The count of basis functions comes from the depot, not from job.control. The next test does
  // not set it and expects no such line.
  setival("ncf", 19);
  EXPECT_EQ(run({-2, 0}),
            "\n"
            "  Charge: -1.000000  Multiplicity:   2\n"
            "  Wavefunction:  UHF                     XC potential: b3lyp \n"
            "  Basis set: 6-31G*\n"
            "  Number of contracted basis functions:    19\n"
            "\n"
            "  Energy is:        -76.408956234 au\n"
            "\n"
            "  dipole/D =     0.000000  0.000000  1.000000  total=  1.000000\n"
            "  Expectation value of S**2:  0.7543210  Multiplicity:  2.0012340\n"
            "\n");
}

// With $escf present, $energy is labelled as the MP2 energy and $escf as the SCF energy. The
// $dipole section is in the file, yet no dipole line is expected.
TEST_F(JobSummary, Mp2JobHasNoProperties) {
  put("job.control", kHead +
                         "$wavefunc  RMP2\n$basis  cc-pvdz\n$escf  -76.0\n$energy  -76.25\n"
                         "$dipole    0.00000000000000    0.00000000000000    0.39342658000000\n"
                         "$end\n");
  EXPECT_EQ(run({-2, 0}),
            "\n"
            "  Charge: -1.000000  Multiplicity:   2\n"
            "  Wavefunction:  RMP2                \n"
            "  Basis set: cc-pvdz\n"
            "\n"
            "  MP2 Energy is:        -76.250000000\n"
            "  SCF Energy is:        -76.000000000\n");
}

TEST_F(JobSummary, UnconvergedAndMissingEnergy) {
  const std::string props =
      "$dipole    0.39342658000000    0.00000000000000    0.00000000000000\n$end\n";
  // The dipole stands in this file too, but code -1 prints the warning in its place.
  put("job.control", kHead + "$wavefunc  RHF\n$basis  sto-3g\n$energy -1.5\n" + props);
  const std::string head =
      "\n  Charge: -1.000000  Multiplicity:   2\n  Wavefunction:  RHF                 \n"
      "  Basis set: sto-3g\n\n";
  EXPECT_EQ(run({-2, -1}), head +
                               "  Energy is:         -1.500000000 au\n\n"
                               " *** WARNING  SCF DID NOT CONVERGE ***\n");
  // The props text ends in $end, so the energy added after it lies outside the part that is read.
  put("job.control", kHead + "$wavefunc  RHF\n$basis  sto-3g\n" + props + "$energy -1.5\n");
  EXPECT_EQ(run({-2, 0}), head + "  dipole/D =     1.000000  0.000000  0.000000  total=  1.000000\n\n")
      << "an $energy after $end does not count";
}

// The coordinates are written as multiples of one angstrom in bohr, so the log must show the plain
// factors 1, -2 and 0.5. The $molecule line between the atoms is passed on as it stands, and the
// two last columns of each atom are left out.
TEST_F(JobSummary, ConvergedGeometryInAngstrom) {
  const double a = physconst[1];  // bohr per angstrom
  char l1[128], l2[128];
  std::snprintf(l1, sizeof l1, "c1        %20.14f%20.14f%20.14f    6.0  12.0\n", a, -2 * a, 0.0);
  std::snprintf(l2, sizeof l2, "h1        %20.14f%20.14f%20.14f    1.0   1.0\n", 0.5 * a, 0.0, a);
  put("job.control", kHead + "$end\n");
  put("job.coord", std::string("$coordinates\n") + l1 + "$molecule\n" + l2 + "$end\n");
  EXPECT_EQ(run({3}),
            "\n"
            "                          CONVERGED GEOMETRY\n"
            "                       Coordinates (Angstroms)\n"
            "                      X                   Y                   Z\n"
            "c1            1.00000000000000   -2.00000000000000    0.00000000000000\n"
            "$molecule\n"
            "h1            0.50000000000000    0.00000000000000    1.00000000000000\n"
            "\n"
            "\n");
}

// Without $wavefunc and $basis their lines are left out, not printed empty. For a nonstandard
// basis the lines after $basis in job.basis are copied up to $end, indented by two and without
// trailing blanks.
TEST_F(JobSummary, GeometryOnlyDeckAndNonstandardBasis) {
  put("job.control", "$natoms      1\n$charge 0\n$multiplicity 1\n$end\n");
  EXPECT_EQ(run({-2, 0}), "\n  Charge:  0.000000  Multiplicity:   1\n\n\n");
  put("job.control", "$charge 0\n$multiplicity 1\n$basis  nonstandard\n$end\n");
  put("job.basis", "$nbasis  1\n$basis\nfor       h   \ns        1.0   1.0\n$end\n");
  EXPECT_EQ(run({-2}),
            "\n  Charge:  0.000000  Multiplicity:   1\n  Basis set: nonstandard\n"
            "  for       h\n  s        1.0   1.0\n\n");
}

// A missing job.control is no error: each of the four codes returns without writing.
TEST_F(JobSummary, NoControlFileNoLines) { EXPECT_EQ(run({-2, 0, -1, 4}), ""); }

}  // namespace
