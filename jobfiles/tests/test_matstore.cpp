// Named-matrix store.
//  MatTable.*      definitions and their re-coding, connection, submatrices,
//                  renaming, removal, markers, lookups and their stops; the
//                  201st entry.
//  MatElementwise.* copies and sums between shapes, transposes, print.
//  MatMul2Pairs    matmmul2 over every shape triple, transposes and
//                  accumulation against DGEMM on the unfolded operands, with
//                  the table count and the pool level unchanged.
//  MatProducts.*   the worked product cases, in-place scaling, matinv.
//  MatDiag.*       matdiag and matsimtr against explicit results and stops.
//  MatRecords.*    elements, scalar products, traces, the tape round trip.
#include <gtest/gtest.h>

#include <cblas.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "framework/pool.h"
#include "framework/units.h"
#include "jobfiles/matstore.h"
#include "jobfiles/matstore_table.h"
#include "jobfiles/tapes.h"
#include "tests/support/xaltest.h"

namespace {

using Vec = std::vector<double>;

// What matinfo reports for one entry. The shape is a number: 1 v, 2 q, 3 s, 4 a, 5 r, 6 d. The
// length counts stored words, so a 3 by 3 s has length 6, not 9.
struct Info {
  int shape, rows, cols;
  std::int64_t address, length;
};

// Stops the job if the name is not in the table; use mataddr, which gives -1, to ask whether an
// entry exists.
Info info(const std::string& name) {
  Info i{};
  xal::matinfo(name, i.shape, i.rows, i.cols, i.address, i.length);
  return i;
}

// Returns a copy of the stored words in storage order, packed for s and a. A copy taken before an
// operation keeps the old values for comparison.
Vec contents(const std::string& name) {
  const Info i = info(name);
  return Vec(xal::bl(i.address), xal::bl(i.address) + i.length);
}

// The vector must have exactly the stored length of the matrix, since matfrom stops on any other
// size.
void put(const std::string& name, const Vec& v) { xal::matfrom(name, v.data(), int(v.size())); }

// Gives each test a pool of 400000 words and an empty matrix table, and offers checks of the pool
// level and of error stops. Tests take pool() before and after a call to show that its temporaries
// were given back.
class MatStore : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    // The pool has to exist before a matrix can be defined, as matdef takes its words from there.
    xaltest::alloc_pool(400000);
    xal::matreset();
  }
  // The table is emptied before the base class takes down the job, the reverse of the set-up.
  void TearDown() override {
    xal::matreset();
    FreshJob::TearDown();
  }
  // Requests and last word of the pool.
  std::pair<int, int> pool() const {
    // memstat fills six values; the number of requests and the last used word are enough to notice
    // memory that was not given back.
    int nreq, nmark;
    xal::PoolWord lastw, avail, highw, basem1;
    xal::memstat(nreq, nmark, lastw, avail, highw, basem1);
    return {nreq, lastw};
  }
  // The pool's high-water mark.
  int high_water() const {
    // A temporary that was taken and released leaves pool() unchanged but can raise this mark, so
    // it shows work space that pool() cannot.
    int nreq, nmark;
    xal::PoolWord lastw, avail, highw, basem1;
    xal::memstat(nreq, nmark, lastw, avail, highw, basem1);
    return highw;
  }
  // Expects fn to stop with this report.
  void expect_stop(const std::function<void()>& fn, int errnum, const std::string& routine,
                   const std::string& msg, std::int64_t n1 = 0, std::int64_t n2 = 0) {
    // Output gathers over the whole test. Its length before the call marks where the new report
    // starts, so an earlier stop with the same text cannot satisfy the check.
    const std::string before = output();
    const auto t = xaltest::expect_termination(fn);
    EXPECT_EQ(t.status, 1);
    // The stop closed every unit: the output goes on in the same file.
    xal::io::OpenSpec spec;
    // Append keeps the earlier output in place. Otherwise before.size() would no longer be the
    // right offset into the file.
    spec.append = true;
    EXPECT_EQ(xal::io::open(6, (dir / "out.txt").string(), spec), 0);
    const std::string rep = output().substr(before.size());
    EXPECT_NE(rep.find("** Error no. " + std::to_string(errnum) + " in " + routine + " **"),
              std::string::npos)
        << rep;
    EXPECT_NE(rep.find(msg), std::string::npos) << rep;
    // Two zeros mean that the caller does not check the parameters. One nonzero value is enough to
    // have both compared.
    if (n1 != 0 || n2 != 0) {
      EXPECT_NE(rep.find("parameters:" + std::to_string(n1) + " " + std::to_string(n2)),
                std::string::npos)
          << rep;
    }
  }
};

// ---- table -------------------------------------------------------------------------

using MatTable = MatStore;

// The letter is accepted in either case, and the stored shape follows from the dimensions as well
// as from the letter.
TEST_F(MatTable, DefinitionsAreRecoded) {
  struct Case {
    const char* name;
    char shape;
    int n, m;
    int code, cols, length;
  };
  // A 1 by 5 v becomes a rectangular matrix (code 5), and a 4 by 4 r becomes quadratic (code 2).
  // For q, s and d the column count given is replaced by the row count: q 3 by 7 is kept as 3 by 3
  // with 9 words. An s of order 4 takes 4*5/2 = 10 words, a d of order 5 takes 5.
  const Case cases[] = {{"x", 'V', 1, 5, 5, 5, 5},  {"y", 'r', 4, 4, 2, 4, 16},
                        {"z", 'q', 3, 7, 2, 3, 9},  {"w", 'v', 6, 1, 1, 1, 6},
                        {"s", 'S', 4, 9, 3, 4, 10}, {"d", 'd', 5, 2, 6, 5, 5},
                        {"r", 'R', 2, 3, 5, 3, 6}};
  // Matrices lie back to back in the pool: the first starts just after the last used word, and
  // each one starts where the one before it ended.
  int next = pool().second + 1;
  for (const Case& c : cases) {
    xal::matdef(c.name, c.shape, c.n, c.m);
    const Info i = info(c.name);
    EXPECT_EQ(i.shape, c.code) << c.name;
    EXPECT_EQ(i.rows, c.n) << c.name;
    EXPECT_EQ(i.cols, c.cols) << c.name;
    EXPECT_EQ(i.length, c.length) << c.name;
    EXPECT_EQ(i.address, next) << c.name;
    EXPECT_EQ(xal::mataddr(c.name), next);
    next += c.length;
  }
}

TEST_F(MatTable, SizesBeyondThePoolStop) {
  // Lengths past 32 bits are formed whole and reach the pool's overflow stop.
  struct Case {
    char shape;
    int code, n, m;
    std::int64_t length;
  };
  // The first three lengths exceed 2147483647, the largest 32-bit signed integer: 50000*50000 is
  // 2500000000 and 70000*70001/2 is 2450035000. The casts make the expected values themselves be
  // formed in 64 bits.
  const Case cases[] = {{'q', 2, 50000, 50000, 2500000000},
                        {'s', 3, 70000, 1, std::int64_t(70000) * 70001 / 2},
                        {'r', 5, 65536, 65537, std::int64_t(65536) * 65537},
                        {'q', 2, 640, 640, 409600}};  // just past this pool of 400000 words
  for (const Case& c : cases) {
    int m = c.m;
    std::int64_t len = 0;
    xal::matlen(c.code, c.n, m, len);
    EXPECT_EQ(len, c.length) << c.shape << c.n;
    const auto [nreq, lastw] = pool();
    // The report gives the number of the refused request, one more than those granted, and the
    // last word it would have needed, so both follow from the pool level before the call.
    expect_stop([&] { xal::matdef("big", c.shape, c.n, c.m); }, 1, "getmem",
                " memory overflow request no., amount needed", nreq + 1, lastw + c.length);
    // The stop ended the job's normal course, so the table is emptied and a new pool set up before
    // the next case reads its level.
    xal::matreset();
    xaltest::alloc_pool(400000);
  }
}

