// The checkpoint, the dispatcher's rules, the large-molecule step.
//   OptChk.RecordSets       the records each kind of optimisation writes
//   OptChk.RoundTrip        every item read back bit for bit (also the
//                           empty primitive arrays of Cartesian "rege=all")
//   OptChk.Refusals         another molecule, other symbols, a size beyond
//                           the set-up's room, counts of the records below 0
//                           or beyond the arrays, fingerprint sizes of
//                           2147483647 or below 0, a file that is cut short
//   Dispatch.Rules          the steepest-descent request, the GDIIS and
//                           update defaults
//   OptBfgs.Steps           cycle 1 on a unit matrix, the inverse BFGS update
//                           against its closed form, the skipped update
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/pool.h"
#include "optimizer/jobs/optstate.h"
#include "optimizer/intcoords/tests/intctest.h"
#include "tests/support/xaltest.h"

namespace {

using Vec = std::vector<double>;

// Writes optimisation states to job.optchk, reads them back, and damages single values in the file
// or the state to see each one refused by name. A state's arrays are views into a pool block:
// make() completes the sizes, takes the block and lays the arrays out, then fill() gives them
// contents the reader accepts. Reading needs a second state made beforehand, because the file is
// checked against the room of that set-up. The remaining tests cover the choice of step and update
// defaults and the BFGS step on small vectors with known results.
class OptChk : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xal::setchval("jobname", "job");
    // The pool has to exist before the first make(), and it must hold the blocks of all states a
    // test creates, as nothing here returns them unless a PoolMark does.
    xaltest::alloc_pool(400000);
  }
  // A state of the sizes z, laid out in a new block of the pool.
  static void make(xal::OptState& s, const xal::OptSizes& z) {
    // The sizes are completed in the state's own copy. The caller's z keeps its raw inputs and can
    // serve for further states, which matters because opt_sizes rewrites some of them.
    s.sz = z;
    xal::opt_sizes(s.sz);
    xal::PoolWord first = 0;
    xal::getmem(s.sz.needed, first);
    // The layout needs the final sizes and the first word of the block, hence the order: sizes,
    // memory, arrays. Symbols are set last, since they have no entries before the layout.
    xal::opt_layout(s, first);
    for (int a = 0; a < s.sz.N; ++a) s.symbols[std::size_t(a)] = a == 0 ? "O       " : "H       ";
  }
  static xal::OptSizes sizes(int optcoord, int regen = 0) {
    xal::OptSizes z;
    z.M = z.N = 3;
    z.optcoord = optcoord;
    z.regen = regen;
    // This is the bound on primitives, not their number; fill() uses 8 of the 12. A Cartesian pass
    // turns the bound into 0 unless its set-up keeps it.
    z.P = 12;
    if (optcoord == 2) z.Z = 4;  // three atoms and a dummy line
    return z;
  }
};

