// Basis segmentation: SegLsh, SegGcsh, RestLsh, RestGcsh, PermTri,
// PermRows. Shell s (0-based here) is inx[12*s ...], primitive p (0-based)
// basdat[13*p ...]; values stored in the tables and maps are 1-based.
#include "basis/segbasis.h"

#include <algorithm>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "jobfiles/matstore.h"

namespace xal {

namespace {

// A basis as the store names it: shell count, primitive table, primitive
// count, shell table; under the current keys or those it is kept under.
struct BasisKeys {
  const char *ncs, *ibas, *nsh, *ictr;
};
constexpr BasisKeys kCurrent{"ncs", "ibas", "nsh", "ictr"};
constexpr BasisKeys kKeptLsh{"ncs_lsh", "ibas_lsh", "nsh_lsh", "ictr_lsh"};
constexpr BasisKeys kKeptGcsh{"ncs_gcsh", "ibas_gcs", "nsh_gcsh", "ictr_gcs"};

struct BasisTables {
  int ncs, ibas, nsh, ictr;
};
BasisTables get_tables(const BasisKeys& k) {
  return {getivalf(k.ncs), getivalf(k.ibas), getivalf(k.nsh), getivalf(k.ictr)};
}
void set_tables(const BasisKeys& k, const BasisTables& t) {
  setival(k.ncs, t.ncs);
  setival(k.ibas, t.ibas);
  setival(k.nsh, t.nsh);
  setival(k.ictr, t.ictr);
  // The current description also goes into the module record.
  if (&k == &kCurrent) slvldbasis(t.ncs, t.ibas, t.nsh);
}

// Reorders the new shell table into the standard order; map (ncf
// entries) receives the new position of every function.
void standard_order(int ncs, int* inx, int* map) {
  // The four requests below are scratch, and relmem(4) returns exactly these, leaving the tables
  // and maps the caller requested earlier in place.
  const int na = getivalf(key::na);
  int iw1 = 0, iw2 = 0, ixyz = 0, iiz = 0;
  getmem4(ncs, iw1);
  getmem4(12 * ncs, iw2);
  getmem(3 * na, ixyz);
  getmem4(na, iiz);
  int* iz = pool_ints(iiz, na).data();
  nucxyzz(na, bl(ixyz), iz);
  reorder(ncs, inx, map, pool_ints(iw1, ncs).data(), pool_ints(iw2, 12 * ncs).data(), iz);
  relmem(4);
}

void perm_triangle(int index, const int* map, int ncf) {
  int sc = 0;
  getmem(ncf * (ncf + 1) / 2, sc);
  PermTri(map, ncf, bl(index), bl(sc));
  relmem(1);
}

void perm_square(int index, const int* map, int ncf) {
  int sc = 0;
  getmem(ncf * ncf, sc);
  PermRows(map, ncf, bl(index), bl(sc));
  relmem(1);
}

// The caller's matrices over basis functions, in the new function order.
void permute_caller(std::string_view caller, bool rhf, const int* map, int ncf, bool lsh) {
  if (caller == "nmrshift") {
    perm_triangle(getivalf(key::lden), map, ncf);
    perm_square(getivalf(key::lvec), map, ncf);
  } else if (caller == "mp2grad") {
    if (!lsh) return;
    for (const char* name : {"den0", "fock", "ovla"}) perm_triangle(mataddr(name), map, ncf);
    perm_square(mataddr("cano"), map, ncf);
  } else if (caller == "hessian") {
    perm_triangle(getivalf(key::ldensi), map, ncf);
    if (!rhf) perm_triangle(getivalf(key::ldensB), map, ncf);
    if (lsh && ivalexf(key::lsmat)) perm_triangle(getivalf(key::lsmat), map, ncf);
    perm_triangle(getivalf(key::lfock0), map, ncf);
    if (!rhf) perm_triangle(getivalf(key::lfock0B), map, ncf);
    perm_triangle(getivalf(key::ldewsi), map, ncf);
    perm_square(getivalf(key::lvec), map, ncf);
    if (!rhf) perm_square(getivalf(key::lvecB), map, ncf);
  } else {
    // Any caller word not matched above ends here, so a new caller with other matrices needs its
    // own branch.
    perm_triangle(getivalf(key::ldensi), map, ncf);
    if (!rhf) perm_triangle(getivalf(key::ldensB), map, ncf);
  }
}

// The zero fill matters: the shell rows are only partly written later. Words 6 to 9 stay 0, and so
// does word 4 of a split shell, which marks it as having a single contraction.
void new_tables(int ncs, int nsh, int& ibas, int& ictr) {
  getmem(13 * nsh, ibas);
  getmem4(12 * ncs, ictr);
  const auto prims = pool_doubles(ibas, 13 * PoolWord(nsh));
  std::fill(prims.begin(), prims.end(), 0.0);
  const auto shells = pool_ints(ictr, 12 * PoolWord(ncs));
  std::fill(shells.begin(), shells.end(), 0);
}

}  // namespace

// Counts the "l" shells, builds enlarged tables, sorts them, and then switches the named values
// over. Splitting keeps every function number, so ncf is unchanged and the map from the sort alone
// leads from old to new positions.
void SegLsh(bool rhf, double* work, const int* inx, int& ictr, int& nflag,
            std::string_view caller) {
  const int ncf = getivalf(key::ncf);
  const auto [ncs, ibas, nsh, ictr0] = get_tables(kCurrent);
  int nl = 0, extra = 0;
  for (int s = 0; s < ncs; ++s) {
    if (inx[12 * s + 11] != 3) continue;
    ++nl;
    extra += inx[12 * s + 4] - inx[12 * s];
  }
  nflag = nl;
  if (nl == 0) return;
  // Each "l" shell adds one shell and a second set of its primitives: one "l" shell of 3
  // primitives turns 5 shells into 6 and adds 3 records.
  const int ncs2 = ncs + nl, nsh2 = nsh + extra;
  int nb = 0, ni = 0;
  new_tables(ncs2, nsh2, nb, ni);
  const double* ob = bl(ibas);
  double* b = bl(nb);
  int* t = pool_ints(ni, 12 * PoolWord(ncs2)).data();
  // Old records keep their places, so untouched shells and the s parts can keep their primitive
  // ranges; the p records are appended from nsh on.
  std::copy(ob, ob + 13 * std::size_t(nsh), b);

  int k = 0, next = nsh;
  for (int s = 0; s < ncs; ++s) {
    const int* row = inx + 12 * s;
    int* r = t + 12 * k;
    if (row[11] != 3) {
      std::copy(row, row + 5, r);
      std::copy(row + 9, row + 12, r + 9);
      ++k;
      continue;
    }
    // s part: the same primitive records, the p coefficients cleared.
    r[0] = row[0];
    r[1] = row[1];
    r[2] = 1;
    r[4] = row[4];
    r[10] = row[10];
    // The four functions are shared out without gaps: with row[10] = 7 and row[9] = 11, s takes
    // function 8 and p takes 9 to 11.
    r[9] = row[10] + 1;
    r[11] = 1;
    // p part: new records after all others.
    int* q = r + 12;
    q[0] = next;
    q[1] = row[1];
    q[2] = 3;
    q[10] = row[10] + 1;
    q[9] = row[9];
    q[11] = 2;
    for (int p = row[0]; p < row[4]; ++p) {
      double* nrec = b + 13 * std::size_t(next++);
      nrec[0] = ob[13 * p];
      // The p coefficient moves from word 3 to word 2, where a shell with one contraction has it.
      // It is read from the old table, so clearing it in the new one loses nothing.
      nrec[1] = ob[13 * p + 2];
      std::copy(ob + 13 * p + 10, ob + 13 * p + 13, nrec + 10);
      std::fill(b + 13 * p + 2, b + 13 * p + 10, 0.0);
    }
    q[4] = next;
    k += 2;
  }

  int imap = 0;
  getmem4(ncf, imap);
  int* map = pool_ints(imap, ncf).data();
  standard_order(ncs2, t, map);

  // Only the named values change hands. The old tables stay in the pool, which lets RestLsh return
  // to them without rebuilding anything.
  set_tables(kKeptLsh, {ncs, ibas, nsh, ictr0});
  set_tables(kCurrent, {ncs2, nb, nsh2, ni});
  ictr = ni;
  if (caller == "basiss") return;

  // Saved before slvsymimg changes the symmetry data, because RestLsh puts these two values back
  // instead of rebuilding.
  setival(key::sfpr_sp, getivalf(key::SymFunPr));
  setival(key::sspr_sp, getivalf(key::SymShPr));
  slvsymimg(false);
  permute_caller(caller, rhf, map, ncf, true);
}

// Writes the whole basis afresh, giving each contraction its own shell and its own copy of the
// primitives. Functions are renumbered on the way, so the final map is made of two: one for the
// split and one for the sort.
void SegGcsh(bool rhf, double* work, const int* inx, int& ictr, int& nflag,
             std::string_view caller) {
  const int ncf = getivalf(key::ncf);
  const auto [ncs, ibas, nsh, ictr0] = get_tables(kCurrent);
  int ncs2 = 0, nsh2 = 0, ngc = 0;
  for (int s = 0; s < ncs; ++s) {
    // Word 4 is the contraction count less one, so a plain shell gives kc = 1. A shell with 3
    // contractions over 4 primitives becomes 3 shells with 12 records.
    const int kc = inx[12 * s + 3] + 1;
    ncs2 += kc;
    nsh2 += kc * (inx[12 * s + 4] - inx[12 * s]);
    if (kc > 1) ++ngc;
  }
  nflag = ngc;
  if (ngc == 0) return;
  int nb = 0, ni = 0;
  new_tables(ncs2, nsh2, nb, ni);
  const double* ob = bl(ibas);
  double* b = bl(nb);
  int* t = pool_ints(ni, 12 * PoolWord(ncs2)).data();
  int imap1 = 0;
  getmem4(ncf, imap1);
  int* map1 = pool_ints(imap1, ncf).data();

  // One shell for contraction c of old shell s; functions numbered afresh.
  int k = 0, prim = 0, fun = 0;
  auto add = [&](const int* row, int c) {
    const int nf = row[2];
    int* r = t + 12 * k++;
    r[0] = prim;
    r[1] = row[1];
    r[2] = nf;
    r[10] = fun;
    r[9] = fun + nf;
    r[11] = row[11];
    for (int p = row[0]; p < row[4]; ++p) {
      double* nrec = b + 13 * std::size_t(prim++);
      nrec[0] = ob[13 * p];
      nrec[1] = ob[13 * p + 1 + c];
      if (row[11] == 3) nrec[2] = ob[13 * p + 2];  // an "l" shell keeps its p part
      std::copy(ob + 13 * p + 10, ob + 13 * p + 13, nrec + 10);
    }
    r[4] = prim;
    // In the old order contraction c follows the lower ones in blocks of nf: with row[10] = 6, nf
    // = 3 and c = 1, old functions 10 to 12 get the numbers fun + 1 to fun + 3.
    for (int i = 0; i < nf; ++i) map1[row[10] + c * nf + i] = fun + i + 1;
    fun += nf;
  };
  // First contractions of all shells come first, then the further ones shell by shell; map1
  // records this order, so the two passes can't be merged without changing the numbers before the
  // sort.
  for (int s = 0; s < ncs; ++s) add(inx + 12 * s, 0);
  for (int s = 0; s < ncs; ++s)
    for (int c = 1; c <= inx[12 * s + 3]; ++c) add(inx + 12 * s, c);

  int imap2 = 0;
  getmem4(ncf, imap2);
  int* map2 = pool_ints(imap2, ncf).data();
  standard_order(ncs2, t, map2);
  // map1 leads from the old number to the one before the sort, map2 from there to the final place.
  // If map1 sends function 4 to 2 and map2 sends 2 to 7, the result for 4 is 7.
  for (int i = 0; i < ncf; ++i) map1[i] = map2[map1[i] - 1];

  set_tables(kKeptGcsh, {ncs, ibas, nsh, ictr0});
  set_tables(kCurrent, {ncs2, nb, nsh2, ni});
  ictr = ni;
  slvsymimg(false);
  if (caller == "basiss") return;
  permute_caller(caller, rhf, map1, ncf, false);
}

// Matrices permuted by SegLsh are not permuted back; they stay in the segmented function order.
void RestLsh(double* work, int& ictr, int nflag) {
  if (nflag == 0) return;
  const BasisTables kept = get_tables(kKeptLsh);
  set_tables(kCurrent, kept);
  ictr = kept.ictr;
  setival(key::SymFunPr, getivalf(key::sfpr_sp));
  setival(key::SymShPr, getivalf(key::sspr_sp));
  relmem(1);
}

// If both segmentations were applied, this must run before RestLsh, because SegGcsh kept the
// description that SegLsh had produced.
void RestGcsh(double* work, int& ictr, int nflag) {
  if (nflag == 0) return;
  const BasisTables kept = get_tables(kKeptGcsh);
  set_tables(kCurrent, kept);
  ictr = kept.ictr;
  slvsymimg(true);
  relmem(1);
}

void PermTri(const int* map, int ncf, double* tri, double* scratch) {
  // Packed lower triangle by rows: (i, j), j <= i, at i(i-1)/2 + j.
  auto at = [](int i, int j) {
    // The map can turn a pair round, so the indices are swapped back into the stored triangle.
    // With map = {3, 1, 2}, old (2, 1) becomes (1, 3), stored as (3, 1) at offset 3.
    if (j > i) std::swap(i, j);
    return std::size_t(i) * (i - 1) / 2 + std::size_t(j) - 1;
  };
  for (int i = 1; i <= ncf; ++i)
    for (int j = 1; j <= i; ++j) scratch[at(map[i - 1], map[j - 1])] = tri[at(i, j)];
  std::copy(scratch, scratch + std::size_t(ncf) * (ncf + 1) / 2, tri);
}

// Only the position inside each column changes; the columns stay where they are. The map must be a
// permutation of 1..ncf, otherwise some scratch elements are copied back without having been set.
void PermRows(const int* map, int ncf, double* mat, double* scratch) {
  const std::size_t n = std::size_t(ncf);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) scratch[i * n + std::size_t(map[j] - 1)] = mat[i * n + j];
  std::copy(scratch, scratch + n * n, mat);
}

}  // namespace xal
