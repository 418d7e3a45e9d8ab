/*
 * Finds how the symmetry operations permute the localized orbitals and uses that to separate
 * unique orbitals and pairs from their images. lmsymorb fills the table orbimg by testing orbital
 * pairs with lmorbimg; lmuniqmo and equip read it and make the highest number of a set its
 * representative. lmsymdom then follows the records of lmuniqmo to build the domains of the
 * images, so the representatives' domains must be in place first. An nsym of 0 makes lmuniqmo and
 * equip treat all orbitals and pairs as unique.
 */
#include "mp2/local/lmsym.h"

#include <cblas.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/units.h"

namespace xal {

namespace {

constexpr int kOut = 6;

void put(std::string_view s) { io::write_line(kOut, s); }
void say(std::string_view s) { io::write_line(kOut, fmt::ld({s})); }

}  // namespace

int lmorbimg(int o, std::span<const double> sc, const double* C, int nbas, const int* funimg, int op, double tau) {
  const double* co = C + std::size_t(o - 1) * std::size_t(nbas);
  double s = 0.0;
  for (int f = 1; f <= nbas; ++f) {
    // Element f of the image is C(|g|, o) with the sign of g. Summing it against S C(:, j) gives
    // the overlap without building the image vector, and a function with g = 0 adds nothing.
    const int g = funimg[(op - 1) + 7 * (f - 1)];
    if (g == 0) continue;
    const double c = co[std::abs(g) - 1];
    s += (g < 0 ? -c : c) * sc[std::size_t(f - 1)];
  }
  int r = 0;
  // With tau = 0.01, s = 0.995 gives 1, s = -0.995 gives -1 and s = 0.98 gives 0.
  if (std::fabs(s - 1.0) < tau) r = 1;
  if (std::fabs(s + 1.0) < tau) r = -1;
  return r;
}

void lmsymorb(int nbas, int ncorr, int& nsym, const double* C, const double* S, const int* funimg,
              std::span<int> orbimg, int iprint, double tau) {
  const std::size_t nb = std::size_t(nbas), nc = std::size_t(ncorr);
  // The check for missing images relies on this clearing, since 0 is the mark for an orbital that
  // found no partner.
  std::fill_n(orbimg.begin(), nc * std::size_t(nsym), 0);
  if (iprint >= 3) say("Symmetry related orbitals:");
  if (nsym < 1 || ncorr < 1) return;
  // S C once: column j is the S-product of orbital j
  std::vector<double> sc(nb * nc);
  // Forming S C once leaves a single sum over the basis for each test in the loops below.
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, nbas, ncorr, nbas, 1.0, S, nbas, C, nbas, 0.0, sc.data(),
              nbas);
  for (int op = 1; op <= nsym; ++op)
    for (int o = 1; o <= ncorr; ++o)
      for (int j = 1; j <= o; ++j) {
        const int r = lmorbimg(o, std::span<const double>(sc).subspan(std::size_t(j - 1) * nb, nb), C, nbas, funimg,
                               op, tau);
        if (r == 0) continue;
        // One test fills two entries, which holds because an operation of these groups is its own
        // inverse. For o = 5, j = 3 and r = -1, row 5 gets -3 and row 3 gets -5.
        orbimg[std::size_t(o - 1) + nc * std::size_t(op - 1)] = r * j;
        orbimg[std::size_t(j - 1) + nc * std::size_t(op - 1)] = r * o;
      }
  bool missing = false;
  for (int op = 1; op <= nsym; ++op)
    for (int i = 1; i <= ncorr; ++i) {
      const int img = orbimg[std::size_t(i - 1) + nc * std::size_t(op - 1)];
      if (img == 0) {
        put(fmt::ld({"orbital no ", i, " operation ", op, " has no relative"}));
        missing = true;
      }
      if (iprint >= 3) put(fmt::ff("(1X,'Symmetry Op #.:',I4,'  VO ',I4,'  -> ',I4)", {op, i, img}));
    }
  if (!missing) return;
  for (const char* line :
       {"There are orbitals without symmetry equivalent ", "relatives.  The program will stop!",
        "This may happen if you are running the program", "with a non-Abelian symmerty group, if so distort",
        "the geometry to make the point group Abelian.", "", "This may also be  caused by poorly converged ",
        "localization. Each localized orbital must transform", "into itself or one of the other localized orbitals", "",
        "Try rerunning with EQOR=N where N <8 eg 6 or 5", "Rather than stopping we will turn symmetry off",
        "********WARNING   SYMMETRY TURNED OFF***********"})
    say(line);
  // nsym is changed only after all missing images have been listed, because the loops above still
  // use it to size and index orbimg. The table itself stays partly filled.
  nsym = 0;
}

