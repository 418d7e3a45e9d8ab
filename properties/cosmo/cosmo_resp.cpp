// The solvent's linear response after a COSMO SCF: its charges for a
// density and their operator, from the data and factor files.
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/linalg.h"
#include "framework/pool.h"
#include "molecule/symmetrise.h"
#include "properties/cosmo/cosmo.h"

namespace xal {

// An empty result means the calculation may go on; otherwise the text says what is missing. The
// scf flag is tested before the files, so c_nps and c_nratom are read only after a COSMO SCF.
std::string cosmo_scf_refusal(bool cosmo, std::string_view with, std::string_view without, bool factor) {
  // ivalexf comes first so that an absent key counts as an SCF without COSMO.
  const bool cosmo_scf = ivalexf(key::c_scf) && getivalf(key::c_scf) == 1;
  if (!cosmo)
    return cosmo_scf ? std::string(without) +
                           " needs an SCF without COSMO at this geometry: the last SCF ran with COSMO"
                     : std::string();
  const std::string ask = std::string(with) + " needs a COSMO SCF at this geometry: ";
  if (!cosmo_scf) return ask + "the last SCF ran without COSMO";
  const int nps = getivalf(key::c_nps);
  if (!cosmo_data_complete(getivalf(key::c_nratom), nps))
    return ask + "the COSMO data file " + getchtrim(key::c_data) + " is missing or short";
  if (factor && !cosmo_factor_complete(nps))
    return ask + "the COSMO factor file " + getchtrim(key::c_afac) + " is missing or short";
  return {};
}

// Reads the cavity, charges and factor that the SCF stored. The order matters: cosmo_rdata fills
// the coordinates that cosmo_vnuc and cosmo_surfrep work from.
CosmoResponse::CosmoResponse(const double* basis, const int* inx, int ncs, int ncf)
    : basis_(basis), inx_(inx), ncs_(ncs), ncf_(ncf), ntri_(ncf * (ncf + 1) / 2) {
  const int nratom = getivalf(key::c_nratom);
  nps_ = getivalf(key::c_nps);
  const std::size_t ns = std::size_t(std::max(nps_, 0)), na = std::size_t(std::max(nratom, 0));
  std::vector<double> xyz(3 * na), ar(ns);
  std::vector<int> iatsp(ns), nuc(na);
  cosurf_.resize(3 * ns);
  q0_.resize(ns);
  cosmo_rdata(xyz.data(), cosurf_.data(), ar.data(), q0_.data(), iatsp.data(), nuc.data(), nratom, nps_);
  a_.resize(ns * (ns + 1) / 2);
  cosmo_read_factor(a_.data(), nps_);
  phin_.resize(ns);
  cosmo_vnuc(xyz.data(), nuc.data(), phin_.data(), cosurf_.data(), nratom, nps_);
  // Takes the place of the nuclear potential in charges, which leaves the response linear in the
  // density.
  zero_.assign(ns, 0.0);
  phi_.resize(ns);
  q_.resize(ns);
  work_.resize(std::size_t(ntri_));
  h_.resize(std::size_t(ntri_));
  // Stays empty in direct mode, where there is no integral file for the destructor to remove.
  if (getchtrim(key::c_onel) != "direct") file_ = getchtrim(key::c_onel);
  cosmo_surfrep(work_.data(), cosurf_.data(), basis_, inx_, nps_, ncs_, ncf_, ntri_);
}

CosmoResponse::~CosmoResponse() {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  if (!file_.empty()) std::filesystem::remove(file_, ec);
}

// With nuclei set, the potential is phin minus the density's part; without it, only the latter.
// The charges then follow from the stored factor, and phi_ and work_ are overwritten.
void CosmoResponse::charges(const double* X, bool nuclei, double* q) {
  cosmo_pot(X, basis_, inx_, nuclei ? phin_.data() : zero_.data(), phi_.data(), cosurf_.data(),
            work_.data(), nps_, ncf_, ncs_, ntri_);
  cos_psolv(a_.data(), q, phi_.data(), nps_, -1.0);
}

// Adds s times the operator to H. cosmo_h0 has already applied -fepsi, so fepsi = 0.5, a charge of
// 0.2 and s = 1 add -0.1 V(i). Symmetrising acts on h_ alone, before the sum, so what H already
// holds is untouched.
void CosmoResponse::add_operator(const double* q, double s, double* H, bool average) {
  cosmo_h0(h_.data(), work_.data(), basis_, inx_, cosurf_.data(), q, getrvalf(key::c_fepsi), nps_, ncf_,
           ncs_, ntri_);
  if (average && getivalf(key::nsym) > 0) {
    double change = 0.0;
    symmpack(getivalf(key::ngener), ncf_, h_.data(), bl(getivalf(key::SymFunPr)), change);
  }
  axpyv(h_.data(), s, H, ntri_);
}

void CosmoResponse::add_response(const double* X, double* H, bool average) {
  charges(X, false, q_.data());
  add_operator(q_.data(), 1.0, H, average);
}

}  // namespace xal