// Unlike matdef, matconn leaves the column count of a q at the given 7, while the length is still
// that of a 3 by 3 matrix, 9.
TEST_F(MatTable, ConnectionKeepsTheGivenColumns) {
  int addr = 0;
  // matconn only puts a name on words that are already there, so the caller takes the memory
  // first. matdisc then removes the name.
  xal::getmem(20, addr);
  xal::matconn("w", 'q', 3, 7, addr);
  const Info i = info("w");
  EXPECT_EQ(i.cols, 7);
  EXPECT_EQ(i.length, 9);
  EXPECT_EQ(i.address, addr);
  xal::matdisc("w");
  expect_stop([] { xal::matconn("w", 'q', 3, 3, 0); }, 4, "matconn", "negative start address", 0,
              3);
  expect_stop([] { xal::matconn("w", 'q', 0, 3, 5); }, 3, "matconn", "null matrix defined", 0, 3);
  expect_stop([] { xal::matconn("w", 'x', 2, 3, 5); }, 1, "matconn", "matrix shape not v,q,s,a,r,d");
}

// The same mistake has a different number in the two routines: a dimension below 1 is error 0 in
// matdef but error 3 in matconn.
TEST_F(MatTable, DefinitionStops) {
  xal::matdef("fock", 'q', 2, 2);
  expect_stop([] { xal::matdef("fock", 'q', 3, 3); }, 2, "matdef", "name multiply defined fock",
              3, 3);
  int addr = 0;
  xal::getmem(4, addr);
  // A connected matrix shares the name table with defined ones, so the name is refused here too,
  // although the address is good.
  expect_stop([&] { xal::matconn("fock", 's', 2, 2, addr); }, 2, "matconn",
              "name multiply defined fock");
  expect_stop([] { xal::matdef("e", 'q', 0, 3); }, 0, "matdef", "matrix dimension less than 1", 0,
              3);
  expect_stop([] { xal::matdef("e", 'x', 2, 3); }, 1, "matdef", "matrix shape not v,q,s,a,r,d", 2,
              3);
}

TEST_F(MatTable, NamesAreEightCharactersAndCaseSensitive) {
  // Only the first eight characters count, so "density_alpha" is found as "density_". Two long
  // names that agree in those eight characters mean the same entry.
  xal::matdef("density_alpha", 'v', 3, 1);
  EXPECT_EQ(xal::mataddr("density_"), xal::mataddr("density_alpha"));
  xal::matdef("Fock", 'v', 2, 1);
  xal::matdef("fock", 'v', 2, 1);
  EXPECT_NE(xal::mataddr("Fock"), xal::mataddr("fock"));
  EXPECT_EQ(xal::mataddr("nothere"), -1);
  int idx = 7;
  // A missing name gives index 0 from matindx and address -1 from mataddr, without a stop.
  // matinfo, called through info, does stop.
  xal::matindx("nothere", idx);
  EXPECT_EQ(idx, 0);
  expect_stop([] { info("nothere"); }, 1, "matchec", "no such matrix nothere ");
}

// Memory is given back from the end of the pool, so matrices have to be removed in the reverse
// order of their definition.
TEST_F(MatTable, RemovalOnlyOfTheLatestMemory) {
  const auto p0 = pool();
  xal::matdef("a", 'q', 3, 3);
  xal::matdef("b", 'v', 4, 1);
  expect_stop([] { xal::matrem("a"); }, 2, "matrem", "there was a memory allocation later");
  xal::matrem("b");
  xal::matrem("a");
  EXPECT_EQ(pool(), p0);
  EXPECT_EQ(xal::matstore::count(), 0);

  xal::matdef("a", 'q', 3, 3);
  int extra = 0;
  // The matrix is still the last one in the table, but a plain getmem after it blocks the removal
  // just as a later matrix does.
  xal::getmem(5, extra);
  expect_stop([] { xal::matrem("a"); }, 2, "matrem", "there was a memory allocation later");
}

TEST_F(MatTable, Submatrices) {
  xal::matdef("evec", 'q', 10, 10);
  const int base = xal::mataddr("evec");
  const auto p0 = pool();
  struct Case {
    const char* name;
    int c1, c2, code, rows, cols, offset;
  };
  // A submatrix shares the words of its parent. Columns are stored one after another, so column 6
  // of a 10 by 10 matrix starts 5*10 = 50 words in. Columns 0, 0 stand for the whole matrix, which
  // keeps its quadratic shape.
  for (const Case& c : {Case{"occ", 1, 5, 5, 10, 5, 0}, Case{"virt", 6, 10, 5, 10, 5, 50},
                        Case{"all", 0, 0, 2, 10, 10, 0}}) {
    xal::matsub(c.name, "evec", c.c1, c.c2);
    const Info i = info(c.name);
    EXPECT_EQ(i.shape, c.code) << c.name;
    EXPECT_EQ(i.rows, c.rows) << c.name;
    EXPECT_EQ(i.cols, c.cols) << c.name;
    EXPECT_EQ(i.address, base + c.offset) << c.name;
    xal::matrem(c.name);  // a submatrix that is last: only the name goes
    EXPECT_EQ(pool(), p0);
  }
  xal::matdef("dens", 's', 5, 5);
  // The packed rows of the leading block come first in storage: block 1 to 3 is the first 6 words.
  // A block that starts at 2 is not one stretch of words, so it is refused.
  expect_stop([] { xal::matsub("d2", "dens", 2, 3); }, 3, "matsub",
              "symmetric submatrix must begin at 1", 2, 3);
  xal::matsub("d3", "dens", 1, 3);
  EXPECT_EQ(info("d3").address, xal::mataddr("dens"));
  EXPECT_EQ(info("d3").length, 6);
  EXPECT_EQ(info("d3").shape, 3);
  expect_stop([] { xal::matsub("d3", "dens", 1, 2); }, 2, "matsub", "new name already in use d3");
  expect_stop([] { xal::matsub("d4", "dens", 1, 6); }, 4, "matsub", "dimension icol2 out if range",
              1, 6);
  expect_stop([] { xal::matsub("d4", "dens", -1, 2); }, 3, "matsub",
              "dimension icol1 out if range", -1, 2);
  // Columns of a wide rectangular matrix beyond its row count.
  xal::matdef("wide", 'r', 2, 8);
  // Column 4 of a matrix with 2 rows starts (4 - 1)*2 = 6 words in. The limit for the columns is
  // the column count 8, not the row count 2.
  xal::matsub("cols", "wide", 4, 6);
  EXPECT_EQ(info("cols").address, xal::mataddr("wide") + 6);
  EXPECT_EQ(info("cols").cols, 3);
  xal::matsub("allw", "wide", 0, 0);
  EXPECT_EQ(info("allw").cols, 8);
  // A submatrix in the middle of the table cannot be removed.
  expect_stop([] { xal::matdisc("cols"); }, 3, "matrem", "only the last matrix can be removed");
}

// matremark removes everything defined since the latest marker and uses that marker up, which is
// why a second call finds none. Twenty markers can be open at once; the 21st stops.
TEST_F(MatTable, Markers) {
  xal::matdef("keep", 'v', 2, 1);
  xal::matmark();
  xal::matdef("t1", 'v', 2, 1);
  xal::matdef("t2", 'v', 2, 1);
  xal::matdef("t3", 'v', 2, 1);
  xal::matremark();
  EXPECT_EQ(xal::matstore::count(), 1);
  EXPECT_EQ(xal::mataddr("t1"), -1);
  expect_stop([] { xal::matremark(); }, 0, "matremark", "no preceding matrix marker", 0, 20);
  for (int k = 0; k < 20; ++k) xal::matmark();
  expect_stop([] { xal::matmark(); }, 0, "matmark", "more than 20 matrix markers", 21, 20);
}