// Walks the orbitals upwards and numbers those that no operation carries to a higher orbital. An
// orbital with a higher image is skipped and keeps 0 until its representative comes up and claims
// it.
void lmuniqmo(std::span<int> records, int ncorr, int nsym, std::span<const int> orbimg, int iprint) {
  const std::size_t nc = std::size_t(ncorr);
  std::fill_n(records.begin(), 2 * nc, 0);
  if (nsym == 0) {
    for (std::size_t i = 0; i < nc; ++i) records[2 * i] = int(i + 1);
    return;
  }
  // The sign of the image is dropped, since only the identity of the orbital matters for grouping.
  const auto img = [&](int i, int op) { return std::abs(orbimg[std::size_t(i - 1) + nc * std::size_t(op - 1)]); };
  int next = 0;
  for (int i = 1; i <= ncorr; ++i) {
    bool higher = false;
    for (int op = 1; op <= nsym; ++op) higher = higher || img(i, op) > i;
    if (higher) continue;
    // Running downwards with the test for 0 records the highest operation that links the two. If
    // operations 2 and 5 both carry orbital 4 into 1, orbital 1 gets -4 and 5, and operation 2
    // then finds the record taken.
    for (int op = nsym; op >= 1; --op) {
      const int k = img(i, op);
      if (k < i && records[2 * std::size_t(k - 1)] == 0) {
        records[2 * std::size_t(k - 1)] = -i;
        records[2 * std::size_t(k - 1) + 1] = op;
      }
    }
    records[2 * std::size_t(i - 1)] = ++next;
  }
  if (iprint < 3) return;
  say("mo list:");
  for (int i = 1; i <= ncorr; ++i) {
    const int f1 = records[2 * std::size_t(i - 1)], f2 = records[2 * std::size_t(i - 1) + 1];
    if (f1 < 0)
      put(fmt::ld({"orbital no ", i, " is related to ", -f1, " symmetry operation ", f2}));
    else
      put(fmt::ld({"orbital no ", i, " is unique orbital # ", f1}));
  }
}

void lmsymdom(std::span<const int> records, const int* funimg, std::span<std::int16_t> lists,
              std::span<std::int16_t> sizes, int ncorr, int ld, int iprint) {
  const std::size_t l = std::size_t(ld);
  for (int i = 1; i <= ncorr; ++i) {
    const int f1 = records[2 * std::size_t(i - 1)];
    // Representatives hold positive numbers and keep their domain. The source u of a copy is
    // itself a representative, so the order of this loop does not matter.
    if (f1 >= 0) continue;
    const int u = -f1, op = records[2 * std::size_t(i - 1) + 1];
    const std::size_t iu = std::size_t(u - 1), ii = std::size_t(i - 1);
    sizes[ii] = sizes[iu];
    // Only the function number is needed, so the sign of funimg is dropped. The mapped list
    // follows the order of the representative's list and need not be ascending. The inner 1-based
    // entry minus 1 selects the column of seven operations.
    for (std::size_t k = 0; k < std::size_t(sizes[iu]); ++k)
      lists[k + ii * l] = std::int16_t(std::abs(funimg[(op - 1) + 7 * (lists[k + iu * l] - 1)]));
    if (iprint >= 3) {
      put(fmt::ld({"local domain for ", i, " constructed from ", u}));
      put(fmt::ld({"symmetry operation ", op}));
      put(fmt::ld({"Dimension: ", int(sizes[ii])}));
      std::vector<fmt::FArg> row;
      for (std::size_t k = 0; k < std::size_t(sizes[ii]); ++k) row.emplace_back(int(lists[k + ii * l]));
      put(fmt::ld(std::span<const fmt::FArg>(row)));
    }
  }
}

namespace {

// Must not return: walk uses q as a 1-based index straight after its check, and a value below 1
// would address memory before pairmult.
[[noreturn]] void wrong_class(int q, int i, int j, int oi, int oj, int op, bool weak) {
  put(fmt::ld({"something is wrong: ", q, i, j, oi, oj, op}));
  for (const char* line : {"This error condition is somtimes encoutered", "when the SCF calculation was done in a previous",
                           "run and the files on /scr/user are not compatible",
                           weak ? "the current MP2 calculation" : "with the current MP2 calculation",
                           "Redo the SCF calcuation and try again"})
    say(line);
  fatalerr(1, "equip", weak ? "not weak" : "not strong");
}

}  // namespace