// Every array of the state filled with numbers of a seed.
void fill(xal::OptState& s, unsigned seed) {
  // A fixed seed gives the same numbers on each run with the same library, so a failing comparison
  // can be repeated.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  for (auto* v : {&s.xc, &s.xold, &s.charges, &s.masses, &s.grad, &s.gold, &s.hessc, &s.dxc, &s.modevec,
                  &s.intval, &s.gint, &s.goldint, &s.hint, &s.dint, &s.pwt, &s.pref, &s.pval, &s.umat,
                  &s.pmat, &s.zval, &s.zpar2, &s.rcon, &s.ehist, &s.chist, &s.wcomp, &s.symops, &s.diisx,
                  &s.diisg})
    for (double& x : *v) x = u(rng);
  // These are only placeholders that differ from one another. Entries the reader checks are drawn
  // again further down within their permitted ranges, so those lines must stay after this loop.
  for (auto* v : {&s.mollist, &s.book, &s.ic, &s.ptype, &s.patoms, &s.ziz, &s.zmap, &s.ictyp, &s.iconat,
                  &s.icskip, &s.ncompv, &s.icompv, &s.icflag, &s.ifix, &s.dumatoms, &s.unique, &s.atimage})
    for (int& x : *v) x = int(rng() % 97);
  // The counters get different values, ncycle 3, ndeg 4, nfree 5 up to nosc 14, so that two fields
  // exchanged between writer and reader would show in the comparison.
  int k = 0;
  for (int* c : {&s.ncycle, &s.ndeg, &s.nfree, &s.ncint, &s.ndiis, &s.nprim, &s.backflag, &s.nzvar, &s.npold,
                 &s.iunit, &s.lagcyc, &s.nosc})
    *c = 3 + k++;
  // The counts the reader checks against the sizes stay within them.
  s.ncint = std::min(s.ncint, s.sz.C);
  // A subspace of -1 or 0 must give no history, hence the inner max. With room for 4 the value 7
  // becomes 4.
  s.ndiis = std::min(s.ndiis, std::max(s.sz.g, 0));
  s.nprim = std::min(s.nprim, s.sz.P);
  s.npold = std::min(s.npold, s.sz.P);
  s.nzvar = std::min(s.nzvar, 3 * s.sz.Z);
  // From here the counts that the sizes fix replace the running numbers, so that the state agrees
  // with the arrays it was laid out with.
  s.natoms = s.sz.N;
  s.ndum = s.sz.ndum;
  s.nfix = s.sz.nfix;
  s.ncons = s.sz.ncons;
  s.ncomp = s.sz.ncomp;
  s.ncprim = s.sz.ncprim;
  s.ncons_user = s.ncons;
  s.losc = true;
  s.eold = -76.0107465085;
  for (auto* v : {&s.charges, &s.masses})
    for (double& x : *v) x = std::abs(x);
  // The options record of an options file without keywords; atoms, types
  // and flags within what the reader takes.
  xal::RdOPTKEY(s.opt);
  // Reading the option defaults resets the whole record, so these two entries have to be set after
  // it to agree with the state's sizes.
  s.opt[xal::opt::optcoord] = s.sz.optcoord;
  s.opt[xal::opt::regenerate] = s.sz.regen;
  // Primitives and constraints may refer to dummy atoms too, so their atom numbers run from 1 to
  // natoms + ndum, for example 1 to 4 with three atoms and one dummy.
  const int ntot = s.natoms + s.ndum;
  for (int& x : s.ptype) x = 1 + int(rng() % 7);
  for (auto* v : {&s.patoms, &s.iconat, &s.icompv}) for (int& x : *v) x = 1 + int(rng() % unsigned(ntot));
  for (int& x : s.ictyp) x = 1 + int(rng() % 7);
  // A component takes five integers, its type first and then its atoms. The line above filled all
  // five as atoms, so the type entries are overwritten here.
  for (std::size_t c = 0; c < std::size_t(s.ncprim); ++c) s.icompv[5 * c] = 1 + int(rng() % 7);
  for (auto* v : {&s.icskip, &s.ifix}) for (int& x : *v) x = int(rng() % 2);
  // Numbers of primitives, with 0 allowed: nprim = 8 gives 0 to 8. This relies on nprim having
  // been cut to the bound already.
  for (auto* v : {&s.book, &s.icflag}) for (int& x : *v) x = int(rng() % unsigned(s.nprim + 1));
  // The component counts of the composites must fit the ncprim components there are, so the first
  // composite takes them all.
  std::fill(s.ncompv.begin(), s.ncompv.end(), 0);
  if (s.ncomp > 0) s.ncompv[0] = s.ncprim;
  for (int& x : s.dumatoms) x = int(rng() % unsigned(s.natoms + 1));
  // The leading ndum entries are the types of the dummy atoms, 1 to 3. The other entries are atom
  // numbers or 0 and keep the values of the line above.
  for (int d = 0; d < s.ndum; ++d) s.dumatoms[std::size_t(d)] = 1 + int(rng() % 3);
  // The running number 9 given above lies outside the -1 to 1 the reader takes for this flag.
  s.backflag = -1;
  s.iunit = 1;
  // The z-matrix flags begin after two entries per atom. The size is tested first because a layout
  // without a z-matrix has no such entry.
  if (s.zmap.size() > 2 * std::size_t(s.natoms)) s.zmap[2 * std::size_t(s.natoms)] = -1;
  // Five letters, one digit and two blanks make exactly eight characters; the remainder by 10
  // keeps the number to one digit.
  for (std::string& t : s.ztext) t = "ZTEXT" + std::to_string(k++ % 10) + "  ";
  for (std::string& t : s.zsym) t = "h1      ";
  for (std::string& t : s.zvname) t = "rch     ";
}

