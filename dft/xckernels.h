// Exchange-correlation point kernels: one grid point per call, all reals by
// reference, inputs first, outputs overwritten, no state, no allocation.
//
// Units are atomic. ra, rb: spin densities; saa = |grad ra|^2, sbb =
// |grad rb|^2, sab = grad ra . grad rb. E is the energy per volume, eps =
// E/rho the energy per particle (always the first output); the other
// outputs are partial derivatives of E with ra, rb, saa, sbb, sab held
// independent. Closed-shell routines take the density of one spin unless
// noted (the VWN kernels take the total density). A closed-shell flag is a
// 4-byte logical: true when its lowest bit is set (C++ true and Fortran -1
// both are).
//
// The 21-value layout (xc2P86, xc2PW91c, xc2PBEc; xc2LYPU its first 15):
//   1 eps; 2 E_ra; 3 E_rb; 4 E_saa; 5 E_sbb; 6 E_sab;
//   7 E_ra,ra; 8 E_rb,rb; 9 E_ra,rb; 10 E_ra,saa; 11 E_ra,sbb; 12 E_ra,sab;
//   13 E_rb,saa; 14 E_rb,sbb; 15 E_rb,sab; 16 E_saa,saa; 17 E_sbb,sbb;
//   18 E_sab,sab; 19 E_saa,sbb; 20 E_saa,sab; 21 E_sbb,sab.
// Callers pass rho > 0; cut-offs are stated per routine.
#pragma once

