// History of one CPHF solution cycle and the subspace extrapolation.
//
// The equations x = b + K x are solved for groups of three components
// (x, y, z); every vector is 3n doubles (component c at c*n .. c*n+n-1,
// c from 0). A cycle keeps its first vector v(1) in a record of the
// caller's direct-access unit; iteration k stores w(k) = K(input) in the
// slot file rl<k> and, when accelerated, the orthogonalised direction
// v(k+1) in ro<k>. Slot files are named <scrf>.<suffix> and are opened on
// unit 97 for each access only. Records are numbered from 1 (the group's
// position in the caller's batch); slots from 1 to kCphfSlots.
//
// Open shells (spins 2): a group's vector is its alpha 3n doubles followed
// by its beta 3n; the first vector's beta part is record irec of unit + 10
// and a slot file holds alpha as record 2 irec - 1 and beta as 2 irec.
// Every inner product of a component adds the two spins, and one
// coefficient scales both parts.
#pragma once
#include <string>
#include <string_view>

namespace xal {

constexpr int kCphfSlots = 30;
constexpr int kCphfSlotUnit = 97;
// The largest element of an image the subspace solution treats as
// negligible (the component then uses one slot fewer).
constexpr double kCphfNegligible = 1e-7;

// One component of a cycle's images, iteration after iteration: `top`
// the largest |element| of the newest image, `live` set once one was above
// kCphfNegligible. True when an image falls to that size after a larger
// one: the subspace solution then drops it and stops improving while the
// newest direction goes on shrinking, so the caller restarts the cycle on
// its residual.
bool cphfimagefell(char& live, double top);

// The 4-character suffixes of slot k ("rl1 " .. "rl30", "ro1 " .. "ro30").
void cphfslot(int k, std::string& rl, std::string& ro);
// Writes ("wri...") or reads ("rea...") record irec (len doubles) of the
// slot file of `suffix`; any other action stops the job.
void file4cphf_o(int len, int irec, std::string_view suffix, double* x, std::string_view action);
// file4cphf_o for a group vector of `spins` parts (3n doubles each).
void cphfslotio(std::string_view suffix, int n, int irec, double* x, std::string_view action,
                int spins = 1);
// Deletes the rl and ro files of slots 1..m.
void cphfdelf(int len, int m);
// x := record irec of unit + w(1) + ... + w(m). work: as x.
void cphfaddv(int unit, int m, int n, int irec, double* x, double* work, int spins = 1);
// Orthogonalises y (3n) per component against v(1) and ro1..ro(m-1)
// (modified Gram-Schmidt; not normalised). buf: as y.
void cphfovlp(int unit, int m, int n, int irec, double* buf, double* y, int spins = 1);
// The Galerkin solution r (3n) of x = v(1) + K x in the span of
// v(1)..v(m), per component; components whose images w(k) have become
// negligible use fewer slots (counted from the end). Every record is read
// once: the directions are held in memory for the call. A, Awork: m*m;
// b: m+1; c, piv1, piv2: m; buf1, buf2: not used. On return c holds the last
// component's coefficients (the solve's own arrays are the caller's).
void cphfextr(int unit, int m, int n, int irec, double* Awork, double* A, double* b, int* piv1,
              int* piv2, double* c, double* buf1, double* buf2, double* r, int spins = 1);
// The same subspace solution, also returning its residual
// res = v(1) + W c - V c (3n) from the stored images.
void cphfextr_res(int unit, int m, int n, int irec, double* r, double* res, int spins = 1);
// b(i,j) := a(i,j) for i, j = 1..k; a has leading dimension m, b k.
void cpsubmat(const double* a, int m, double* b, int k);
// Row-scales and inverts the k x k system (A, b overwritten) and returns
// c = A^-1 b; a singular system gives c = 1.
void diagscal(int k, double* A, double* b, int* piv1, int* piv2, double* c);

}  // namespace xal