TEST_F(MatTable, RemarkNeverBringsRemovedEntriesBack) {
  xal::matdef("a", 'v', 2, 1);
  xal::matdef("b", 'v', 2, 1);
  xal::matmark();  // marker at 2 entries
  // The marker was set at two entries, but none are left by the time of matremark. Setting the
  // count back to the marked 2 would revive names whose memory has been released.
  xal::matrem("b");
  xal::matrem("a");
  xal::matremark();
  EXPECT_EQ(xal::matstore::count(), 0);
  EXPECT_EQ(xal::mataddr("b"), -1);

  // Removed below the marker, then a new entry: the new one goes with the
  // marker, the one before it stays.
  xal::matdef("a", 'v', 2, 1);
  xal::matdef("b", 'v', 2, 1);
  xal::matmark();
  xal::matrem("b");
  // With c the table holds two entries again, as many as when the marker was set. Comparing the
  // counts alone would keep c.
  xal::matdef("c", 'v', 2, 1);
  xal::matremark();
  EXPECT_EQ(xal::matstore::count(), 1);
  EXPECT_EQ(xal::mataddr("c"), -1);
  EXPECT_NE(xal::mataddr("a"), -1);
}

// Redefining keeps the address and changes name, shape and length: 16 words of a 4 by 4 q become
// 10 for the packed s, and the old name is gone.
TEST_F(MatTable, RedefineInPlace) {
  xal::matdef("olddens", 'q', 4, 4);
  const int addr = xal::mataddr("olddens");
  xal::matredef("olddens", "smat", 's', 4, 4);
  EXPECT_EQ(xal::mataddr("smat"), addr);
  EXPECT_EQ(xal::mataddr("olddens"), -1);
  EXPECT_EQ(info("smat").length, 10);
  // A 5 by 5 q needs 25 words, more than the 16 first requested.
  expect_stop([] { xal::matredef("smat", "big", 'q', 5, 5); }, 4, "matredef",
              "matrix cannot be extended", 5, 5);
  expect_stop([] { xal::matredef("smat", "big", 'd', 0, 5); }, 3, "matredef",
              "null matrix defined");
  expect_stop([] { xal::matredef("smat", "big", 'x', 4, 4); }, 1, "matredef",
              "matrix shape not v,q,s,a,r");
  // Shrunk, it can grow back within its request.
  xal::matredef("smat", "qmat", 'q', 4, 4);
  EXPECT_EQ(info("qmat").length, 16);
  xal::matredef("qmat", "smat", 's', 4, 4);
  // Shrunk, it still gives back its whole request.
  const auto before = pool();
  xal::matrem("smat");
  // One request fewer, and the last used word is the one before the matrix: the 6 words that s
  // does not use are given back as well.
  EXPECT_EQ(pool().first, before.first - 1);
  EXPECT_EQ(pool().second, addr - 1);
}

TEST_F(MatTable, CopiesInAndOut) {
  xal::matdef("v", 'v', 3, 1);
  put("v", {1, 2, 3});
  Vec out(3);
  xal::matout("v", out.data(), 3);
  EXPECT_EQ(out, (Vec{1, 2, 3}));
  expect_stop([] { put("v", {1, 2}); }, 1, "matfrom", "matrix lengths should agree", 2, 3);
}

// The table holds 200 entries, and the refused definition must not be counted.
TEST_F(MatTable, The201stEntryStops) {
  for (int k = 1; k <= 200; ++k) xal::matdef("m" + std::to_string(k), 'v', 1, 1);
  EXPECT_EQ(xal::matstore::count(), 200);
  expect_stop([] { xal::matdef("one_more", 'v', 1, 1); }, 5, "matdef", "matrix table full", 201,
              200);
  EXPECT_EQ(xal::matstore::count(), 200);
}

// ---- element-wise ------------------------------------------------------------------------

using MatElementwise = MatStore;

TEST_F(MatElementwise, ConversionsBetweenShapes) {
  xal::matdef("v3", 'v', 3, 1);
  xal::matdef("q3", 'q', 3, 3);
  put("v3", {1, 2, 3});
  put("q3", Vec(9, 7.0));
  // A vector copied to a q goes to the diagonal alone; the sevens elsewhere stay. The copy from q
  // to d then takes only the diagonal.
  xal::matcopy("v3", "q3");
  EXPECT_EQ(contents("q3"), (Vec{1, 7, 7, 7, 2, 7, 7, 7, 3}));
  xal::matdef("d3", 'd', 3, 3);
  xal::matcopy("q3", "d3");
  EXPECT_EQ(contents("d3"), (Vec{1, 2, 3}));

  xal::matdef("q2", 'q', 2, 2);
  put("q2", {1, 4, 2, 3});  // Q(1,2) = 2, Q(2,1) = 4
  xal::matdef("s2", 's', 2, 2);
  xal::matdef("a2", 'a', 2, 2);
  // Copying a q to s stores the mean of the two mirrored elements, (2 + 4)/2 = 3. To a it stores
  // half of upper minus lower, (2 - 4)/2 = -1, and the diagonal becomes 0.
  xal::matcopy("q2", "s2");
  EXPECT_EQ(contents("s2"), (Vec{1, 3, 3}));
  xal::matcopy("q2", "a2");
  EXPECT_EQ(contents("a2"), (Vec{0, -1, 0}));

  put("s2", {1, 2, 3});
  // The single stored off-diagonal word of s is written to both places of the q; matadd below adds
  // it to both in the same way.
  xal::matcopy("s2", "q2");
  EXPECT_EQ(contents("q2"), (Vec{1, 2, 2, 3}));
  put("q2", Vec(4, 1.0));
  xal::matadd("s2", "q2");
  EXPECT_EQ(contents("q2"), (Vec{2, 3, 3, 4}));

  put("a2", {0, 5, 0});
  // The stored word of an a matrix is the element above the diagonal. The 5 goes to (1,2), and its
  // negative to (2,1), which comes first in column order.
  xal::matcopy("a2", "q2");
  EXPECT_EQ(contents("q2"), (Vec{0, -5, 5, 0}));
  put("q2", {1, 1, 1, 1});
  // Each element gains twice the unfolded a: (2,1) is 1 - 10 = -9 and (1,2) is 1 + 10 = 11.
  xal::matadds("a2", 2.0, "q2");
  EXPECT_EQ(contents("q2"), (Vec{1, -9, 11, 1}));

  xal::matdef("v4", 'v', 4, 1);
  xal::matdef("d4", 'd', 4, 4);
  put("v4", {1, 2, 3, 4});
  xal::matcopy("v4", "d4");
  EXPECT_EQ(contents("d4"), (Vec{1, 2, 3, 4}));
  xal::matadds("d4", 0.5, "v4");
  EXPECT_EQ(contents("v4"), (Vec{1.5, 3, 4.5, 6}));
}