// Compares bytes, so even the sign of a zero counts. The first span may be shorter but not longer
// than the second: pass the part that was saved first, cut with first() where the array has more
// room than contents.
template <class T>
bool same(std::span<T> a, std::span<T> b) {
  return a.size() <= b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

TEST_F(OptChk, RecordSets) {
  struct Case {
    const char* what;
    int optcoord, regen, nfix, ndum, ncons, ncomp, contype, g;
    std::vector<int> records;
  };
  // Record 1 is in every set. Internal coordinates of either kind add 8 and 12, delocalised ones
  // also 9 and 10, and regeneration adds 11. Constraints bring 5; composites with Lagrange
  // multipliers bring 6 and 7 as well, while penalty functions stay with 5.
  const Case cases[] = {
      {"Cartesian, nothing else", 0, 0, 0, 0, 0, 0, 0, 0, {1}},
      {"delocalised", -1, 0, 0, 0, 0, 0, 0, 0, {1, 8, 9, 10, 12}},
      {"delocalised, regenerated", 1, 1, 0, 0, 0, 0, 0, 0, {1, 8, 9, 10, 11, 12}},
      {"z-matrix", 2, 0, 0, 0, 0, 0, 0, 0, {1, 8, 12}},
      {"GDIIS, fixed and dummy atoms", 0, 0, 6, 1, 0, 0, 0, 4, {1, 2, 3, 4}},
      {"constraints with composites, Lagrange", 0, 0, 0, 0, 2, 1, -1, 0, {1, 5, 6, 7}},
      {"penalty functions", 0, 0, 0, 0, 1, 0, 2, 0, {1, 5}},
  };
  for (const Case& c : cases) {
    xal::OptSizes z = sizes(c.optcoord, c.regen);
    z.nfix = c.nfix, z.ndum = c.ndum, z.ncons = c.ncons, z.ncomp = c.ncomp, z.ncprim = 2 * c.ncomp, z.g = c.g;
    xal::OptState s;
    make(s, z);
    fill(s, 1);
    // Set after fill(), which resets the options; set earlier, the constraint type would be lost
    // and the multiplier case would give another list.
    s.opt[xal::opt::contype] = c.contype;
    EXPECT_EQ(xal::optchk_records(s), c.records) << c.what;
  }
}

TEST_F(OptChk, RoundTrip) {
  // Cartesian coordinates with "rege=all" write the primitive Hessian's
  // record with no primitives: an empty array.
  for (auto [oc, regen] : {std::pair{0, 0}, {0, 2}, {-1, 2}, {2, 0}}) {
    xal::OptSizes z = sizes(oc, regen);
    z.nfix = 3, z.ndum = 1, z.ncons = 2, z.ncomp = 1, z.ncprim = 2, z.g = 4;
    xal::OptState a, b;
    make(a, z);
    make(b, z);
    // Only the first state is filled. Whatever the second one holds after the read must have come
    // from the file.
    fill(a, 7);
    a.opt[xal::opt::contype] = 1;
    xal::optchk_write(a);
    ASSERT_TRUE(xal::optchk_read(b)) << oc;
    for (auto [x, y] : {std::pair{&a.ncycle, &b.ncycle}, {&a.natoms, &b.natoms}, {&a.ndeg, &b.ndeg},
                        {&a.nfree, &b.nfree}, {&a.ndum, &b.ndum}, {&a.nfix, &b.nfix}, {&a.ncons, &b.ncons},
                        {&a.ncint, &b.ncint}, {&a.ncomp, &b.ncomp}, {&a.ncprim, &b.ncprim},
                        {&a.ndiis, &b.ndiis}, {&a.lagcyc, &b.lagcyc}, {&a.nosc, &b.nosc},
                        {&a.ncons_user, &b.ncons_user}})
      EXPECT_EQ(*x, *y) << oc;
    // A Cartesian checkpoint has no internal-coordinate records, so these arrays can be compared
    // only for the other choices.
    if (oc != 0) {
      EXPECT_EQ(a.nzvar, b.nzvar);
      EXPECT_TRUE(same(a.intval, b.intval) && same(a.hint, b.hint) && same(a.dint, b.dint) &&
                  same(a.zval, b.zval) && same(a.ziz, b.ziz) && same(a.zmap, b.zmap) && same(a.zpar2, b.zpar2));
      EXPECT_EQ(a.zsym, b.zsym);
      EXPECT_EQ(a.zvname, b.zvname);
    }
    if (oc == -1) {
      EXPECT_EQ(a.nprim, b.nprim);
      EXPECT_EQ(a.npold, b.npold);
      EXPECT_EQ(a.iunit, b.iunit);
      EXPECT_TRUE(same(a.ptype, b.ptype) && same(a.patoms, b.patoms) && same(a.pwt, b.pwt) &&
                  same(a.pref, b.pref) && same(a.pmat, b.pmat));
      // Only the 9 x 12 block, nine coordinates by the bound of twelve primitives, is compared;
      // the writer's array may have more room than that.
      EXPECT_TRUE(same(a.umat.first(9 * 12), b.umat));
    }
    EXPECT_EQ(a.opt.v, b.opt.v);
    EXPECT_EQ(std::memcmp(&a.eold, &b.eold, sizeof(double)), 0);
    EXPECT_EQ(a.losc, b.losc);
    EXPECT_EQ(a.symbols, b.symbols);
    EXPECT_EQ(a.ztext, b.ztext);
    EXPECT_TRUE(same(a.xc, b.xc) && same(a.xold, b.xold) && same(a.grad, b.grad) && same(a.gold, b.gold) &&
                same(a.hessc, b.hessc) && same(a.dxc, b.dxc) && same(a.modevec, b.modevec) &&
                same(a.book, b.book))
        << oc;
    // The arrays have room for dummy atoms too, but the comparison covers just the three real
    // atoms.
    EXPECT_TRUE(same(a.charges.first(3), b.charges) && same(a.masses.first(3), b.masses));
    EXPECT_TRUE(same(a.diisx, b.diisx) && same(a.diisg, b.diisg) && same(a.ifix, b.ifix) &&
                same(a.dumatoms, b.dumatoms));
    EXPECT_TRUE(same(a.ictyp, b.ictyp) && same(a.rcon, b.rcon) && same(a.iconat, b.iconat) &&
                same(a.icskip, b.icskip) && same(a.ehist, b.ehist) && same(a.chist, b.chist));
    EXPECT_TRUE(same(a.ncompv, b.ncompv) && same(a.icompv, b.icompv) && same(a.icflag, b.icflag) &&
                same(a.wcomp, b.wcomp));
    // Written beside and renamed over: no scratch copy is left.
    EXPECT_FALSE(std::filesystem::exists("job.tempppxx"));
  }
}

TEST_F(OptChk, Refusals) {
  xal::OptState a;
  xal::OptSizes z = sizes(-1);
  z.ncons = 2;
  make(a, z);
  fill(a, 3);
  xal::optchk_write(a);
  const std::string head = "The checkpoint job.optchk ";
  struct Case {
    const char* what;
    std::function<void(xal::OptSizes&, xal::OptState&)> change;
    std::string msg;
  };
  const Case cases[] = {
      {"another molecule", [](xal::OptSizes& s, xal::OptState&) { s.M = s.N = 4; },
       head + "is of 3 atoms, this job has 4"},
      {"another symbol", [](xal::OptSizes&, xal::OptState& s) {
         // The change also runs before make(), when the state has no symbols yet; without this
         // test it would index an empty list.
         if (!s.symbols.empty()) s.symbols[1] = "F       ";
       },
       head + "names atom 2 \"H       \", this job \"F       \""},
      {"fewer constraint slots", [](xal::OptSizes& s, xal::OptState&) { s.ncons = 0; },
       head + "needs more room than the options give (coordinates, constraints, primitives, z-matrix or GDIIS)"},
      {"a smaller primitive bound", [](xal::OptSizes& s, xal::OptState&) { s.P = 6; },
       head + "needs more room than the options give (coordinates, constraints, primitives, z-matrix or GDIIS)"},
  };
  for (const Case& c : cases) {
    // A working copy, because the change edits the sizes and z must stay as written. The first
    // call of the change shapes the set-up; the second matters only where it edits the state,
    // since make() has filled the symbols in between.
    xal::OptSizes zz = z;
    xal::OptState b;
    c.change(zz, b);  // the sizes of the set-up
    make(b, zz);
    c.change(zz, b);  // what the pass read
    intctest::expect_fatal([&] { xal::optchk_read(b); }, 1, "OPTIMIZE module",
                           c.msg + "; delete it to start anew");
  }
  // Counts of the state beyond what the arrays of the set-up hold, or
  // below 0 (patched into record 1, whose counts open it after the
  // fingerprint of 7 integers and 3 symbols).
  struct CountCase {
    const char* what;
    std::function<void(xal::OptState&)> change;  // before the state is written
    int field;                                   // else: record 1's integer `field` patched ...
    int value;                                   // ... to value
    std::string msg;
  };
  // The upper limits are the sizes of the set-up: 3 min(3 + 10, 2 x 3) = 18 coordinates, 2 + 1 = 3
  // constraint slots, 12 primitives and three z-matrix variables for each of 3 lines. Cases with a
  // function change the state before it is written; the others patch an integer in the file.
  const CountCase counts[] = {
      {"a cycle before the set-up", nullptr, 0, -2, "holds its cycle -2, outside -1 to 2147483646"},
      {"more coordinates than the arrays hold", nullptr, 2, 1000000, "holds its coordinate count 1000000, outside 0 to 18"},
      {"a negative dummy atom count", nullptr, 4, -1, "holds its dummy atom count -1, outside 0 to 0"},
      {"a negative constraint count", nullptr, 6, -3, "holds its constraint count -3, outside 0 to 3"},
      {"more constraint coordinates than constraint slots", nullptr, 7, 4,
       "holds its count of constraint coordinates 4, outside 0 to 3"},
      {"a negative composite count", nullptr, 8, -1, "holds its composite count -1, outside 0 to 0"},
      {"a GDIIS history without a subspace", [](xal::OptState& s) { s.ndiis = 1; }, 0, 0,
       "holds its GDIIS history 1, outside 0 to 0"},
      {"an unknown coordinate choice", [](xal::OptState& s) { s.opt[xal::opt::optcoord] = 7; }, 0, 0,
       "holds its coordinate choice 7, outside -2 to 4"},
      {"more primitives than the bound", [](xal::OptState& s) { s.nprim = 13; }, 0, 0,
       "holds its primitive count 13, outside 0 to 12"},
      {"more z-matrix variables than three a line", [](xal::OptState& s) { s.nzvar = 10; }, 0, 0,
       "holds its z-matrix variable count 10, outside 0 to 9"},
  };
  for (const CountCase& c : counts) {
    SCOPED_TRACE(c.what);
    xal::OptState w;
    make(w, z);
    fill(w, 5);
    // The change has to follow fill(), which would cut the count back to its limit.
    if (c.change) c.change(w);
    xal::optchk_write(w);
    if (!c.change) {
      // Opening for input and output together keeps the file's contents; an output stream alone
      // would empty it.
      std::fstream f("job.optchk", std::ios::in | std::ios::out | std::ios::binary);
      const std::streamoff fingerprint = 7 * 4 + 3 * 8;
      // The offset skips the fingerprint's leading length, its 52 bytes and its trailing length,
      // then the length of record 1: 8 + 52 + 8 + 8 = 76. Field 4, the dummy atom count, thus
      // starts at byte 92. Overwriting four bytes leaves the record lengths valid, so the value
      // alone is at fault.
      f.seekp(8 + fingerprint + 8 + 8 + 4 * c.field);
      f.write(reinterpret_cast<const char*>(&c.value), 4);
    }
    xal::OptState b;
    make(b, z);
    intctest::expect_fatal([&] { xal::optchk_read(b); }, 1, "OPTIMIZE module",
                           head + c.msg + "; delete it to start anew");
  }
  // Sizes of the fingerprint (7 integers after the record's length)
  // damaged: a count of 2147483647 or below 0 is refused naming the file,
  // nothing is sized by it.
  struct PrintCase {
    const char* what;
    int field, value;
    std::string msg;
  };
  const std::string room = "needs more room than the options give (coordinates, constraints, primitives, "
                           "z-matrix or GDIIS)";
  // The atom count sets how many symbols follow it, so a damaged one makes the fingerprint itself
  // unreadable. The other sizes can still be read and are compared with the room of the set-up,
  // and the count of the deck's constraints has a range of its own.
  const PrintCase prints[] = {
      {"atoms", 0, 2147483647, "cannot be read"},
      {"coordinates", 1, 2147483647, room},
      {"constraint slots", 2, 2147483647, room},
      {"primitives", 3, 2147483647, room},
      {"z-matrix lines", 4, 2147483647, room},
      {"a negative z-matrix size", 4, -1, "cannot be read"},
      {"GDIIS subspace", 5, 2147483647, room},
      {"the deck's constraints", 6, 2147483647, "holds its count of the deck's constraints 2147483647, outside 0 to 3"},
      {"a negative count of the deck's constraints", 6, -1, "holds its count of the deck's constraints -1, outside 0 to 3"},
  };
  for (const PrintCase& c : prints) {
    SCOPED_TRACE(c.what);
    // The file is written anew for each case, as the damage of the previous case is still in it.
    // State a itself is left unchanged throughout.
    xal::optchk_write(a);
    {
      std::fstream f("job.optchk", std::ios::in | std::ios::out | std::ios::binary);
      // The seven integers open the first record, so only its 8-byte length has to be skipped:
      // field 5 starts at byte 28.
      f.seekp(8 + 4 * c.field);
      f.write(reinterpret_cast<const char*>(&c.value), 4);
    }
    xal::OptState b;
    make(b, z);
    intctest::expect_fatal([&] { xal::optchk_read(b); }, 1, "OPTIMIZE module",
                           head + c.msg + "; delete it to start anew");
  }
  // Puts an undamaged file back, so that the cut below is the only thing wrong with it.
  xal::optchk_write(a);

  // A file cut short (inside its last record of the state: the origin
  // record after it is 164 bytes and its two 8-byte lengths).
  const auto size = std::filesystem::file_size("job.optchk");
  // The 180 bytes take off the origin record whole, and 100 more end the file inside record 12,
  // the last one of a delocalised state. The reader names that record.
  std::filesystem::resize_file("job.optchk", size - 180 - 100);
  xal::OptState b;
  make(b, z);
  intctest::expect_fatal([&] { xal::optchk_read(b); }, 1, "OPTIMIZE module",
                         head + "ends before record 12; delete it to start anew");
  // No file is not an error: the reader returns false and the caller starts from the beginning,
  // whereas a damaged file stops the run.
  std::filesystem::remove("job.optchk");
  EXPECT_FALSE(xal::optchk_read(b)) << "no checkpoint: a new optimisation";
}

TEST_F(OptChk, ValueRefusals) {
  // What the records hold, against the molecule (3 atoms and a dummy atom),
  // the reader's option ranges and the numbers: each refused naming the
  // file, before anything of the state is used.
  xal::OptSizes z = sizes(-1);
  // These sizes fix the limits in the messages below: atoms 1 to 4 with the dummy atom, two
  // components, a GDIIS history of 4. The followed mode stays limited to 9, as the dummy atom adds
  // no coordinates there.
  z.nfix = 3, z.ndum = 1, z.ncons = 2, z.ncomp = 1, z.ncprim = 2, z.g = 4;
  const double nan = std::nan(""), inf = HUGE_VAL;
  using S = xal::OptState;
  struct Case {
    const char* what;
    std::function<void(S&)> change;
    std::string msg;
  };
  // Indices in the messages count from 1. A primitive has four atom entries, so patoms[9] belongs
  // to primitive 3. Cases that also set a type do so because fill() draws types at random. The
  // value 1e300 is printed as 0.1000+301, the Fortran form that drops the E for a three-digit
  // exponent. The last case needs its flag and option as well, since the atom of a z-matrix line
  // is checked when it will be used.
  const Case cases[] = {
      {"a primitive on atom 1000000", [](S& s) { s.patoms[0] = 1000000; },
       "holds its primitive 1 on the atom 1000000, outside 1 to 4"},
      {"a primitive on atom 0", [](S& s) { s.ptype[2] = 1, s.patoms[9] = 0; },
       "holds its primitive 3 on the atom 0, outside 1 to 4"},
      {"a primitive of an unknown type", [](S& s) { s.ptype[1] = 8; }, "holds its primitive 2 of the type 8"},
      {"a coordinate that is not a number", [nan](S& s) { s.xc[4] = nan; },
       "holds a value in record 1 that is not a finite number"},
      {"an infinite previous energy", [inf](S& s) { s.eold = -inf; },
       "holds a value in record 1 that is not a finite number"},
      {"an internal Hessian element that is not a number", [nan](S& s) { s.hint[5] = nan; },
       "holds a value in record 8 that is not a finite number"},
      {"a constraint target that is not a number", [nan](S& s) { s.rcon[1] = nan; },
       "holds a value in record 5 that is not a finite number"},
      {"a coordinate job.coord cannot hold", [](S& s) { s.xc[7] = -2e4; },
       "holds its coordinate 8 as -0.2000E+05, outside -1e4 to 1e4"},
      {"a dummy atom's coordinate of 1e300", [](S& s) { s.xc[10] = 1e300; },
       "holds its coordinate 11 as 0.1000+301, outside -1e4 to 1e4"},
      {"a negative mass", [](S& s) { s.masses[2] = -1.0; }, "holds its atomic mass 3 as -0.1000E+01, outside 0 to 1e4"},
      {"a z-matrix value of 1e5", [](S& s) { s.zval[3] = 1e5; },
       "holds its z-matrix value 4 as 0.1000E+06, outside -1e4 to 1e4"},
      {"a gradient tolerance of 0", [](S& s) { s.opt[xal::opt::gtol] = 0; },
       "holds its option $gtol as 0 in the record's units, where the options file allows 1 and more"},
      {"a cycle limit of 0", [](S& s) { s.opt[xal::opt::optcycle] = 0; },
       "holds its option $optcycle as 0 in the record's units, where the options file allows 1 and more"},
      {"a step size of 0", [](S& s) { s.opt[xal::opt::stepsize] = 0; },
       "holds its option $stepsize as 0 in the record's units, where the options file allows 1 and more"},
      {"a near-linear limit beyond 180 degrees", [](S& s) { s.opt[xal::opt::linear] = 190; },
       "holds its option $linear as 190 in the record's units, where the options file allows 150 to 180"},
      {"an update code of 6", [](S& s) { s.opt[xal::opt::update] = 6; },
       "holds its option $update as 6 in the record's units, where the options file allows -1 to 5"},
      {"a Hessian state of 3", [](S& s) { s.opt[xal::opt::hessian] = 3; },
       "holds its option $hessian as 3 in the record's units, where the options file allows -3 to 2"},
      {"a flag of 2", [](S& s) { s.opt[xal::opt::transition_state] = 2; },
       "holds its option $transition as 2 in the record's units, where the options file allows 0 to 1"},
      {"a followed mode beyond the 9 coordinates", [](S& s) { s.opt[xal::opt::mode] = 10; },
       "holds its option $mode as 10 in the record's units, where the options file allows 0 to 9"},
      {"a GDIIS subspace beyond the history's room", [](S& s) { s.opt[xal::opt::gdiis] = 5; },
       "holds a GDIIS subspace of 5, beyond the 4 the options give room for"},
      {"a fixed-coordinate flag of 2", [](S& s) { s.ifix[7] = 2; },
       "holds its fixed-coordinate flag 8 as 2, outside 0 to 1"},
      {"a dummy atom of type 4", [](S& s) { s.dumatoms[0] = 4; }, "holds the type of its dummy atom 1 as 4, outside 1 to 3"},
      {"a dummy atom on atom 4", [](S& s) { s.dumatoms[2] = 4; }, "holds an atom of its dummy atom 1 as 4, outside 0 to 3"},
      {"a constraint of type 0", [](S& s) { s.ictyp[1] = 0; }, "holds its constraint 2 of the type 0"},
      {"a constraint on atom -1", [](S& s) { s.ictyp[0] = 2, s.iconat[1] = -1; },
       "holds its constraint 1 on the atom -1, outside 1 to 4"},
      {"a composite of 3 of the 2 components", [](S& s) { s.ncompv[0] = 3; },
       "holds composite constraint 1 of 3 components, outside 1 to 2"},
      {"a component on atom 5", [](S& s) { s.icompv[5] = 1, s.icompv[7] = 5; },
       "holds its composite component 2 on the atom 5, outside 1 to 4"},
      {"a constraint primitive beyond the primitives", [](S& s) { s.book[1] = s.nprim + 1; },
       "holds the primitive of its constraint 2 as 9, outside 0 to 8"},
      {"a component primitive beyond the primitives", [](S& s) { s.icflag[0] = 100; },
       "holds the primitive of its composite component 1 as 100, outside 0 to 8"},
      {"a back-transformation flag of 5", [](S& s) { s.backflag = 5; },
       "holds its backtransformation flag 1 as 5, outside -1 to 1"},
      {"a z-matrix flag of 2", [](S& s) { s.zmap[6] = 2; }, "holds its z-matrix flag 1 as 2, outside -1 to 1"},
      {"a z-matrix line's atom beyond the molecule, used without the full back-transformation",
       [](S& s) { s.opt[xal::opt::backtrans] = 0, s.zmap[6] = 1, s.zmap[1] = 4; },
       "holds the atom of its z-matrix line 2 as 4, outside 1 to 3"},
  };
  const std::string head = "The checkpoint job.optchk ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared ahead of the states, the mark is destroyed after them, so their blocks are released
    // only when no view into them is left.
    const xal::PoolMark mark;  // the states' blocks go back after each case
    S w;
    make(w, z);
    fill(w, 11);
    // fill() leaves fractions and large numbers in these entries. Here they become the atoms 1, 2,
    // 3 and 3, 2, 1, so that a z-matrix case fails on its own change and not on a leftover.
    for (int k = 0; k < 3; ++k) w.zpar2[std::size_t(k)] = 1 + k;
    for (int k = 0; k < 3; ++k) w.zmap[std::size_t(k)] = 3 - k;
    {
      // Unchanged, the state is read back.
      xal::optchk_write(w);
      S b;
      make(b, z);
      // This read ties the refusal that follows to the change alone: the same state without it is
      // accepted.
      ASSERT_TRUE(xal::optchk_read(b));
    }
    c.change(w);
    xal::optchk_write(w);
    S b;
    make(b, z);
    intctest::expect_fatal([&] { xal::optchk_read(b); }, 1, "OPTIMIZE module",
                           head + c.msg + "; delete it to start anew");
  }
  // Record 1's symbols (after its 10 counts) other than the fingerprint's:
  // they would be written to job.coord.
  S w;
  make(w, z);
  fill(w, 11);
  xal::optchk_write(w);
  {
    std::fstream f("job.optchk", std::ios::in | std::ios::out | std::ios::binary);
    // The closing 16 covers the 8-byte length of record 1 and its first symbol, so with the 40
    // bytes of counts the second symbol starts at byte 124.
    f.seekp(8 + (7 * 4 + 3 * 8) + 8 + 10 * 4 + 16);  // the second symbol
    // Exactly eight bytes: the letter, the byte e3 and six blanks. The fingerprint still says "H",
    // so the check against the job passes and only the comparison within the file can catch this.
    f.write("h\xe3      ", 8);
  }
  S b;
  make(b, z);
  intctest::expect_fatal([&] { xal::optchk_read(b); }, 1, "OPTIMIZE module",
                         head + "names atom 2 \"h\xe3      \" in record 1, \"H       \" before; delete it to start anew");
}

