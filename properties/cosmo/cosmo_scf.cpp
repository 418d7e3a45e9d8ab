// The COSMO steps of an SCF run: set-up (radii, cavity, A-matrix and its
// factor, nuclear potential, integral file), the charges and the
// solvation operator of every pass, the post-convergence phase (outer
// surface, outlying-charge correction, result and data files, summary)
// and the end of the run.
#include <algorithm>
#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/optcheck.h"
#include "framework/pool.h"
#include "framework/textutil.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "molecule/symmetrise.h"
#include "properties/cosmo/cosmo.h"
#include "properties/cosmo/cosmoint.h"

namespace xal {

namespace {

// Adds the CPU and elapsed time of its scope to the run's COSMO clocks.
struct CosmoTimer {
  // cpu and wall hold the readings at the start; the destructor adds the differences to the run's
  // totals. Two nested timers on the same run would count the inner scope twice.
  explicit CosmoTimer(CosmoScf& c) : c(c), cpu(cpusecs()), wall(wallsecs()) {}
  ~CosmoTimer() {
    c.cpu += cpusecs() - cpu;
    c.wall += wallsecs() - wall;
  }
  CosmoScf& c;
  double cpu, wall;
};

// Takes n reals from the pool, at least one so that an empty surface still gets a valid block.
// With a key, the offset is also published in the depot for routines that look the array up there.
double* take(PoolWord n, std::string_view key = {}) {
  PoolWord i = 0;
  getmem(std::max<PoolWord>(n, 1), i);
  if (!key.empty()) setival(key, int(i));
  return bl(i);
}
int* take_ints(PoolWord n, std::string_view key = {}) {
  PoolWord i = 0;
  getmem4(std::max<PoolWord>(n, 1), i);
  if (!key.empty()) setival(key, int(i));
  return pool_ints(i, std::max<PoolWord>(n, 1)).data();
}

}  // namespace

// Builds everything the passes reuse. The first mark set here stays open on return and is released
// by cosmo_scf_end, so the two calls must come in pairs.
void cosmo_scf_setup(CosmoScf& c, int natoms, int ncf, int ncs, const int* inx,
                     const double* basis, bool open_shell) {
  c.natoms = natoms;
  c.ncf = ncf;
  c.ncs = ncs;
  c.ntri = ncf * (ncf + 1) / 2;
  c.inx = inx;
  c.basis = basis;
  c.work_prefix = getchtrim(key::scrf);
  c.cpu = c.wall = 0.0;
  const int iout = getivalf(key::iout);
  io::write_line(iout, fmt::ld({"COSMO Solvation Model Calculation"}));
  CosmoTimer t(c);

  mmark();
  c.xyz = take(3 * PoolWord(natoms));
  c.crad = take(natoms, key::c_israd);
  c.nuc = take_ints(natoms, key::c_inuc);
  cosmo_radii(natoms, c.crad, c.xyz, c.nuc, c.maxnps, c.nratom);
  // The segment arrays hold what the cavity builder makes, seams included.
  c.maxnps = cosmo_segment_room(c.nratom, c.crad, c.xyz, c.maxnps);
  // Room for twice the segments, because the outer surface is stored behind the inner one: maxnps
  // = 1000 gives 2000 segments and 6000 coordinates.
  const PoolWord m2 = 2 * PoolWord(c.maxnps);
  c.cosurf = take(3 * m2, key::c_icosur);
  c.ar = take(m2, key::c_iar);
  c.iatsp = take_ints(m2, key::c_iiatsp);

  // The cavity and the A-matrix, with their work arrays above a mark.
  mmark();
  const int nspa = getivalf(key::c_nspa), nsph = getivalf(key::c_nsph);
  const int nppa = getivalf(key::c_nppa), nr = c.nratom;
  double* dirsm = take(3 * PoolWord(nspa));
  double* dirsmh = take(3 * PoolWord(nsph));
  double* dirvec = take(3 * PoolWord(nppa));
  double* dirtm = take(3 * PoolWord(nppa));
  double* xyzcav = take(3 * PoolWord(nr));
  double* srad = take(nr);
  double* tm = take(9 * PoolWord(nr));
  int* nar = take_ints(m2);
  int* nsetf = take_ints(m2);
  int* nset = take_ints(PoolWord(nr) * nppa);
  cosmo_surf(nr, c.maxnps, nspa, nsph, nppa, c.xyz, c.nuc, c.crad, c.cosurf, c.ar, c.iatsp, dirsm,
             dirsmh, dirvec, dirtm, xyzcav, srad, tm, nar, nsetf, nset);
  // The counts are read after cosmo_surf has built the cavity, since the sizes of a and row depend
  // on them.
  c.nps = getivalf(key::c_nps);
  c.npspher = getivalf(key::c_npsphe);
  c.npsd = getivalf(key::c_npsd);
  // Packed lower or upper half with the diagonal: 1000 segments need 500500 reals.
  const PoolWord na1 = PoolWord(c.nps) * (c.nps + 1) / 2;
  double* a = take(na1);
  double* row = take(c.npsd);
  int status = 0;
  std::string message;
  setamat(xyzcav, nr, c.iatsp, dirvec, nar, c.ar, a, nsetf, nset, c.cosurf,
          getrvalf(key::c_disex2), getrvalf(key::c_rsolv), getrvalf(key::c_routf), nppa, c.nps,
          c.npspher, srad, tm, status, message, c.npsd, row, c.work_prefix, int(c.work_prefix.size()));
  relmem(1);
  if (status != 0) {
    io::write_line(iout, pad(message, kCosmoMsgLen));
    std::string cause;
    // The segment counts the card chose make this cavity's matrix singular.
    if (message.find("a1mat not positive definite") != std::string::npos)
      cause = " (card cosm, options nspa=" + std::to_string(getivalf(key::c_nspa)) +
              " and nppa=" + std::to_string(nppa) + ", " + std::to_string(c.nps) +
              " segments: another nspa or a larger nppa divides the cavity anew)";
    fatalerr(11, "SCF Module", "Error in COSMO A-matrix initialization: " + rtrim(message) + cause);
  }
  // The matrix lies above the inner mark and would go with the scratch arrays. It is parked in a
  // file, the mark is released, and it is read back into a block that lasts for the whole run.
  const std::string park = c.work_prefix + ".a1tmp";
  cosmo_dump(park, int(park.size()), a, int(na1));
  relmark();

  c.a1 = take(na1, key::c_ia1mat);
  c.phi = take(c.nps, key::c_iphi);
  c.phin = take(c.nps, key::c_iphin);
  c.q = take(c.nps, key::c_iqcos);
  c.work = take(c.ntri);
  c.hcos = take(c.ntri);
  // Only an open-shell run gets this array, so cosmo_scf_density may be given a beta density only
  // if open_shell was set here.
  c.dtot = open_shell ? take(c.ntri) : nullptr;
  cosmo_rest(park, int(park.size()), c.a1, int(na1));
  cosmo_vnuc(c.xyz, c.nuc, c.phin, c.cosurf, c.nratom, c.nps);
  // Needs the final segment coordinates. Unless the mode is direct, it writes one record per inner
  // segment, which each pass then reads.
  cosmo_surfrep(c.work, c.cosurf, c.basis, c.inx, c.nps, c.ncs, c.ncf, c.ntri);
}

// A closed shell gets da itself back, not a copy. Otherwise the sum sits in c.dtot and is
// overwritten by the next call.
const double* cosmo_scf_density(CosmoScf& c, const double* da, const double* db) {
  if (!db) return da;
  for (int k = 0; k < c.ntri; ++k) c.dtot[k] = da[k] + db[k];
  return c.dtot;
}

// One pass runs from density to potential, from potential to charges, and from charges to the
// operator in c.hcos and the returned energy. Each step uses the one before it, so the order is
// fixed.
double cosmo_scf_pass(CosmoScf& c, const double* d, int ngener, const double* symfun) {
  CosmoTimer t(c);
  cosmo_pot(d, c.basis, c.inx, c.phin, c.phi, c.cosurf, c.work, c.nps, c.ncf, c.ncs, c.ntri);
  // Only the right-hand side changes between passes, so the factor in c.a1 is reused and must stay
  // intact until the post phase.
  cos_psolv(c.a1, c.q, c.phi, c.nps, -1.0);
  const double f = getrvalf(key::c_fepsi);
  cosmo_h0(c.hcos, c.work, c.basis, c.inx, c.cosurf, c.q, f, c.nps, c.ncf, c.ncs, c.ntri);
  if (ngener > 0) {
    double change = 0.0;
    symmpack(ngener, c.ncf, c.hcos, symfun, change);
    // A large deviation only brings a warning; the run goes on with the symmetrised operator.
    if (change > 1.0e-4) {
      std::string text = "COSMO H0 matrix  breaks symmetry - maximum deviation: ";
      // Blanks fill the text to 59 characters, so the number starts at the 60th.
      text.resize(59, ' ');
      warnmsg("**WARNING** from SCF module", text + fmt::D(change, 10, 4));
    }
  }
  double e = 0.0;
  cosmo_qvdot(c.q, c.phi, f, c.nps, e);
  setrval(key::c_ediel, e);
  // Kept here as well as in the depot, because cosmo_scf_post passes it to cosmo_oc as the
  // uncorrected energy.
  c.ediel = e;
  return e;
}

void cosmo_scf_post(CosmoScf& c, const double* d, double etot) {
  const int iout = getivalf(key::iout);
  {
    // The inner block ends the timer before cosmo_eprint, so the printed times include this phase.
    CosmoTimer t(c);
    mmark();
    const int no = c.npspher, ni = c.nps;
    double* phio = take(no, key::c_iphio);
    double* phic = take(ni, key::c_iphic);
    double* qo = take(no);
    double* qc = take(ni, key::c_iqcosc);
    double* b = take(PoolWord(no) * ni);
    double* cc = take(PoolWord(no) * (no + 1) / 2);
    // The outer coordinates start right after the inner ones: with ni = 1000, at real 3000.
    const double* outer = c.cosurf + 3 * PoolWord(ni);
    // The integral file now gets the outer segments' records. cosmo_pot must come after this, or
    // it would read the inner ones.
    cosmo_surfrep(c.work, outer, c.basis, c.inx, no, c.ncs, c.ncf, c.ntri);
    // Reuses phin, which has room for ni values, so no must not exceed ni.
    cosmo_vnuc(c.xyz, c.nuc, c.phin, outer, c.nratom, no);
    cosmo_pot(d, c.basis, c.inx, c.phin, phio, outer, c.work, no, c.ncf, c.ncs, c.ntri);
    // The factor, before the correction overwrites it, for the solvent's
    // response after the SCF.
    cosmo_store_factor(c.a1, c.nps);
    int status = 0;
    std::string message;
    double qsum = 0.0, dq = 0.0, de = 0.0;
    cosmo_oc(c.ediel, c.phi, c.q, c.a1, c.natoms, phio, getrvalf(key::c_fepsi), ni, no, qsum, dq,
             de, qc, phic, status, message, qo, b, cc, c.work_prefix, int(c.work_prefix.size()));
    if (status != 0) {
      io::write_line(iout, " Error in COSMO outlying charge correction");
      io::write_line(iout, pad(message, kCosmoMsgLen));
      // Outer spheres far beyond the cavity overlap, and segments of two
      // atoms nearly coincide: the cosm card's rout decides how far.
      std::string why = "error in COSMO OC correction: " + rtrim(message);
      // The hint about rout is added only when the factorisation failed; file errors keep their
      // plain message.
      if (message.find("not positive definite") != std::string::npos)
        why += " (the outer surface lies rout=" + option_value_text(getrvalf(key::c_routf)) +
               " solvent radii out, where the outer spheres of neighbouring atoms overlap so far "
               "that their segments nearly coincide; give the cosm card a smaller rout, such as "
               "the default 0.85)";
      fatalerr(1, "rhfmain", why);
    }
    // These go to the depot before cosmo_write, which is given none of them as arguments.
    setrval(key::c_de, de);
    setrval(key::c_dq, dq);
    setrval(key::c_qsum, qsum);
    cosmo_write(c.nuc, c.iatsp, etot, c.xyz, status, message, c.nratom);
    if (status != 0) {
      io::write_line(iout, " Error in COSMO output");
      io::write_line(iout, pad(message, kCosmoMsgLen));
      fatalerr(1, "rhfmain", "error in COSMO output");
    }
    // The charges stored are the uncorrected c.q, not qc.
    cosmo_store(c.xyz, c.cosurf, c.ar, c.q, c.iatsp, c.nuc, c.nratom, c.nps);
    // Frees the arrays of this phase, so the offsets under c_iphio, c_iphic and c_iqcosc are stale
    // from here on.
    relmark();
  }
  cosmo_eprint(iout, etot, c.cpu, c.wall);
}

// Closes the mark opened first in cosmo_scf_setup, which frees the run's arrays. The reset then
// clears the pointers to them, so c must be set up again before another use.
void cosmo_scf_end(CosmoScf& c) {
  cosmo_del(key::c_onel);
  relmark();
  c = CosmoScf{};
}

}  // namespace xal