// Each pair breaks one rule of matmanip, which reports the stops of matcopy under its own name.
TEST_F(MatElementwise, ConversionStops) {
  xal::matdef("v4", 'v', 4, 1);
  xal::matdef("q3", 'q', 3, 3);
  xal::matdef("r32", 'r', 3, 2);
  // This has four columns, since a 3 by 3 r would be recoded as q by matdef and the test would no
  // longer compare two rectangular matrices.
  xal::matdef("r33", 'r', 3, 4);
  xal::matdef("v3", 'v', 3, 1);
  xal::matdef("a3", 'a', 3, 3);
  xal::matdef("s3", 's', 3, 3);
  xal::matdef("d3", 'd', 3, 3);
  expect_stop([] { xal::matcopy("v4", "q3"); }, 1, "matmanip", "matrix rows do not match", 4, 3);
  expect_stop([] { xal::matcopy("r32", "r33"); }, 2, "matmanip", "matrix columns do not match", 2,
              4);
  expect_stop([] { xal::matcopy("r32", "q3"); }, 8, "matmanip",
              "Rectangular m. can be only copied to R", 3, 3);
  expect_stop([] { xal::matcopy("q3", "r32"); }, 6, "matmanip", "cannot copy Q to R", 3, 2);
  expect_stop([] { xal::matcopy("v3", "a3"); }, 3, "matmanip", "cannot copy linear to A or R", 3,
              3);
  expect_stop([] { xal::matcopy("a3", "d3"); }, 7, "matmanip",
              "copying A to D does not make sense", 3, 3);
  expect_stop([] { xal::matcopy("s3", "a3"); }, 8, "matmanip",
              "Rectangular m. can be only copied to R", 3, 3);
  xal::matdef("q3b", 'q', 3, 3);
  // Between equal shapes an unknown operation code stops. The case with different shapes further
  // down leaves its target untouched instead.
  expect_stop([] { xal::matmanip("q3", "q3b", 4, 1.0); }, 1, "matmanip", "wrong operation", 4, 4);
  put("v3", {1, 2, 3});
  put("q3", Vec(9, 5.0));
  xal::matmanip("v3", "q3", 4, 1.0);  // a conversion with another code does nothing
  EXPECT_EQ(contents("q3"), Vec(9, 5.0));
}

TEST_F(MatElementwise, Transposes) {
  xal::matdef("q", 'q', 2, 2);
  put("q", {1, 2, 3, 4});
  xal::matpose("q");
  EXPECT_EQ(contents("q"), (Vec{1, 3, 2, 4}));
  xal::matdef("a", 'a', 2, 2);
  put("a", {1, -2, 3});
  // The transpose of an antisymmetric matrix is its negative, so each stored word changes sign,
  // here the diagonal words too. A symmetric matrix stays as it is.
  xal::matpose("a");
  EXPECT_EQ(contents("a"), (Vec{-1, 2, -3}));
  xal::matdef("s", 's', 2, 2);
  put("s", {1, 2, 3});
  xal::matpose("s");
  EXPECT_EQ(contents("s"), (Vec{1, 2, 3}));
  xal::matdef("r", 'r', 2, 3);
  // A 2 by 3 matrix would have to become 3 by 2 under the same entry, so a second matrix is
  // needed, as matpose2 takes below.
  expect_stop([] { xal::matpose("r"); }, 2, "matpose",
              "rectangular matrix cannot be transposed in situ", 2, 3);

  put("r", {1, 2, 3, 4, 5, 6});
  xal::matdef("rt", 'r', 3, 2);
  // The 2 by 3 matrix has rows 1 3 5 and 2 4 6, which become the columns of the result. With 'a'
  // the transpose is added to what is there, so the second call doubles it.
  xal::matpose2("r", "rt", 'n');
  EXPECT_EQ(contents("rt"), (Vec{1, 3, 5, 2, 4, 6}));
  xal::matpose2("r", "rt", 'a');
  EXPECT_EQ(contents("rt"), (Vec{2, 6, 10, 4, 8, 12}));
  xal::matdef("r2", 'r', 2, 3);
  expect_stop([] { xal::matpose2("r", "r2", 'n'); }, 1, "matpose2", "dimensions do not match", 2,
              3);

  put("q", {1, 4, 2, 3});
  // Folding into s takes the mean of the mirrored elements, so the transpose gives the same 3 as q
  // itself would.
  xal::matpose2("q", "s", 'n');
  EXPECT_EQ(contents("s"), (Vec{1, 3, 3}));
  xal::matdef("a2", 'a', 2, 2);
  put("a", {0, 5, 0});
  xal::matpose2("a", "a2", 'n');
  EXPECT_EQ(contents("a2"), (Vec{0, -5, 0}));
  // q^T added into a q.
  xal::matdef("q2", 'q', 2, 2);
  put("q2", {10, 10, 10, 10});
  // The upper-case letter accumulates too. By columns q^T is 1, 2, 4, 3, and ten is added to each.
  xal::matpose2("q", "q2", 'A');
  EXPECT_EQ(contents("q2"), (Vec{11, 12, 14, 13}));
}

TEST_F(MatElementwise, TransposeOfRectangularNeverOverrunsTheTarget) {
  int addr = 0;
  xal::getmem(9, addr);
  xal::matconn("sq", 'r', 3, 3, addr);  // a square r (only matconn makes one)
  // The target s takes 6 words and guard is the word right after them. A transposed 3 by 3 r has 9
  // words, so writing it in full would run over guard; the stop must come before anything is
  // written there.
  xal::matdef("s", 's', 3, 3);
  xal::matdef("guard", 'v', 1, 1);
  put("guard", {42});
  expect_stop([] { xal::matpose2("sq", "s", 'n'); }, 2, "matpose2",
              "transpose of R fits only a V, Q or R matrix");
  EXPECT_EQ(contents("guard"), Vec{42});
}

TEST_F(MatElementwise, ZeroScaleAndItsStop) {
  xal::matdef("s", 's', 2, 2);
  put("s", {1, 2, 3});
  xal::matscal("s", -2.0);
  EXPECT_EQ(contents("s"), (Vec{-2, -4, -6}));
  xal::matzero("s");
  EXPECT_EQ(contents("s"), Vec(3, 0.0));
  // matzero reports a missing name itself, where matinfo reports it under matchec.
  expect_stop([] { xal::matzero("ghost"); }, 1, "matzero", "no such matrix ghost");
}

std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> v;
  // Takes text up to each newline. Characters after the last newline are not returned, and an
  // empty line counts as a line.
  for (std::size_t a = 0, b; (b = s.find('\n', a)) != std::string::npos; a = b + 1)
    v.push_back(s.substr(a, b - a));
  return v;
}

TEST_F(MatElementwise, PrintLayouts) {
  xal::matdef("q7", 'q', 7, 7);
  Vec q(49);
  for (int k = 0; k < 49; ++k) q[k] = k + 1;
  put("q7", q);
  xal::matprint("q7", 6);
  auto l = lines_of(output());
  ASSERT_EQ(l.size(), 1u + 1 + 7 + 1 + 7);
  EXPECT_EQ(l[0], " q7      ");
  EXPECT_EQ(l[1], "            1              2              3              4              5");
  EXPECT_EQ(l[2], "     1     1.0000000     8.0000000    15.0000000    22.0000000    29.0000000");
  EXPECT_EQ(l[9], "            6              7");
  EXPECT_EQ(l[16], "     7    42.0000000    49.0000000");

  xal::matdef("s7", 's', 7, 7);
  Vec s(28);
  for (int k = 0; k < 28; ++k) s[k] = 0.5 * k;
  put("s7", s);
  // The output of earlier prints is still in the file, so the new lines are cut off from here.
  const std::size_t mark = output().size();
  xal::matprint("s7", 6);
  l = lines_of(output().substr(mark));
  // A packed matrix is printed row by row, five values to a line, under two heading lines. Rows 1
  // to 5 take one line each, rows 6 and 7 two each. Row 6 starts after 15 words, at 0.5*15 = 7.5,
  // and its continuation line repeats the row number.
  ASSERT_EQ(l.size(), 1u + 2 + 5 + 2 * 2);
  EXPECT_EQ(l[2], "            6              7              8              9             10");
  EXPECT_EQ(l[3], "     1     0.0000000");
  EXPECT_EQ(l[8], "     6     7.5000000     8.0000000     8.5000000     9.0000000     9.5000000");
  EXPECT_EQ(l[9], "     6    10.0000000");

  xal::matdef("v12", 'v', 12, 1);
  put("v12", Vec(12, -1.25));
  const std::size_t mark2 = output().size();
  xal::matprint("v12", 6);
  l = lines_of(output().substr(mark2));
  // Twelve values take lines of 5, 5 and 2, each labelled with the number of its first element: 1,
  // 6 and 11.
  ASSERT_EQ(l.size(), 1u + 2 + 3);
  EXPECT_EQ(l[3].substr(0, 6), "     1");
  EXPECT_EQ(l[4].substr(0, 6), "     6");
  EXPECT_EQ(l[5], "    11    -1.2500000    -1.2500000");
}