// Numbers the unique pairs class by class: diagonal strong, off-diagonal strong, then weak. Strong
// and weak pairs share one numbering in pairmult and pairuniq, with the weak ones after the
// strong: for nstrong = 10, weak number 3 is pair 13.
EquipCounts equip(std::span<int> pairmult, std::span<int> pairuniq, int ncorr, std::span<const int> orbimg, int nsym,
                  std::span<const std::int8_t> notstrong, std::span<const int> pairidx, std::span<const int> pairmap,
                  int iprint, std::span<const std::int16_t> weaknum, bool doweak, int nstrong) {
  const std::size_t nc = std::size_t(ncorr);
  const auto at = [nc](int i, int j) { return std::size_t(i - 1) + nc * std::size_t(j - 1); };
  // the weak pairs: those with a number (neglected pairs have none)
  int nw = 0;
  if (doweak)
    for (int i = 1; i <= ncorr; ++i)
      for (int j = 1; j <= i; ++j)
        if (weaknum[at(i, j)] != 0) ++nw;
  const int cleared = nstrong + nw;
  std::fill_n(pairmult.begin(), 2 * std::size_t(cleared), 0);
  std::fill_n(pairuniq.begin(), std::size_t(cleared), 0);
  put(fmt::ld({"s+w", cleared}));
  EquipCounts c;

  if (nsym == 0) {
    for (int p = 1; p <= nstrong; ++p) {
      pairmult[2 * std::size_t(p - 1)] = 1;
      pairuniq[std::size_t(p - 1)] = p;
    }
    c.nsus = nstrong;
    // Here all ncorr diagonal pairs are taken to be strong, so the rest of nstrong is
    // off-diagonal.
    c.nsund = nstrong - ncorr;
    c.nsu = nstrong;
    for (int w = 1; w <= nw; ++w) {
      const int p = nstrong + w;
      pairmult[2 * std::size_t(p - 1)] = 1;
      pairuniq[std::size_t(p - 1)] = p;
    }
    c.nsu += nw;
    return c;
  }

  const auto img = [&](int i, int op) { return orbimg[std::size_t(i - 1) + nc * std::size_t(op - 1)]; };
  int next = 0;
  // one walk of a class: number(i, j) the pair number, image(a, b) the
  // pair number of the image (below 1: not of the class)
  const auto walk = [&](auto&& member, auto&& number, auto&& image, bool weak) {
    for (int i = 1; i <= ncorr; ++i)
      for (int j = 1; j <= i; ++j) {
        if (!member(i, j)) continue;
        const int p = number(i, j);
        bool unique = true;
        for (int op = 1; op <= nsym && unique; ++op) {
          // The images can come with the first number below the second, so pairidx and weaknum
          // must hold their values in both triangles.
          const int q = image(std::abs(img(i, op)), std::abs(img(j, op)));
          if (q < 1) wrong_class(q, i, j, img(i, op), img(j, op), op, weak);
          if (q > p) unique = false;
        }
        if (!unique) continue;
        int m = 1;
        for (int op = nsym; op >= 1; --op) {
          const int q = image(std::abs(img(i, op)), std::abs(img(j, op)));
          if (q < p && pairmult[2 * std::size_t(q - 1)] == 0) {
            pairmult[2 * std::size_t(q - 1)] = -p;
            pairmult[2 * std::size_t(q - 1) + 1] = op;
            ++m;
          }
        }
        pairmult[2 * std::size_t(p - 1)] = m;
        pairuniq[std::size_t(p - 1)] = ++next;
      }
  };
  const auto strong_number = [&](int i, int j) { return pairmap[std::size_t(pairidx[at(i, j)] - 1)]; };
  // Diagonal pairs go first so that their unique numbers precede the off-diagonal ones and the
  // count at diag can be subtracted for nsund.
  walk([&](int i, int j) { return i == j && notstrong[at(i, j)] == 0; }, strong_number, strong_number, false);
  const int diag = next;
  walk([&](int i, int j) { return i != j && notstrong[at(i, j)] == 0; }, strong_number, strong_number, false);
  c.nsus = next;
  c.nsund = next - diag;
  if (doweak) {
    const auto weak_number = [&](int i, int j) {
      const int w = weaknum[at(i, j)];
      // The 0 must survive without the offset, or a pair outside the weak class would pass the
      // check on q in walk.
      return w == 0 ? 0 : nstrong + w;
    };
    walk([&](int i, int j) { return weaknum[at(i, j)] != 0; }, weak_number, weak_number, true);
  }
  c.nsu = next;

  if (iprint >= 3) {
    say("Symmetry related Pairs:");
    for (int p = 1; p <= nstrong + (doweak ? nw : 0); ++p) {
      const int e1 = pairmult[2 * std::size_t(p - 1)], e2 = pairmult[2 * std::size_t(p - 1) + 1];
      if (e1 < 0) {
        put(fmt::ld({"Pair no ", p, " is related to ", -e1}));
        put(fmt::ld({"symmetry operation no: ", e2}));
      } else {
        put(fmt::ld({"Pair no ", p, " is unique pair no ", pairuniq[std::size_t(p - 1)]}));
        put(fmt::ld({"Multiplicity = ", e1}));
      }
    }
  }
  return c;
}

}  // namespace xal