TEST(Dispatch, Rules) {
  // Two atoms, gradient (0.6, 0, 0, -0.6, 0, 0): sqrt(0.72 / 2) = 0.6, over
  // the atoms, not the six components.
  const double g[] = {0.6, 0, 0, -0.6, 0, 0};
  double rms = 0;
  EXPECT_TRUE(xal::steepest_descent(2, g, 0.3, false, rms));
  // Averaged over the six components the value would be 0.346, also above 0.3. The previous line
  // would pass with either, so this check is the one that tells them apart.
  EXPECT_DOUBLE_EQ(rms, 0.6);
  EXPECT_FALSE(xal::steepest_descent(2, g, 0.6, false, rms)) << "equal to stol: none";
  EXPECT_FALSE(xal::steepest_descent(2, g, 0.3, true, rms)) << "never in a transition-state search";

  struct Case {
    const char* what;
    int gdiis_opt, update_opt, ts, ndeg, natoms;
    int gdiis, update;
  };
  // For both options -1 asks for a default, while a GDIIS size of 0 switches it off. The update
  // default depends on the GDIIS size settled first: a transition state gets 5 with GDIIS and 3
  // without.
  const Case cases[] = {
      {"default size, small molecule", -1, -1, 0, 2, 5, 3, 5},
      {"default size, large molecule", -1, -1, 0, 30, 20, 4, 5},
      {"with GDIIS even a transition state updates by 5", -1, -1, 1, 30, 20, 4, 5},
      {"no GDIIS, minimum: BFGS skipping a curvature below 1e-8", 0, -1, 0, 3, 3, 0, 5},
      {"no GDIIS, transition state: the mixture", 0, -1, 1, 3, 3, 0, 3},
      {"given values stay", 6, 2, 0, 3, 3, 6, 2},
  };
  for (const Case& c : cases) {
    xal::optrec o;
    o[xal::opt::gdiis] = c.gdiis_opt;
    o[xal::opt::update] = c.update_opt;
    o[xal::opt::transition_state] = c.ts;
    // Neither 99 is an expected result, so an output that step_defaults leaves untouched is
    // noticed.
    int gd = 99, up = 99;
    xal::step_defaults(o, c.ndeg, c.natoms, gd, up);
    EXPECT_EQ(gd, c.gdiis) << c.what;
    EXPECT_EQ(up, c.update) << c.what;
  }
}