// ---- matmmul2 over all shapes --------------------------------------------------------------

// Dense form of a stored matrix (rows x cols, by columns), unfolding a as
// the store defines it: the stored value above the diagonal, its negation
// below and on the diagonal.
Vec expand(int shape, int rows, int cols, const Vec& w) {
  Vec f(std::size_t(rows) * cols, 0.0);
  // Lets the loops use row and column numbers from 1 on storage by columns. For packed shapes p
  // runs over the rows of the lower triangle, so the fourth word of a 3 by 3 s belongs to (3,1)
  // and (1,3).
  auto F = [&](int i, int j) -> double& { return f[(i - 1) + std::size_t(j - 1) * rows]; };
  std::size_t p = 0;
  switch (shape) {
    case 2:
    case 5: f = w; break;
    case 3:
      for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= i; ++j, ++p) F(j, i) = F(i, j) = w[p];
      break;
    case 4:
      for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= i; ++j, ++p) {
          // The order of these two lines matters on the diagonal, where both write the same
          // element and the negative has to be the one that stays. For {0, 5, 0} the result has 5
          // at (1,2) and -5 at (2,1).
          F(j, i) = w[p];
          F(i, j) = -w[p];
        }
      break;
    case 6:
      for (int i = 1; i <= rows; ++i) F(i, i) = w[i - 1];
      break;
    default: f = w; break;  // v: one column
  }
  return f;
}

// Storage of shape `shape` that a dense result folds into.
Vec fold(int shape, int rows, int cols, const Vec& f) {
  auto F = [&](int i, int j) { return f[(i - 1) + std::size_t(j - 1) * rows]; };
  Vec w;
  switch (shape) {
    case 3:
    case 4:
      for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= i; ++j)
          w.push_back(shape == 3 ? (F(j, i) + F(i, j)) / 2 : (F(j, i) - F(i, j)) / 2);
      break;
    case 6:
      for (int i = 1; i <= rows; ++i) w.push_back(F(i, i));
      break;
    default: w = f; break;
  }
  return w;
}

// Whether a matrix of this shape letter can have rows x cols (and keeps
// its shape when defined).
bool fits(char s, int r, int c) {
  if (s == 'v') return c == 1;
  // matdef turns an r with equal dimensions into a q, so that would not test the r shape. A v must
  // have one column, or it too would be recoded.
  if (s == 'r') return r != c;
  return r == c;
}

// A shape triple with transposes and accumulation, and the dimensions of
// op(A) (m x k), op(B) (k x n) and C (m x n) it is run with.
struct MulCase {
  char sa, sb, sc, ta, tb, tc;
  int m, k, n;
};

std::string case_name(const ::testing::TestParamInfo<MulCase>& p) {
  // GoogleTest needs names that are unique and made of letters, digits and underscores. The shapes
  // come first, then the two transposes and the accumulation, as in "rqr_nta".
  const MulCase c = p.param;
  return std::string{c.sa, c.sb, c.sc, '_', c.ta, c.tb, c.tc};
}

// Every allowed combination: those for which some dimensions fit all three
// shapes, with the largest such dimensions.
std::vector<MulCase> mul_cases() {
  std::vector<MulCase> v;
  for (char sa : {'v', 'q', 's', 'a', 'r', 'd'})
    for (char sb : {'v', 'q', 's', 'a', 'r', 'd'})
      for (char sc : {'v', 'q', 's', 'a', 'r', 'd'})
        for (char ta : {'n', 't'})
          for (char tb : {'n', 't'})
            for (char tc : {'n', 'a'}) {
              // The sizes are tried from the largest down, and the flag lets only the first fit
              // in, which gives one case for each combination and so a unique name. For r, q, r
              // without transposes this is m = 4, k = 3, n = 3, because k = 4 would make A square.
              // Combinations that fit no sizes are left out.
              bool found = false;
              for (int m : {4, 3, 1})
                for (int k : {4, 3, 1})
                  for (int n : {4, 3, 1}) {
                    // The sizes m, k and n describe the factors after transposing, so a transposed
                    // A is stored as k by m.
                    const bool a_ok = ta == 't' ? fits(sa, k, m) : fits(sa, m, k);
                    const bool b_ok = tb == 't' ? fits(sb, n, k) : fits(sb, k, n);
                    if (!found && a_ok && b_ok && fits(sc, m, n)) {
                      v.push_back({sa, sb, sc, ta, tb, tc, m, k, n});
                      found = true;
                    }
                  }
            }
  return v;
}

class MatMul2Pairs : public MatStore, public ::testing::WithParamInterface<MulCase> {};

TEST_P(MatMul2Pairs, AgreesWithDgemmOnUnfoldedOperands) {
  const MulCase c = GetParam();
  const bool ta = c.ta == 't', tb = c.tb == 't';
  const int m = c.m, k = c.k, n = c.n;
  // Rows and columns as stored, before any transpose; these are what matdef needs.
  const int ar = ta ? k : m, ac = ta ? m : k, br = tb ? n : k, bc = tb ? k : n;
  xal::matdef("A", c.sa, ar, ac);
  xal::matdef("B", c.sb, br, bc);
  xal::matdef("C", c.sc, m, n);
  // The seed depends only on the case, so a failing case draws the same numbers when it is run
  // again.
  std::mt19937 gen(int(c.sa) * 7 + c.sb * 3 + c.sc + ta + 2 * tb);
  std::uniform_real_distribution<double> u(-1, 1);
  auto fill = [&](const char* name) {
    Vec w(info(name).length);
    for (auto& x : w) x = u(gen);
    put(name, w);
    return w;
  };
  const Vec wa = fill("A"), wb = fill("B"), wc = fill("C");
  const Info ia = info("A"), ib = info("B"), ic = info("C");
  const Vec fa = expand(ia.shape, ia.rows, ia.cols, wa);
  const Vec fb = expand(ib.shape, ib.rows, ib.cols, wb);
  // Starts from the old contents of C, so that with beta 1 DGEMM adds to them. With beta 0 they
  // are ignored.
  Vec want = expand(ic.shape, m, n, wc);
  const double beta = c.tc == 'a' ? 1.0 : 0.0;
  cblas_dgemm(CblasColMajor, ta ? CblasTrans : CblasNoTrans, tb ? CblasTrans : CblasNoTrans, m, n,
              k, 1.0, fa.data(), ia.rows, fb.data(), ib.rows, beta, want.data(), m);
  // DGEMM forms the full product, which need not have the symmetry of C. Folding it reduces it to
  // what a packed or diagonal C can hold, which is what matmmul2 has to store.
  want = fold(ic.shape, m, n, want);

  const auto p0 = pool();
  xal::matmmul2("A", "B", "C", c.ta, c.tb, c.tc);
  // The pool is back at its old level, and the table holds only A, B and C: no temporary is left
  // behind.
  EXPECT_EQ(pool(), p0);
  EXPECT_EQ(xal::matstore::count(), 3);
  const Vec got = contents("C");
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t p = 0; p < got.size(); ++p)
    EXPECT_NEAR(got[p], want[p], 1e-13 * std::max(1.0, std::abs(want[p])))
        << "m,k,n = " << m << "," << k << "," << n << " p=" << p;
  // The factors must come back bit for bit, also when they had to be unfolded or transposed.
  EXPECT_EQ(contents("A"), wa);
  EXPECT_EQ(contents("B"), wb);
}