namespace xal {

// ---- Perdew-Wang 1992 local correlation (f''(0) = 1.709921, zeta clamped).
// eps, va = d(rho eps)/d ra, vb = d(rho eps)/d rb.
void xcPW92U(const double& ra, const double& rb, double& eps, double& va, double& vb);
// Closed shell in the TOTAL density: eps and v = d(rho eps)/d rho.
void xcPW92C(const double& rho, double& eps, double& v);
// ... and faa, fbb, fab: the second derivatives of rho eps.
void xc2PW92(const double& ra, const double& rb, double& eps, double& va, double& vb, double& faa,
             double& fbb, double& fab);

// ---- Perdew-Zunger 1981 local correlation.
// Closed shell, rho = 2 ra: eps_P and vc = d(rho eps_P)/d rho.
void xcPZ81C(const double& ra, double& eps, double& vc);
// ... and dvc = d vc/d rho.
void xcPZ81x(const double& ra, double& eps, double& vc, double& dvc);
void xcPZ81U(const double& ra, const double& rb, double& eps, double& va, double& vb);
void xc2PZ81(const double& ra, const double& rb, double& eps, double& va, double& vb, double& faa,
             double& fbb, double& fab);

// ---- Perdew 1986: cl * PZ81 + cnl * gradient part (sigma < 1e-15 or cnl = 0:
// no gradient part; cl = 0: no local part). At zeta = +-1 the singular part
// of d''(zeta) is taken as 0, so the density second derivatives stay finite.
// Closed shell, rho = 2 ra, sigma = 4 saa: eps, E_ra (= d(rho eps)/d rho), E_saa.
void xcP86C(const double& ra, const double& saa, const double& cl, const double& cnl, double& eps,
            double& va, double& dsaa);
void xcP86U(const double& ra, const double& rb, const double& saa, const double& sbb,
            const double& sab, const double& cl, const double& cnl, double& eps, double& va,
            double& vb, double& dsaa, double& dsbb, double& dsab);
// The 21-value layout.
void xc2P86(const double& ra, const double& rb, const double& saa, const double& sbb,
            const double& sab, const double& cl, const double& cnl, double& eps, double& dra,
            double& drb, double& dsaa, double& dsbb, double& dsab, double& frara, double& frbrb,
            double& frarb, double& frasaa, double& frasbb, double& frasab, double& frbsaa,
            double& frbsbb, double& frbsab, double& fsaasaa, double& fsbbsbb, double& fsabsab,
            double& fsaasbb, double& fsaasab, double& fsbbsab);

// ---- VWN5 and VWN (RPA fit), first derivatives. closed true: ra is the TOTAL
// density, rb and vb are not touched; eps_P and va = d(rho eps_P)/d rho.
// closed false: eps, va, vb.
void xcVWN5(const double& ra, const double& rb, const int& closed, double& eps, double& va,
            double& vb);
void xcVWN(const double& ra, const double& rb, const int& closed, double& eps, double& va,
           double& vb);
// ---- VWN5 and VWN (RPA fit), second derivatives. closed true: ra is the TOTAL density, rb is not
// read; eps_P, va = d(rho eps_P)/d rho, faa = 2 d2(rho eps_P)/d rho2; vb, fbb
// and fab are left as they are. closed false: eps, va, vb, faa, fbb, fab.
void xc2VWN5(const double& ra, const double& rb, const int& closed, double& eps, double& va,
             double& vb, double& faa, double& fbb, double& fab);
void xc2VWN(const double& ra, const double& rb, const int& closed, double& eps, double& va,
            double& vb, double& faa, double& fbb, double& fab);

// ---- Gradient corrections of exchange (no Slater part), first derivatives.
// B88 and OPTX: c is the coefficient of grad rho in dE/d grad rho (2 E_s), 0
// where |grad rho|/rho^(4/3) < 1e-12. Closed shell from the alpha spin's
// rho^(4/3), rho^(1/3), |grad rho| (eps = E_a/ra, v = E_ra); open shell: a
// spin with rho <= 1e-12 is absent (its e, v, c 0).
void xcB88C(const double& ra43, const double& ra13, const double& ga, double& eps, double& v,
            double& c);
void xcB88U(const double& ra, const double& ra13, const double& ra43, const double& ga,
            const double& rb, const double& rb13, const double& rb43, const double& gb,
            double& eps, double& va, double& ca, double& vb, double& cb);
void xcOPTXC(const double& ra43, const double& ra13, const double& ga, double& eps, double& v,
             double& c);
void xcOPTXU(const double& ra, const double& ra13, const double& ra43, const double& ga,
             const double& rb, const double& rb13, const double& rb43, const double& gb,
             double& eps, double& va, double& ca, double& vb, double& cb);
// PW91 and PBE: E_saa is 0 where saa <= 1e-15; open shell: a spin with rho
// <= 1e-15 is absent. Closed shell (PW91): alpha spin, eps = E_a/ra. PBE
// serves both: a closed shell passes ra twice and saa twice.
void xcPW91xC(const double& ra, const double& saa, double& eps, double& v, double& dsaa);
void xcPW91xU(const double& ra, const double& rb, const double& saa, const double& sbb,
              double& eps, double& va, double& vb, double& dsaa, double& dsbb);
void xcPBEx(const double& ra, const double& rb, const double& saa, const double& sbb,
            double& eps, double& va, double& vb, double& dsaa, double& dsbb);

// ---- Gradient corrections of exchange (no Slater part), second derivatives.
// B88 and OPTX: per spin rho, rho^(1/3), rho^(4/3), |grad rho| and sigma from
// the caller. closed true: the beta arguments are not read, only the alpha
// outputs are written, eps = E_a/ra. Open shell: a spin with rho <= 1e-12 is
// absent (its outputs 0); |grad rho| <= 1e-12 zeroes that spin's E_s and E_ss.
void xc2B88(const double& ra, const double& ra13, const double& ra43, const double& ga,
            const double& saa, const double& rb, const double& rb13, const double& rb43,
            const double& gb, const double& sbb, const int& closed, double& eps, double& dra,
            double& dsaa, double& frara, double& fsaasaa, double& frasaa, double& drb, double& dsbb,
            double& frbrb, double& fsbbsbb, double& frbsbb);
void xc2OPTX(const double& ra, const double& ra13, const double& ra43, const double& ga,
             const double& saa, const double& rb, const double& rb13, const double& rb43,
             const double& gb, const double& sbb, const int& closed, double& eps, double& dra,
             double& dsaa, double& frara, double& fsaasaa, double& frasaa, double& drb,
             double& dsbb, double& frbrb, double& fsbbsbb, double& frbsbb);
// PW91 closed shell: eps, E_ra, E_saa, E_ra,ra, E_ra,saa, E_saa,saa.
void xc2PW91xC(const double& ra, const double& saa, double& eps, double& dra, double& dsaa,
               double& frara, double& frasaa, double& fsaasaa);
// PW91 and PBE open shell. A spin with rho <= 1e-15 is absent; sigma <= 1e-15
// zeroes that spin's E_s and E_ss (also in xc2PW91xC).
void xc2PW91xU(const double& ra, const double& rb, const double& saa, const double& sbb,
               double& eps, double& dra, double& drb, double& dsaa, double& dsbb, double& frara,
               double& frbrb, double& frasaa, double& frbsbb, double& fsaasaa, double& fsbbsbb);
void xc2PBEx(const double& ra, const double& rb, const double& saa, const double& sbb, double& eps,
             double& dra, double& drb, double& dsaa, double& dsbb, double& frara, double& frbrb,
             double& frasaa, double& frbsbb, double& fsaasaa, double& fsbbsbb);

// ---- Gradient-corrected correlation, first derivatives.
// LYP open shell: eps, E_ra, 2 E_saa, E_rb, 2 E_sbb, E_sab; all 0 where
// omega = exp(-c rho^(-1/3)) rho^(-11/3)/(1 + d rho^(-1/3)) <= 1e-20; the
// alpha outputs 0 for ra <= 1e-12, the beta ones for rb <= 1e-12.
void xcLYPU(const double& ra, const double& rb, const double& saa, const double& sbb,
            const double& sab, double& eps, double& va, double& daa2, double& vb, double& dbb2,
            double& dab);
// LYP closed shell (alpha spin): eps, E_ra and dl = 2 E_saa + E_sab (the
// energy density is A + dl saa); all 0 for ra < 1e-15.
void xcLYPC(const double& ra, const double& ra13, const double& saa, double& eps, double& v,
            double& dl);
// PW91 correlation cl * PW92 + cnl * (H0 + H1), sigma < 1e-15 (or cnl = 0)
// leaving the local part. Closed shell (alpha spin, sigma = 4 saa): eps,
// E_ra and dsig = dE/d sigma. Open shell: E_saa = E_sbb = dE/d sigma, E_sab
// twice it. PBE correlation (PW92 + H) likewise.
void xcPW91cC(const double& ra, const double& saa, const double& cl, const double& cnl,
              double& eps, double& v, double& dsig);
void xcPW91cU(const double& ra, const double& rb, const double& saa, const double& sbb,
              const double& sab, const double& cl, const double& cnl, double& eps, double& va,
              double& vb, double& dsaa, double& dsbb, double& dsab);
void xcPBEc(const double& ra, const double& rb, const double& saa, const double& sbb,
            const double& sab, double& eps, double& va, double& vb, double& dsaa, double& dsbb,
            double& dsab);

// ---- Gradient-corrected correlation, second derivatives.
// LYP open shell: the first 15 of the 21-value layout (no cut-off).
void xc2LYPU(const double& ra, const double& rb, const double& saa, const double& sbb,
             const double& sab, double& eps, double& dra, double& drb, double& dsaa, double& dsbb,
             double& dsab, double& frara, double& frbrb, double& frarb, double& frasaa,
             double& frasbb, double& frasab, double& frbsaa, double& frbsbb, double& frbsab);
// LYP closed shell (ra13 not read; all outputs 0 for ra < 1e-15).
void xc2LYPC(const double& ra, const double& ra13, const double& ra43, const double& saa,
             double& eps, double& dra, double& dsaa, double& dsab, double& frara, double& frarb,
             double& frasaa, double& frasbb, double& frasab);
// PW91 correlation, cl * PW92 + cnl * (H0 + H1), and PBE correlation, PW92 + H:
// the 21-value layout; sigma < 1e-15 (or cnl = 0) leaves the local part.
void xc2PW91c(const double& ra, const double& rb, const double& saa, const double& sbb,
              const double& sab, const double& cl, const double& cnl, double& eps, double& dra,
              double& drb, double& dsaa, double& dsbb, double& dsab, double& frara, double& frbrb,
              double& frarb, double& frasaa, double& frasbb, double& frasab, double& frbsaa,
              double& frbsbb, double& frbsab, double& fsaasaa, double& fsbbsbb, double& fsabsab,
              double& fsaasbb, double& fsaasab, double& fsbbsab);
void xc2PBEc(const double& ra, const double& rb, const double& saa, const double& sbb,
             const double& sab, double& eps, double& dra, double& drb, double& dsaa, double& dsbb,
             double& dsab, double& frara, double& frbrb, double& frarb, double& frasaa,
             double& frasbb, double& frasab, double& frbsaa, double& frbsbb, double& frbsab,
             double& fsaasaa, double& fsbbsbb, double& fsabsab, double& fsaasbb, double& fsaasab,
             double& fsbbsab);

// ---- B97 family (semi-local part), members B97, B971 (B97-1), B972 (B97-2),
// HCTH (HCTH/407), HCTH93, HCTH120, HCTH147. Open shell: a spin is present
// when rho >= 1e-15; an absent spin's derivatives are 0. Closed shell needs
// ra > 0: E_ra with rb fixed, E_saa with sbb fixed; xc2*C's frr, frs, fss are
// E_ra,ra + E_ra,rb, E_ra,saa + E_ra,sbb and E_saa,saa + E_saa,sbb.
void xcB97C(const double& ra, const double& saa, double& eps, double& dra, double& dsaa);
void xcB97U(const double& ra, const double& rb, const double& saa, const double& sbb, double& eps,
            double& dra, double& drb, double& dsaa, double& dsbb);
void xc2B97C(const double& ra, const double& saa, double& eps, double& dra, double& dsaa,
             double& frr, double& frs, double& fss);
void xc2B97U(const double& ra, const double& rb, const double& saa, const double& sbb, double& eps,
             double& dra, double& drb, double& dsaa, double& dsbb, double& frara, double& frbrb,
             double& frarb, double& frasaa, double& frasbb, double& frbsaa, double& frbsbb,
             double& fsaasaa, double& fsbbsbb, double& fsaasbb);
void xcB971C(const double& ra, const double& saa, double& eps, double& dra, double& dsaa);
void xcB971U(const double& ra, const double& rb, const double& saa, const double& sbb, double& eps,
             double& dra, double& drb, double& dsaa, double& dsbb);
void xc2B971C(const double& ra, const double& saa, double& eps, double& dra, double& dsaa,
              double& frr, double& frs, double& fss);
void xc2B971U(const double& ra, const double& rb, const double& saa, const double& sbb, double& eps,
              double& dra, double& drb, double& dsaa, double& dsbb, double& frara, double& frbrb,
              double& frarb, double& frasaa, double& frasbb, double& frbsaa, double& frbsbb,
              double& fsaasaa, double& fsbbsbb, double& fsaasbb);
void xcB972C(const double& ra, const double& saa, double& eps, double& dra, double& dsaa);
void xcB972U(const double& ra, const double& rb, const double& saa, const double& sbb, double& eps,
             double& dra, double& drb, double& dsaa, double& dsbb);
void xc2B972C(const double& ra, const double& saa, double& eps, double& dra, double& dsaa,
              double& frr, double& frs, double& fss);
void xc2B972U(const double& ra, const double& rb, const double& saa, const double& sbb, double& eps,
              double& dra, double& drb, double& dsaa, double& dsbb, double& frara, double& frbrb,
              double& frarb, double& frasaa, double& frasbb, double& frbsaa, double& frbsbb,
              double& fsaasaa, double& fsbbsbb, double& fsaasbb);
void xcHCTHC(const double& ra, const double& saa, double& eps, double& dra, double& dsaa);
void xcHCTHU(const double& ra, const double& rb, const double& saa, const double& sbb, double& eps,
             double& dra, double& drb, double& dsaa, double& dsbb);
void xc2HCTHC(const double& ra, const double& saa, double& eps, double& dra, double& dsaa,
              double& frr, double& frs, double& fss);
void xc2HCTHU(const double& ra, const double& rb, const double& saa, const double& sbb, double& eps,
              double& dra, double& drb, double& dsaa, double& dsbb, double& frara, double& frbrb,
              double& frarb, double& frasaa, double& frasbb, double& frbsaa, double& frbsbb,
              double& fsaasaa, double& fsbbsbb, double& fsaasbb);
void xcHCTH93C(const double& ra, const double& saa, double& eps, double& dra, double& dsaa);
void xcHCTH93U(const double& ra, const double& rb, const double& saa, const double& sbb,
               double& eps, double& dra, double& drb, double& dsaa, double& dsbb);
void xc2HCTH93C(const double& ra, const double& saa, double& eps, double& dra, double& dsaa,
                double& frr, double& frs, double& fss);
void xc2HCTH93U(const double& ra, const double& rb, const double& saa, const double& sbb,
                double& eps, double& dra, double& drb, double& dsaa, double& dsbb, double& frara,
                double& frbrb, double& frarb, double& frasaa, double& frasbb, double& frbsaa,
                double& frbsbb, double& fsaasaa, double& fsbbsbb, double& fsaasbb);
void xcHCTH120C(const double& ra, const double& saa, double& eps, double& dra, double& dsaa);
void xcHCTH120U(const double& ra, const double& rb, const double& saa, const double& sbb,
                double& eps, double& dra, double& drb, double& dsaa, double& dsbb);
void xc2HCTH120C(const double& ra, const double& saa, double& eps, double& dra, double& dsaa,
                 double& frr, double& frs, double& fss);
void xc2HCTH120U(const double& ra, const double& rb, const double& saa, const double& sbb,
                 double& eps, double& dra, double& drb, double& dsaa, double& dsbb, double& frara,
                 double& frbrb, double& frarb, double& frasaa, double& frasbb, double& frbsaa,
                 double& frbsbb, double& fsaasaa, double& fsbbsbb, double& fsaasbb);
void xcHCTH147C(const double& ra, const double& saa, double& eps, double& dra, double& dsaa);
void xcHCTH147U(const double& ra, const double& rb, const double& saa, const double& sbb,
                double& eps, double& dra, double& drb, double& dsaa, double& dsbb);
void xc2HCTH147C(const double& ra, const double& saa, double& eps, double& dra, double& dsaa,
                 double& frr, double& frs, double& fss);
void xc2HCTH147U(const double& ra, const double& rb, const double& saa, const double& sbb,
                 double& eps, double& dra, double& drb, double& dsaa, double& dsbb, double& frara,
                 double& frbrb, double& frarb, double& frasaa, double& frasbb, double& frbsaa,
                 double& frbsbb, double& fsaasaa, double& fsbbsbb, double& fsaasbb);

}  // namespace xal
