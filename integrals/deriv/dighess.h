// Second-derivative ("hess") digestion: per primitive quartet, the batch
// summed into ten components, weighted by 1, fA, fB, fC, fA fB, fA fC,
// fB fC, fA fA, fB fB, fC fC (f the doubled primitive exponents of shells
// A, B and C; none for D).
//
// Ranges (class record, MIJ/MKL as lowered by two during the primitive
// loops; positions 1-based): E0 = c3(MIJ-1)+1 .. c3(LIJ-2), E1 = ..
// c3(LIJ-1), E2 = .. nfij (raised by two); F0, F1, F2 on the ket alike.
// Component regions: 1 E0xF0; 2, 3 (E0..E1)xF0; 4 E0x(F0..F1); 5, 8, 9
// (E0..E2)xF0; 6, 7 (E0..E1)x(F0..F1); 10 E0x(F0..F2). Their union U.
//
// Segmented target bufq: D(k, e, f, c) (nbls, nfij, nfkl, 10), quartet
// fastest. bufp (nlist, nfij, nfkl): row n is quartet qlist(n). ifirst odd:
// first batch of the block (assign, and zero the quartets of qcompl over
// U), then 0; even: add into the listed rows. prod: caller's scratch of
// 6 nlist reals for the factor products (route 2 uses the first six).
#pragma once

namespace xal {

struct QrtClass;

// One sweep over the batch for all ten components.
void dighess(const QrtClass& c, int& ifirst, int nbls, int nlist, const double* bufp, int nfij,
             int nfkl, double* bufq, const int* qlist, const int* qcompl, int ndrop,
             const double* expa, int ia, const double* expb, int ib, const double* expc, int ic,
             double* prod);
// Two sweeps: components 1..4 (dighessa), then 5..10 (dighessb); the same
// sums bit for bit.
void dighess2(const QrtClass& c, int& ifirst, int nbls, int nlist, const double* bufp, int nfij,
              int nfkl, double* bufq, const int* qlist, const int* qcompl, int ndrop,
              const double* expa, int ia, const double* expb, int ib, const double* expc, int ic,
              double* prod);
void dighessa(const QrtClass& c, int& ifirst, int nbls, int nlist, const double* bufp, int nfij,
              int nfkl, double* bufq, const int* qlist, const int* qcompl, int ndrop, double fa,
              double fb, double fc);
// bufq5: the start of component 5; p: the six products P1..P6.
void dighessb(const QrtClass& c, int& ifirst, int nbls, int nlist, const double* bufp, int nfij,
              int nfkl, double* bufq5, const int* qlist, const int* qcompl, int ndrop,
              const double* p);
// Route 1: the factors per batch row (qexa(n), ...), the products per row
// in prod (nlist, 6).
void dighess1(const QrtClass& c, int& ifirst, int nbls, int nlist, const double* bufp, int nfij,
              int nfkl, double* bufq, const int* qlist, const int* qcompl, int ndrop,
              const double* qexa, const double* qexb, const double* qexc, double* prod);

// Whether the one-sweep kernel serves a block: 10 nbls nfij nfkl < cach.
bool dighess_one_sweep(int nbls, int nfij, int nfkl, int cach);
// Test hook: called with 1 (dighess), 2 (dighess2) or 3 (dighess1) each
// time intdig1 digests a "hess" batch; null: none.
void set_dighess_hook(void (*hook)(int kernel));
void dighess_hook_call(int kernel);

// General contraction. wgt10 (ngcon, 10, nbls): for listed q = qlist(m),
// wgt10(t, k, q) = g(k) qcoef(t, q) with g the ten weights; route 2 from
// expa[ia-1], expb[ib-1], expc[ic-1], route 1 from qexa(m), ... by list
// position.
void gwthess2(int nlist, const int* qlist, int ngcon, const double* qcoef, const double* expa,
              const double* expb, const double* expc, int ia, int ib, int ic, double* wgt10);
void gwthess1(int nlist, const int* qlist, int ngcon, const double* qcoef, const double* qexa,
              const double* qexb, const double* qexc, double* wgt10);
// bufg (ngcon, 10, nbls, nfij, nfkl): places low ket x low bra all ten;
// low ket x top bra 2, 3, 5..10; top ket x low bra 4..10 (low: up to
// c3(LIJ-1), top: the functions raised by two). Assigned when ifirst is
// odd (then 0), added otherwise; every integral is multiplied in.
void gdighess(const QrtClass& c, int& ifirst, const double* bufp, int nfij, int nbls, double* bufg,
              const int* qlist, int nlist, int ngcon, const double* wgt10);

}  // namespace xal