INSTANTIATE_TEST_SUITE_P(Shapes, MatMul2Pairs, ::testing::ValuesIn(mul_cases()), case_name);

// ---- worked products, in-place scaling, inverse -------------------------------------------

using MatProducts = MatStore;

TEST_F(MatProducts, RectangularProductsAndTheirStops) {
  xal::matdef("a", 'r', 3, 4);
  xal::matdef("b", 'r', 4, 2);
  xal::matdef("c", 'r', 3, 2);
  Vec a(12), b(8);
  for (int k = 0; k < 12; ++k) a[k] = k + 1;
  for (int k = 0; k < 8; ++k) b[k] = 0.5 * k - 1;
  put("a", a);
  put("b", b);
  // Checked below with plain loops: element (i, l) of a is at i + 3*l and element (l, j) of b at l
  // + 4*j, both counted from 0.
  xal::matmult("a", "b", "c");
  const Vec got = contents("c");
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 3; ++i) {
      double s = 0;
      for (int l = 0; l < 4; ++l) s += a[i + 3 * l] * b[l + 4 * j];
      EXPECT_DOUBLE_EQ(got[i + 3 * j], s);
    }
  xal::matdef("q3", 'q', 3, 3);
  // matmult reports its stops as matmmul2. The parameters are the two sizes that disagree, here 2
  // columns of b against 3 of c.
  expect_stop([] { xal::matmult("a", "b", "q3"); }, 3, "matmmul2",
              "columns of b .ne.columns of c", 2, 3);
  expect_stop([] { xal::matmult("b", "b", "q3"); }, 1, "matmmul2", "columns of a .ne. rows of b",
              2, 4);
  xal::matdef("c42", 'r', 4, 2);
  expect_stop([] { xal::matmult("a", "b", "c42"); }, 2, "matmmul2", "rows of a .ne. rows of c", 3,
              4);
}

TEST_F(MatProducts, SymmetricFactorLeavesNoTemporary) {
  xal::matdef("s", 's', 3, 3);
  xal::matdef("q", 'q', 3, 3);
  xal::matdef("c", 'q', 3, 3);
  put("s", {1, 2, 3, 4, 5, 6});
  put("q", {1, 0, 0, 0, 1, 0, 0, 0, 1});
  xal::matmult("s", "q", "c");
  // Multiplying by the unit matrix shows the unfolded s: the packed rows 1, 2 3, 4 5 6 give the
  // columns 1 2 4, 2 3 5 and 4 5 6. The two lookups after this show that no entry stays under
  // either name.
  EXPECT_EQ(contents("c"), (Vec{1, 2, 4, 2, 3, 5, 4, 5, 6}));
  EXPECT_EQ(xal::mataddr("QZ24tmpX"), -1);
  EXPECT_EQ(xal::mataddr("MxQ27XZb"), -1);
}

TEST_F(MatProducts, ScalingInPlace) {
  xal::matdef("x", 'q', 2, 2);
  xal::matdef("d", 'd', 2, 2);
  put("d", {2, 10});
  put("x", {1, 2, 3, 4});
  const auto p0 = pool();
  const int high0 = high_water();
  // A diagonal factor on the right scales the columns, by 2 and 10; on the left, in the next call,
  // it scales the rows of that result.
  xal::matmmul2("x", "d", "x", 'n', 'n', 'n');  // columns
  EXPECT_EQ(contents("x"), (Vec{2, 4, 30, 40}));
  xal::matmmul2("d", "x", "x", 'n', 'n', 'n');  // rows
  EXPECT_EQ(contents("x"), (Vec{4, 40, 60, 400}));
  EXPECT_EQ(high_water(), high0) << "untransposed scaling takes no temporary";
  // Transposed in place: x := x^T d, formed without overwriting x early.
  put("x", {1, 2, 3, 4});
  // By columns x^T is 1, 3, 2, 4; scaling its columns by 2 and 10 gives 2, 6, 20, 40. The call
  // after this scales the rows of the same transpose.
  xal::matmmul2("x", "d", "x", 't', 'n', 'n');
  EXPECT_EQ(contents("x"), (Vec{2, 6, 20, 40}));
  put("x", {1, 2, 3, 4});
  xal::matmmul2("d", "x", "x", 'n', 't', 'n');
  EXPECT_EQ(contents("x"), (Vec{2, 30, 4, 40}));
  EXPECT_EQ(pool(), p0);
}

TEST_F(MatProducts, DiagonalFactors) {
  xal::matdef("d1", 'd', 3, 3);
  xal::matdef("d2", 'd', 3, 3);
  xal::matdef("dc", 'd', 3, 3);
  xal::matdef("qc", 'q', 3, 3);
  put("d1", {1, 2, 3});
  put("d2", {4, 5, 6});
  xal::matmult("d1", "d2", "dc");
  EXPECT_EQ(contents("dc"), (Vec{4, 10, 18}));
  // The sevens show that the zeros off the diagonal are written and not just assumed.
  put("qc", Vec(9, 7.0));
  xal::matmult("d1", "d2", "qc");
  EXPECT_EQ(contents("qc"), (Vec{4, 0, 0, 0, 10, 0, 0, 0, 18}));
  // One diagonal factor into a diagonal C keeps the diagonal of the product.
  xal::matdef("q", 'q', 3, 3);
  put("q", {1, 2, 3, 4, 5, 6, 7, 8, 9});
  xal::matdef("guard", 'v', 1, 1);
  put("guard", {42});
  // Only the diagonal of the product is stored: 1*1, 2*5 and 3*9. The full product has nine words,
  // where dc has room for three.
  xal::matmult("d1", "q", "dc");
  EXPECT_EQ(contents("dc"), (Vec{1, 10, 27}));
  // Accumulates on the result above: 1 + 1*4, 10 + 5*5 and 27 + 9*6.
  xal::matmmul2("q", "d2", "dc", 'n', 'n', 'a');
  EXPECT_EQ(contents("dc"), (Vec{5, 35, 81}));
  EXPECT_EQ(contents("guard"), Vec{42});
}

TEST_F(MatProducts, VectorTimesItselfStops) {
  xal::matdef("m", 'q', 3, 3);
  xal::matdef("x", 'v', 3, 1);
  // The sizes of m times x do fit x, so no dimension stop occurs; the report comes from matmanip.
  expect_stop([] { xal::matmult("m", "x", "x"); }, 3, "matmanip", "cannot copy linear to A or R");
}

TEST_F(MatProducts, Inverse) {
  xal::matdef("d", 'd', 3, 3);
  put("d", {2, -4, 0.5});
  xal::matinv("d");
  EXPECT_EQ(contents("d"), (Vec{0.5, -0.25, 2}));

  xal::matdef("q", 'q', 2, 2);
  put("q", {4, 2, 2, 3});
  const auto p0 = pool();
  xal::matinv("q");
  // The determinant of the matrix is 4*3 - 2*2 = 8, which gives 3/8, -2/8, -2/8 and 4/8.
  const Vec want = {0.375, -0.25, -0.25, 0.5};
  const Vec got = contents("q");
  for (int p = 0; p < 4; ++p) EXPECT_NEAR(got[p], want[p], 1e-15);
  EXPECT_EQ(pool(), p0);
  EXPECT_EQ(xal::matstore::count(), 2);

  // Zero diagonals: a swap matrix and an antisymmetric matrix.
  put("q", {0, 1, 1, 0});
  xal::matinv("q");
  const Vec swap = contents("q");
  for (int p = 0; p < 4; ++p) EXPECT_NEAR(swap[p], p == 1 || p == 2 ? 1.0 : 0.0, 1e-15);
  // An antisymmetric matrix of odd order is singular, so the order is even. The inverse is
  // antisymmetric again and fits the same packed storage; it is checked by multiplying the two
  // unfolded matrices.
  xal::matdef("a", 'a', 4, 4);
  const Vec wa = {0, 1, 0, 2, -3, 0, 0.5, 1.5, 4, 0};
  put("a", wa);
  xal::matinv("a");
  const Vec inv = expand(4, 4, 4, contents("a")), orig = expand(4, 4, 4, wa);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      double s = 0;
      for (int l = 0; l < 4; ++l) s += orig[i + 4 * l] * inv[l + 4 * j];
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-13) << i << "," << j;
    }

  // The second row is twice the first. A diagonal matrix is singular as soon as one element is 0,
  // as in the next case.
  put("q", {1, 2, 2, 4});
  expect_stop([] { xal::matinv("q"); }, 2, "matinv", "matrix is singular", 2, 2);
  put("d", {1, 0, 2});
  expect_stop([] { xal::matinv("d"); }, 2, "matinv", "matrix is singular", 3, 3);
  xal::matdef("r", 'r', 2, 3);
  expect_stop([] { xal::matinv("r"); }, 2, "matinv",
              "matrix must be quadratic or (anti)symmetric", 5, 2);
}

