// The plane-wave (FTC) Coulomb method in the closed-shell SCF.
#include "scf/scfpwav.h"

#include "basis/basis.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/slv.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "ftc/ftcdrv.h"
#include "ftc/ftcsetup.h"
#include "integrals/setup/intplan.h"
#include "molecule/symmetrise.h"

namespace xal {

void scf_pwav_choice(const ScfPwav& p, int nfun, double xfac, const int* inx, int ncs) {
  if (nfun == 0 || xfac != 0.0) fatalerr(10, "scfmain", "Cannot use FTC algorithm with this functional");
  io::write_line(6, "Using FTC plane wave algorithm");
  int nl = 0, ngc = 0, maxtype = 0, maxgc = 0;
  baslim(ncs, inx, nl, ngc, maxtype, maxgc);
  if (ngc > 0) fatalerr(13, "scfmain", "This Basis MUST be segmented for FTC energy");
  setival(key::iroute, 2);
  setival(key::expl, 6);
  setival(key::nomultipole, 1);
  setival(key::ccdd, 1);
}

void scf_pwav_handover(const ScfPwav& p) {
  // The gradient splits the basis as this SCF's steps did; otherwise its
  // integral quartets and the saved potentials would count pairs twice.
  setival(key::expl, p.on() ? p.v.level : 6);
  setival(key::irange, p.on() ? p.v.range_final : 7);
  setrval(key::griddf, p.on() ? p.v.grid_final : 3.75);
}

void scf_pwav_split(ScfPwav& p) {
  FtcSplitbasArgs a;
  a.expaccl = p.v.level;
  a.cut = 1.0;
  a.nomultipole = getivalf(key::nomultipole);
  a.grid = &p.grid;
  slvmultp(a);
  p.imultipolecut = a.imultipolecut;
}

void scf_pwav_replan(int storage, std::string& mode, int iout) {
  intreplan(storage, mode);
  if (rtrim(mode) != "full-direct")
    io::write_line(iout, "Non-FTC integral calculation is " + rtrim(mode) +
                             (ivalexf(key::incore) && getivalf(key::incore) >= 1 ? " with core storage"
                                                                                : " with disk storage"));
}

namespace {

// The sharp-grid set-up of the final or the loose values.
FtcSharpSetupArgs sharp_setup_args(ScfPwav& p, bool final_grid) {
  FtcSharpSetupArgs s;
  s.griddens = final_grid ? p.v.grid_final : p.v.grid_loose;
  s.irangeacc = s.irangeacc2 = final_grid ? p.v.range_final : p.v.range_loose;
  s.icorecut = 1;
  s.switch_threshold = p.v.grid_final;
  s.grid = &p.grid;
  return s;
}

}  // namespace

void scf_pwav_pass(ScfPwav& p, const double* dens, double* fock, PoolWord ntri, double tnow,
                   double tfin, bool savepot) {
  if (!p.sharp_done) {
    p.final_grid = tnow <= tfin;
    // The final set-up replaces the loose one at the switch, from the same
    // pool level: the step needs the larger of the two.
    if (!p.final_grid) pool_step_needs(pool_last_word() + ftc_sharpsetup_words(sharp_setup_args(p, true)));
    mmark();  // the sharp-grid set-up, kept until the switch or the end
    FtcSharpSetupArgs s = sharp_setup_args(p, p.final_grid);
    slvcomprc(s);
    p.sharp_done = true;
  }
  PoolMark mark;
  FtcCoulombArgs a;
  a.grid = &p.grid;
  a.dens = {dens, std::size_t(ntri)};
  a.fock = {fock, std::size_t(ntri)};
  a.fockfac = tnow;
  a.nomultipole = getivalf(key::nomultipole);
  a.imultipolecut = p.imultipolecut;
  a.lsavepot = savepot ? 1 : 0;
  slvftc(a);
  // The grid breaks the molecule's symmetry slightly (the egg-box effect);
  // the density is symmetrised in every pass, so the Fock matrix must be
  // too, or the commutator stalls at the size of the breaking.
  if (ivalexf(key::nsym) && getivalf(key::nsym) > 0) {
    double change = 0.0;
    symmpack(getivalf(key::ngener), getivalf(key::ncf), fock, bl(getivalf(key::SymFunPr)), change);
  }
}

void scf_pwav_tighten(ScfPwav& p) {
  if (p.sharp_done) relmark();
  p.sharp_done = false;
}

void scf_pwav_end(ScfPwav& p) { scf_pwav_tighten(p); }

}  // namespace xal