// Gives the BFGS test its own captured output, which is how it tells an updated Hessian from a
// skipped one.
class OptBfgs : public xaltest::FreshJob {};

TEST_F(OptBfgs, Steps) {
  const int n = 3;
  xal::StepOptions o;
  // Tolerances this small keep the steps below from counting as converged.
  o.gtol = o.dtol = 1e-9;
  o.etol = 1e-12;
  o.dmax = 0.3;
  o.iprnt = 3;
  // Cycle 1 on a unit matrix: the step is -g, scaled to dmax.
  Vec B{1, 0, 0, 0, 1, 0, 0, 0, 1}, x{1, 2, 3}, g{0.1, -0.2, 0.05}, gold(3), s(3), y(3), d(3);
  bool cnvgd = true;
  double rmsg = 0;
  // The gradient has length 0.229, below dmax = 0.3, so the step is exactly -g and can be compared
  // without a tolerance.
  xal::optbfgs(1, n, o, false, -1.0, 0.0, x.data(), g.data(), gold.data(), B.data(), s.data(), y.data(),
               d.data(), rmsg, cnvgd);
  EXPECT_EQ(d, (Vec{-0.1, 0.2, -0.05}));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[std::size_t(i)], (Vec{0.9, 2.2, 2.95})[std::size_t(i)], 1e-15);
  const Vec g2{1.0, -2.0, 0.5};
  // This gradient has length 2.29, so the step is cut to 0.3. The coordinates have already moved
  // in the first call, which is why only the step length is checked.
  xal::optbfgs(1, n, o, false, -1.0, 0.0, x.data(), g2.data(), gold.data(), B.data(), s.data(), y.data(),
               d.data(), rmsg, cnvgd);
  EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 0.3, 1e-15);

  // A later cycle: B_new = (1 - r s y^T) B (1 - r y s^T) + r s s^T, r = 1/(y.s).
  const Vec B0{2.0, 0.3, -0.1, 0.3, 1.5, 0.2, -0.1, 0.2, 1.2};
  B = B0;
  const Vec step{0.05, -0.02, 0.03}, gprev{0.2, 0.1, -0.1}, gnow{0.3, 0.06, -0.04};  // y.s > 0
  // On entry d is the step taken in the previous cycle, from which the update is formed; on return
  // it holds the new step. It must therefore be set before each call of a later cycle.
  d = step;
  xal::optbfgs(2, n, o, false, -1.0, -0.9, x.data(), gnow.data(), gprev.data(), B.data(), s.data(), y.data(),
               d.data(), rmsg, cnvgd);
  Vec yv(3);
  double sy = 0;
  // Here y = (0.1, -0.04, 0.06), so y.s = 0.005 + 0.0008 + 0.0018 = 0.0076. That is far above the
  // 1e-8 limit, and the update takes place.
  for (int i = 0; i < 3; ++i) yv[std::size_t(i)] = gnow[std::size_t(i)] - gprev[std::size_t(i)], sy += yv[std::size_t(i)] * step[std::size_t(i)];
  const double r = 1.0 / sy;
  // The left factor of the closed form. The right factor is its transpose, so the sum below uses
  // E(j, l) with the indices in that order.
  auto E = [&](int i, int j) { return (i == j ? 1.0 : 0.0) - r * step[std::size_t(i)] * yv[std::size_t(j)]; };
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double v = r * step[std::size_t(i)] * step[std::size_t(j)];
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) v += E(i, k) * B0[std::size_t(k + 3 * l)] * E(j, l);
      EXPECT_NEAR(B[std::size_t(i + 3 * j)], v, 1e-12) << i << "," << j;
    }
  EXPECT_NE(output().find(" Inverse Hessian updated using BFGS update"), std::string::npos);

  // y.s below 1e-8: no update, a steepest-descent step; exactly 1e-8 updates.
  for (double ys : {0.5e-8, 1e-8}) {
    // Starts the captured output afresh; otherwise the warning of the first value would still be
    // found when the second one is checked.
    TearDown();
    SetUp();
    B = B0;
    // With y = (1, 0.1, 0.1) and a step along the first axis alone, y.s is exactly ys, so the
    // limit itself can be tested.
    d = {ys, 0.0, 0.0};
    const Vec gp{0.0, 0.0, 0.0}, gn{1.0, 0.1, 0.1};
    xal::optbfgs(2, n, o, false, -1.0, -0.9, x.data(), gn.data(), gp.data(), B.data(), s.data(), y.data(),
                 d.data(), rmsg, cnvgd);
    const bool skipped = output().find("**WARNING** Hereditary positive definiteness endangered\n"
                                       " Hessian Update Skipped this cycle\n Taking Steepest Descent Step\n") !=
                         std::string::npos;
    EXPECT_EQ(skipped, ys < 1e-8) << ys;
    EXPECT_EQ(B == B0, ys < 1e-8) << ys;
    if (ys < 1e-8) {
      // The step follows -g and not -B g: the gradient's length is sqrt(1.02) = 1.01, and scaling
      // it to 0.3 gives a first component of -0.297.
      EXPECT_NEAR(d[0], -0.3 / std::sqrt(1.02), 1e-15);
    }
  }
}

}  // namespace