// ---- diagonalisation and similarity transform --------------------------------------------

using MatDiag = MatStore;

TEST_F(MatDiag, TwoByTwo) {
  xal::matdef("a", 's', 2, 2);
  xal::matdef("e", 'd', 2, 2);
  xal::matdef("v", 'q', 2, 2);
  put("a", {2, 1, 2});
  xal::matdiag("a", "e", "v");
  const Vec e = contents("e"), v = contents("v");
  // The eigenvalues 2 - 1 and 2 + 1 come in ascending order, with the eigenvectors in the matching
  // columns.
  EXPECT_NEAR(e[0], 1.0, 1e-15);
  EXPECT_NEAR(e[1], 3.0, 1e-15);
  const double h = 1 / std::sqrt(2.0);
  // An eigenvector is fixed only up to its sign. The test therefore compares the size of one
  // component and the relation between the two.
  EXPECT_NEAR(std::abs(v[0]), h, 1e-15);
  EXPECT_NEAR(v[0] + v[1], 0.0, 1e-15);  // (1, -1)/sqrt 2
  EXPECT_NEAR(std::abs(v[2]), h, 1e-15);
  EXPECT_NEAR(v[2] - v[3], 0.0, 1e-15);  // (1, 1)/sqrt 2
  // The matrix itself is kept, so the diagonalisation must work on a copy.
  EXPECT_EQ(contents("a"), (Vec{2, 1, 2}));
  EXPECT_EQ(xal::mataddr("MX97sqWH"), -1);
}

TEST_F(MatDiag, QuadraticUsesItsLowerTriangle) {
  xal::matdef("q", 'q', 3, 3);
  xal::matdef("e", 'd', 3, 3);
  xal::matdef("v", 'q', 3, 3);
  // Lower triangle of diag(1, 2, 3) plus a coupling 0.5 between 1 and 3.
  put("q", {1, 0, 0.5, 9, 2, 0, 9, 9, 3});
  xal::matdiag("q", "e", "v");
  const double r = std::sqrt(1.0 + 0.25);  // eigenvalues 2 +- sqrt(1 + 1/4) and 2
  const Vec e = contents("e");
  EXPECT_NEAR(e[0], 2 - r, 1e-14);
  EXPECT_NEAR(e[1], 2, 1e-14);
  EXPECT_NEAR(e[2], 2 + r, 1e-14);
}

TEST_F(MatDiag, Stops) {
  xal::matdef("a", 's', 4, 4);
  xal::matdef("e", 'd', 4, 4);
  xal::matdef("v", 'q', 4, 4);
  xal::matdef("vr", 'r', 4, 3);
  xal::matdef("ev", 'v', 4, 1);
  xal::matdef("e3", 'd', 3, 3);
  xal::matdef("r", 'r', 4, 3);
  expect_stop([] { xal::matdiag("a", "e", "vr"); }, 5, "matdiag",
              "eigenvector matrix must be quadratic", 5, 4);
  // ev holds four words like e, but its shape is v, and the shape is what is tested. The first
  // parameter is the shape code, 1 here and 5 for the rectangular matrices.
  expect_stop([] { xal::matdiag("a", "ev", "v"); }, 6, "matdiag",
              "eigenvalue matrix must be diagonal", 1, 4);
  expect_stop([] { xal::matdiag("a", "e3", "v"); }, 7, "matdiag", "dimension mismatch", 4, 3);
  expect_stop([] { xal::matdiag("r", "e", "v"); }, 4, "matdiag",
              "this can diagonalize only a symmetric matrix", 5, 4);
  expect_stop([] { xal::matsimtr("r", "v", "a"); }, 1, "matsimtr",
              "only a square (or symmetric) matrix may be transformed");
}

// U^T A U by plain loops (A n x n dense, U n x m).
Vec utau(const Vec& a, const Vec& u, int n, int m) {
  // Sums element by element over both inner indices, without the store or BLAS, so that it is an
  // independent check. The result is m by m, stored by columns.
  Vec r(m * m, 0.0);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j)
      for (int p = 0; p < n; ++p)
        for (int q = 0; q < n; ++q) r[i + m * j] += u[p + n * i] * a[p + n * q] * u[q + n * j];
  return r;
}

TEST_F(MatDiag, SimilarityTransform) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> uni(-1, 1);
  xal::matdef("a", 's', 4, 4);
  xal::matdef("u", 'q', 4, 4);
  Vec wa(10), wu(16);
  for (auto& x : wa) x = uni(gen);
  for (auto& x : wu) x = uni(gen);
  put("a", wa);
  put("u", wu);
  const auto p0 = pool();
  // The result replaces the matrix being transformed, so the product cannot be built directly in
  // its place. The expected values are formed from the saved wa and wu.
  xal::matsimtr("a", "u", "a");  // over A itself, still packed
  EXPECT_EQ(pool(), p0);
  EXPECT_EQ(xal::matstore::count(), 2);
  const Vec want = fold(3, 4, 4, utau(expand(3, 4, 4, wa), wu, 4, 4));
  const Vec got = contents("a");
  for (int p = 0; p < 10; ++p) EXPECT_NEAR(got[p], want[p], 1e-13);

  xal::matdef("u2", 'r', 4, 2);
  xal::matdef("r2", 'q', 2, 2);
  xal::matdef("r3", 'q', 3, 3);
  Vec w2(8);
  for (auto& x : w2) x = uni(gen);
  put("u2", w2);
  xal::matsimtr("a", "u2", "r2");
  // By now a holds the result of the first transformation, so the reference starts from got and
  // not from wa. A 4 by 2 matrix takes the order from 4 down to 2.
  const Vec want2 = utau(expand(3, 4, 4, got), w2, 4, 2);
  const Vec got2 = contents("r2");
  for (int p = 0; p < 4; ++p) EXPECT_NEAR(got2[p], want2[p], 1e-13);
  // The 2 by 2 result does not fit the 3 by 3 target. The mismatch is found in matmmul2 and
  // reported under its name.
  expect_stop([] { xal::matsimtr("a", "u2", "r3"); }, 2, "matmmul2", "rows of a .ne. rows of c", 2,
              3);
}

// ---- records, elements, traces ----------------------------------------------------------------

using MatRecords = MatStore;

