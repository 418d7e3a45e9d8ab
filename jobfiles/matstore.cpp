/*
 * Keeps a table of named matrices whose elements lie in the memory pool, used like a stack:
 * entries are added at the end and only the last can be removed singly. matdef takes new pool
 * memory, matconn names memory that is already there, and matsub names part of an existing matrix.
 * The owner field tells them apart: the entry's own index, 0, or the parent's index, and matrem
 * releases memory only in the first case. Lookups go by names of eight characters, and a bad
 * request stops the job through fatalerr.
 */
#include "jobfiles/matstore.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "framework/fatal.h"
#include "framework/mxm.h"
#include "framework/pool.h"
#include "jobfiles/matstore_table.h"

namespace xal {

namespace matstore {

namespace {
Entry table[kMatTableMax + 1];  // entries 1..nmat
int nmat = 0;
int nmark = 0;
int matmarks[kMatMarkMax + 1];
}  // namespace

Name8 pad8(std::string_view name) {
  Name8 n;
  n.fill(' ');
  // Longer names are cut, so "overlap_a" and "overlap_b" both become "overlap_" and count as the
  // same matrix.
  std::memcpy(n.data(), name.data(), std::min<std::size_t>(8, name.size()));
  return n;
}

std::string name_text(const Name8& n) { return std::string(n.data(), 8); }

int count() { return nmat; }

// The index is not checked; valid ones run from 1 to count(), and element 0 of the table is not
// used.
Entry& entry(int i) { return table[i]; }

int shape_code(char letter) {
  switch (letter) {
    case 'v': case 'V': return kV;
    case 'q': case 'Q': return kQ;
    case 's': case 'S': return kS;
    case 'a': case 'A': return kA;
    case 'r': case 'R': return kR;
    case 'd': case 'D': return kD;
    default: return 0;
  }
}

int append(const Entry& e, std::string_view routine) {
  if (nmat >= kMatTableMax)
    fatalerr(5, routine, "matrix table full, entries wanted and max.", nmat + 1, kMatTableMax);
  table[++nmat] = e;
  return nmat;
}

double* data(const Entry& e) { return bl(e.address); }

int length32(const Entry& e, std::string_view routine) {
  // Lengths are PoolWord values, so one that does not fit an int is stopped here instead of being
  // cut by the cast.
  if (e.length > std::numeric_limits<int>::max())
    fatalerr(1, routine, "matrix too long for one call " + name_text(e.name), e.length, 0);
  return static_cast<int>(e.length);
}

bool overlaps(const Entry& a, const Entry& b) {
  // Both ends are inclusive: a matrix of 10 words at address 1 ends at 10, so one that starts at
  // 10 overlaps it and one that starts at 11 does not. The larger of storage and length counts,
  // because matredef can make the length smaller than the memory held.
  const PoolWord a0 = a.address, a1 = a.address + std::max(a.storage, a.length) - 1;
  const PoolWord b0 = b.address, b1 = b.address + std::max(b.storage, b.length) - 1;
  return a0 <= b1 && b0 <= a1;
}

}  // namespace matstore

using namespace matstore;

void matreset() {
  // Only the counts go back to zero; old entries are out of reach of the searches, and the pool
  // itself is not touched.
  matstore::nmat = 0;
  matstore::nmark = 0;
}

void matmark() {
  if (matstore::nmark >= kMatMarkMax)
    fatalerr(0, "matmark", "more than 20 matrix markers", matstore::nmark + 1, kMatMarkMax);
  matstore::matmarks[++matstore::nmark] = matstore::nmat;
}

void matremark() {
  if (matstore::nmark < 1)
    fatalerr(0, "matremark", "no preceding matrix marker", matstore::nmark, kMatMarkMax);
  // Removals below a marker have lowered it (drop_last), so entries removed
  // before it stay removed and every entry made after it goes.
  matstore::nmat = std::min(matstore::nmat, matstore::matmarks[matstore::nmark]);
  --matstore::nmark;
}

namespace {
// Removes the last entry; an open marker above the new count comes down to
// it, so that matremark never revives a removed entry.
void drop_last() {
  --matstore::nmat;
  // Example: a marker at 5 comes down to 3 after two removals. If three new matrices then raise
  // the count to 6, matremark goes back to 3 and not to 5, which would keep two of the new ones.
  for (int k = 1; k <= matstore::nmark; ++k)
    matstore::matmarks[k] = std::min(matstore::matmarks[k], matstore::nmat);
}
}  // namespace

void matindx(std::string_view name, int& index) {
  const Name8 n = pad8(name);
  index = 0;
  // The scan runs on after a match, so if a name occurs twice the later entry is the one found. An
  // index of 0 means no match.
  for (int i = 1; i <= matstore::nmat; ++i)
    if (matstore::table[i].name == n) index = i;
}

int matchec(std::string_view name) {
  int i = 0;
  matindx(name, i);
  if (i == 0) fatalerr(1, "matchec", "no such matrix " + name_text(pad8(name)), 0, 0);
  return i;
}

PoolWord mataddr(std::string_view name) {
  int i = 0;
  matindx(name, i);
  return i == 0 ? -1 : matstore::table[i].address;
}

void matlen(int shape, int n, int& m, PoolWord& length) {
  // The products are formed in PoolWord, since n * n passes the int range from n = 46341 on.
  const PoolWord n64 = n;
  switch (shape) {
    case kQ: length = n64 * n64; m = n; break;
    case kS:
    // Symmetric and antisymmetric matrices are stored as a packed triangle: order 4 takes 4 * 5 /
    // 2 = 10 words.
    case kA: length = n64 * (n64 + 1) / 2; m = n; break;
    // The only shape that uses m as input; the others overwrite it, with n for square, triangular
    // and diagonal matrices and with 1 for a vector.
    case kR: length = n64 * m; break;
    case kD: length = n; m = n; break;
    default: length = n; m = 1; break;
  }
}

void matdef(std::string_view name, char shape, int n, int m) {
  if (n < 1 || m < 1) fatalerr(0, "matdef", "matrix dimension less than 1", n, m);
  int code = shape_code(shape);
  if (code == 0) fatalerr(1, "matdef", "matrix shape not v,q,s,a,r,d", n, m);
  int idx = 0;
  matindx(name, idx);
  if (idx != 0) fatalerr(2, "matdef", "name multiply defined " + name_text(pad8(name)), n, m);
  // A "vector" of one row and several columns becomes a rectangular matrix, as matlen would
  // otherwise give it length 1. The next line then turns equal dimensions into the square shape.
  if (code == kV && n == 1 && m > 1) code = kR;
  if (code == kR && n == m) code = kQ;
  Entry e;
  e.name = pad8(name);
  e.shape = code;
  e.rows = n;
  e.cols = m;
  matlen(code, n, e.cols, e.length);
  e.storage = e.length;
  // The entry is added before memory is requested, so a full table stops the job without taking
  // any. Address and owner are filled in afterwards, in the table and not in the local copy.
  const int i = append(e, "matdef");
  PoolWord address = 0;
  getmem(e.length, address);
  matstore::table[i].address = address;
  matstore::table[i].owner = i;
  matstore::table[i].width = 8;
}

void matconn(std::string_view name, char shape, int n, int m, PoolWord address) {
  const int code = shape_code(shape);
  if (code == 0) fatalerr(1, "matconn", "matrix shape not v,q,s,a,r,d", n, m);
  int idx = 0;
  matindx(name, idx);
  if (idx != 0) fatalerr(2, "matconn", "name multiply defined " + name_text(pad8(name)), n, m);
  // Only n = 0 is named by the message; a negative order is just as empty.
  if (n < 1) fatalerr(3, "matconn", "null matrix defined", n, m);
  if (address < 1) fatalerr(4, "matconn", "negative start address", address, n);
  Entry e;
  e.name = pad8(name);
  e.shape = code;
  e.rows = n;
  e.cols = m;
  // matlen gets a copy of m, so the entry keeps the column count the caller gave.
  int mm = m;
  matlen(code, n, mm, e.length);
  e.length = std::max<PoolWord>(e.length, 0);
  e.storage = e.length;
  e.address = address;
  e.owner = 0;
  e.width = 8;
  append(e, "matconn");
}

void matsub(std::string_view newname, std::string_view oldname, int icol1, int icol2) {
  const int p = matchec(oldname);
  const Entry par = matstore::table[p];
  int idx = 0;
  matindx(newname, idx);
  if (idx != 0)
    fatalerr(2, "matsub", "new name already in use " + name_text(pad8(newname)), icol1, icol1);
  // Upper bound of the range: elements of a vector, columns otherwise.
  const int u = par.shape == kV ? std::max(par.rows, par.cols) : par.cols;
  if (icol1 < 0 || icol1 > u) fatalerr(3, "matsub", "dimension icol1 out if range", icol1, icol2);
  // Zero as first column stands for the whole matrix, and icol2 is then replaced whatever was
  // passed.
  if (icol1 == 0) {  // the whole matrix
    icol1 = 1;
    icol2 = (par.shape == kQ || par.shape == kR) ? par.cols : par.rows;
  }
  if (icol2 < icol1 || icol2 > u) fatalerr(4, "matsub", "dimension icol2 out if range", icol1, icol2);
  Entry e;
  e.name = pad8(newname);
  e.owner = p;
  e.width = 8;
  switch (par.shape) {
    case kS:
    case kA:
      // In a packed triangle only the leading block is contiguous: its order k takes the first k *
      // (k + 1) / 2 words, whereas a block that starts later would be scattered.
      if (icol1 >= 2) fatalerr(3, "matsub", "symmetric submatrix must begin at 1", icol1, icol2);
      e.address = par.address;
      e.shape = par.shape;
      e.rows = e.cols = icol2;
      break;
    case kQ:
    case kR:
      // Columns lie one after another: with 4 rows at address 100, columns 3 to 5 start at 100 + 2
      // * 4 = 108 and form a 4 by 3 matrix of 12 words.
      e.address = par.address + PoolWord(icol1 - 1) * par.rows;
      e.rows = par.rows;
      e.cols = icol2 - icol1 + 1;
      e.shape = e.rows == e.cols ? kQ : kR;
      break;
    default:  // v, d
      e.address = par.address + icol1 - 1;
      e.shape = par.shape;
      e.rows = icol2 - icol1 + 1;
      e.cols = par.shape == kD ? e.rows : 1;
      break;
  }
  int mm = e.cols;
  matlen(e.shape, e.rows, mm, e.length);
  e.storage = e.length;
  // Never beyond the parent's memory.
  if (e.address + e.length > par.address + std::max(par.storage, par.length))
    fatalerr(4, "matsub", "dimension icol2 out if range", icol1, icol2);
  append(e, "matsub");
}

void matredef(std::string_view oldname, std::string_view newname, char shape, int n, int m) {
  const int code = shape_code(shape);
  if (code == 0) fatalerr(1, "matredef", "matrix shape not v,q,s,a,r", n, m);
  const int i = matchec(oldname);
  if (n < 1) fatalerr(3, "matredef", "null matrix defined", n, m);
  int mm = m;
  PoolWord len = 0;
  matlen(code, n, mm, len);
  Entry& e = matstore::table[i];
  // The entry's memory (what matrem frees) bounds the new size.
  if (e.storage < len) fatalerr(4, "matredef", "matrix cannot be extended", n, m);
  e.name = pad8(newname);
  e.shape = code;
  e.rows = n;
  e.cols = mm;
  e.length = len;
}

void matrem(std::string_view name) {
  const int i = matchec(name);
  const Entry& e = matstore::table[i];
  // An owner below the entry's own index means connected memory (0) or part of a parent, so only
  // the name goes and the pool is left alone.
  if (e.owner < i) {
    if (i < matstore::nmat)
      fatalerr(3, "matrem", "only the last matrix can be removed", matstore::nmat, i);
    drop_last();
    return;
  }
  int nreq, nmk;
  PoolWord lastw, avail, highw, basem1;
  memstat(nreq, nmk, lastw, avail, highw, basem1);
  const PoolWord last = e.address + e.storage - 1;
  // relmem(1) gives back the latest request whatever it belongs to, so the matrix must end exactly
  // at the last word in use and be the last entry. Its end is worked out from storage, because
  // matredef may have shortened the length.
  if (last != lastw || i < matstore::nmat)
    fatalerr(2, "matrem", "there was a memory allocation later", last, lastw);
  relmem(1);
  drop_last();
}

void matdisc(std::string_view name) {
  const int i = matchec(name);
  if (i < matstore::nmat)
    fatalerr(3, "matrem", "only the last matrix can be removed", matstore::nmat, i);
  // Unlike matrem this drops the name alone; memory taken by matdef stays allocated in the pool.
  drop_last();
}

std::span<double> matview(std::string_view name) {
  const Entry& e = matstore::table[matchec(name)];
  // The view refers to the pool memory itself, so writing through it changes the matrix. For a
  // triangular shape it covers the packed elements, not n * n.
  return pool_doubles(e.address, e.length);
}

void matinfo(std::string_view name, int& shape, int& n, int& m, PoolWord& address,
             PoolWord& length) {
  const Entry& e = matstore::table[matchec(name)];
  shape = e.shape;
  n = e.rows;
  m = e.cols;
  address = e.address;
  length = e.length;
}

void matfrom(std::string_view name, const double* array, PoolWord count) {
  const Entry& e = matstore::table[matchec(name)];
  // The count must equal the stored length exactly: a symmetric matrix of order 4 is passed as 10
  // packed values, not 16.
  if (count != e.length) fatalerr(1, "matfrom", "matrix lengths should agree", count, e.length);
  vcopy(array, data(e), count);
}

void matout(std::string_view name, double* array, PoolWord count) {
  const Entry& e = matstore::table[matchec(name)];
  if (count != e.length) fatalerr(1, "matfrom", "matrix lengths should agree", count, e.length);
  vcopy(data(e), array, count);
}

}  // namespace xal