TEST_F(MatRecords, ElementsByShape) {
  xal::matdef("a", 'a', 3, 3);
  xal::matzero("a");
  // The elements (2,1) and (1,2) of an a matrix share one stored word with opposite signs, so
  // setting either one sets the other to its negative.
  xal::matputel("a", 2, 1, 5.0);
  double x = 0;
  xal::matgetel("a", 2, 1, x);
  EXPECT_EQ(x, 5.0);
  xal::matgetel("a", 1, 2, x);
  EXPECT_EQ(x, -5.0);
  xal::matputel("a", 1, 2, 5.0);
  xal::matgetel("a", 1, 2, x);
  EXPECT_EQ(x, 5.0);
  xal::matgetel("a", 2, 1, x);
  EXPECT_EQ(x, -5.0);

  xal::matdef("s", 's', 3, 3);
  put("s", {1, 2, 3, 4, 5, 6});
  // Element (3,2) is packed word 3*2/2 + 2 = 5. Asking for (2,3) leads to the same word.
  xal::matgetel("s", 3, 2, x);
  EXPECT_EQ(x, 5.0);
  xal::matgetel("s", 2, 3, x);
  EXPECT_EQ(x, 5.0);
  xal::matdef("d", 'd', 8, 8);
  put("d", {1, 2, 3, 4, 5, 6, 7, 8});
  // For a d matrix (2,7) reads the value stored for row 2.
  xal::matgetel("d", 2, 7, x);
  EXPECT_EQ(x, 2.0);
  xal::matdef("r", 'r', 2, 3);
  // By columns, element (2,3) of a 2 by 3 matrix is word 2 + 2*2 = 6, the last one, index 5 in the
  // copy.
  xal::matputel("r", 2, 3, -1.5);
  EXPECT_EQ(contents("r")[5], -1.5);

  expect_stop([] { double y; xal::matgetel("s", 4, 1, y); }, 1, "matgetel",
              "element outside the matrix", 4, 1);
  expect_stop([] { xal::matputel("r", 1, 4, 0.0); }, 1, "matputel", "element outside the matrix",
              1, 4);
  expect_stop([] { xal::matputel("d", 9, 1, 0.0); }, 1, "matputel", "element outside the matrix",
              9, 1);
}

TEST_F(MatRecords, ScalarProducts) {
  xal::matdef("s", 's', 3, 3);
  xal::matdef("a", 'a', 3, 3);
  xal::matdef("q", 'q', 3, 3);
  xal::matdef("d", 'd', 3, 3);
  const Vec ws = {1, 2, 3, 4, 5, 6}, wa = {0.5, -1, 2, 3, 1.5, -2};
  const Vec wq = {1, -2, 3, 0.5, 2, -1, 4, 1, 1.5};
  put("s", ws);
  put("a", wa);
  put("q", wq);
  put("d", {2, -1, 3});
  // The sums run over the full matrices, so an off-diagonal word of a packed matrix counts twice.
  // The dense forms give the reference for that.
  const Vec fs = expand(3, 3, 3, ws), fa = expand(4, 3, 3, wa);
  auto dense_dot = [](const Vec& x, const Vec& y) {
    double t = 0;
    for (std::size_t p = 0; p < x.size(); ++p) t += x[p] * y[p];
    return t;
  };
  double r = 0;
  xal::matprodtr("s", "s", r);
  EXPECT_NEAR(r, dense_dot(fs, fs), 1e-14);
  // The answer is exactly 0 from the shapes alone. The stored diagonal of a (0.5, 2, -2) is not
  // zero here, and a sum over the unfolded matrices would give 5.5.
  xal::matprodtr("s", "a", r);
  EXPECT_EQ(r, 0.0);
  xal::matprodtr("a", "s", r);
  EXPECT_EQ(r, 0.0);
  xal::matprodtr("a", "a", r);
  EXPECT_NEAR(r, dense_dot(fa, fa), 1e-14);
  // Only the diagonal of q meets a nonzero element of d: 2 - 2 + 4.5 = 4.5, in either order of the
  // factors.
  xal::matprodtr("q", "d", r);
  EXPECT_NEAR(r, 1 * 2 + 2 * -1 + 1.5 * 3, 1e-15);
  xal::matprodtr("d", "q", r);
  EXPECT_NEAR(r, 1 * 2 + 2 * -1 + 1.5 * 3, 1e-15);
  xal::matprodtr("s", "q", r);
  EXPECT_NEAR(r, dense_dot(fs, wq), 1e-14);
  xal::matprodtr("a", "q", r);  // unfolded as the products unfold it
  EXPECT_NEAR(r, dense_dot(fa, wq), 1e-14);
  EXPECT_EQ(xal::mataddr("XW7862&z"), -1);
  xal::matprodtr("d", "d", r);
  EXPECT_EQ(r, 14.0);

  xal::matdef("r34", 'r', 3, 4);
  expect_stop([] { double t; xal::matprodtr("q", "r34", t); }, 1, "matprodtr",
              "multiplication is impossible or matrix is not symmetrical", 3, 3);
  xal::matdef("v1", 'v', 3, 1);
  xal::matdef("v2", 'v', 3, 1);
  // The vectors agree in length, but a v is refused as such, with its own error number.
  expect_stop([] { double t; xal::matprodtr("v1", "v2", t); }, 2, "matprodtr",
              "scalar product with a vector is not formed");
}

TEST_F(MatRecords, Traces) {
  xal::matdef("s", 's', 3, 3);
  // The diagonal of a packed matrix is at words 1, 3 and 6, so the trace is 1 + 3 + 6 = 10. The
  // large values are off the diagonal and would show up at once if they were counted.
  put("s", {1, 20, 3, 40, 50, 6});
  double t = 0;
  xal::mattrace("s", t);
  EXPECT_EQ(t, 10.0);
  xal::matdef("q", 'q', 2, 2);
  put("q", {1, 5, 7, 2});
  xal::mattrace("q", t);
  EXPECT_EQ(t, 3.0);
  xal::matdef("d", 'd', 2, 2);
  put("d", {4, 5});
  xal::mattrace("d", t);
  EXPECT_EQ(t, 9.0);
  xal::matdef("r", 'r', 2, 3);
  expect_stop([] { double x; xal::mattrace("r", x); }, 1, "mattrace", "matrix is not symmetrical",
              2, 3);
}

TEST_F(MatRecords, TapeRoundTripIsExact) {
  xal::io::OpenSpec spec;
  spec.form = xal::io::Form::Unformatted;
  // The file is opened unformatted before tapeinit; binary records are what makes an exact
  // comparison possible.
  ASSERT_EQ(xal::io::open(11, (dir / "job.11").string(), spec), 0);
  xal::tapeinit();
  std::mt19937 gen(1);
  std::uniform_real_distribution<double> u(-1e3, 1e3);
  const std::tuple<const char*, char, int, int> shapes[] = {
      {"q", 'q', 5, 5}, {"s", 's', 6, 6}, {"a", 'a', 4, 4}, {"r", 'r', 3, 7},
      {"d", 'd', 9, 9}, {"v", 'v', 11, 1}};
  std::vector<Vec> saved;
  for (const auto& [name, shape, n, m] : shapes) {
    xal::matdef(name, shape, n, m);
    Vec w(info(name).length);
    // Dividing by 7 gives values that in general use all bits of the fraction, so a loss of
    // precision on the way would be seen.
    for (auto& x : w) x = u(gen) / 7.0;
    put(name, w);
    saved.push_back(w);
    xal::matwrite(name, 1, 0, std::string("rec_") + name);
  }
  // Clears the matrices after all of them are written, so that the values compared below can only
  // come from the tape.
  for (const auto& [name, shape, n, m] : shapes) xal::matzero(name);
  int k = 0;
  for (const auto& [name, shape, n, m] : shapes) {
    xal::matread(name, 1, std::string("rec_") + name);
    const Vec got = contents(name);
    ASSERT_EQ(got.size(), saved[k].size());
    // Compares the bytes, not the values: no tolerance is allowed, and even 0 and -0 would count
    // as different.
    EXPECT_EQ(std::memcmp(got.data(), saved[k].data(), got.size() * sizeof(double)), 0) << name;
    ++k;
  }
}

}  // namespace
