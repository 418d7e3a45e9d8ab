// The outlying-charge correction (cosmo_oc): charges on the outer surface
// that make up for the density beyond the cavity.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/units.h"
#include "properties/cosmo/cosmo.h"
#include "properties/cosmo/cosmoint.h"

namespace xal {

namespace {

// Slot of element (i,j) of a symmetric matrix packed by columns, with i and j counted from 1 and i
// <= j: (1,1) is 0, (1,2) is 1, (2,2) is 2 and (2,3) is 4. Swapped indices land on another
// element: pk(3,2) gives 3, the slot of (1,3).
inline std::size_t pk(std::size_t i, std::size_t j) { return j * (j - 1) / 2 + i - 1; }  // 0-based

// Opens name on a free unit (10..99): the unit, or 0 after cosmo_fail.
int open_old(const std::string& name, std::string_view fail, int& status, std::string& message) {
  int unit = 0;
  if (get_file(unit, message) < 0) {
    cosmo_fail(status, message, fail);
    return 0;
  }
  io::OpenSpec spec;
  spec.status = io::Status::Old;
  spec.form = io::Form::Unformatted;
  if (io::open(unit, name, spec) != 0) {
    cosmo_fail(status, message, fail);
    return 0;
  }
  return unit;
}

// Reads the next record of exactly n reals into x.
bool read_reals(int unit, double* x, std::size_t n) {
  std::int64_t have = 0;
  // The length is compared before the read, so a record written for another segment count fails
  // here. For n = 3 it must be 24 bytes.
  return io::peek_record_length(unit, have) == 0 && have == std::int64_t(8 * n) &&
         io::read_record(unit, {io::bytes_of_mut(x, n)}) == 0;
}

}  // namespace

// On entry phio holds the solute's potential at the outer segments, and q the inner charges. The
// inner charges' potential is added to phio, and the outer charges qo are solved from the sum. On
// return a holds the matrix of the .amat file, so what the caller had in it is lost.
void cosmo_oc(double ediel, const double* /*phi*/, const double* q, double* a, int /*natoms*/,
              double* phio, double fepsi, int nps, int npspher, double& qsum, double& dq,
              double& de, double* qcosc, double* phic, int& status, std::string& message,
              double* qo, double* b, double* c, std::string_view job, int len) {
  const std::size_t ni = std::size_t(nps > 0 ? nps : 0), no = std::size_t(npspher > 0 ? npspher : 0);
  const std::size_t ntri = ni * (ni + 1) / 2, notri = no * (no + 1) / 2;
  for (std::size_t k = 0; k < no; ++k) qo[k] = 0.0;
  for (std::size_t k = 0; k < no * ni; ++k) b[k] = 0.0;
  for (std::size_t k = 0; k < notri; ++k) c[k] = 0.0;
  for (std::size_t k = 0; k < ntri; ++k) a[k] = 0.0;
  const std::string prefix(job.substr(0, std::size_t(len > 0 ? len : 0)));

  int unit = open_old(prefix + ".amat", "COSMO cosmo_oc: cannot open cosmo file ", status, message);
  // open_old has set status and message by now, so a plain return is enough.
  if (unit == 0) return;
  bool ok = read_reals(unit, a, ntri);
  io::close(unit, true);
  if (!ok) return cosmo_fail(status, message, "COSMO cosmo_oc: cannot read cosmo file amat");

  unit = open_old(prefix + ".a2mat", "COSMO cosmo_oc: cannot open cosmo file a2mat.tmp", status,
                  message);
  if (unit == 0) return;
  // Record k holds the coupling of inner segment k to the outer segments, so b has no as its
  // leading dimension.
  for (std::size_t k = 0; k < ni && ok; ++k) ok = read_reals(unit, b + k * no, no);
  io::close(unit, true);
  if (!ok) return cosmo_fail(status, message, "COSMO cosmo_oc: cannot read cosmo file a2mat.tmp");

  unit = open_old(prefix + ".a3mat", "COSMO cosmo_oc: cannot open cosmo file a3mat.tmp", status,
                  message);
  if (unit == 0) return;
  std::vector<double> rec(no);
  // The records shrink because record j runs from the diagonal (j,j) to (j,no). With no = 3 they
  // hold 3, 2 and 1 reals, and the first goes to slots 0, 1 and 3 of c.
  for (std::size_t j = 1; j <= no && ok; ++j) {
    ok = read_reals(unit, rec.data(), no - j + 1);
    for (std::size_t i = j; i <= no && ok; ++i) c[pk(j, i)] = rec[i - j];
  }
  io::close(unit, true);
  if (!ok) return cosmo_fail(status, message, "COSMO cosmo_oc: cannot read cosmo file a3mat.tmp");

  // Outer potential of solute and inner charges; outer charges.
  for (std::size_t k = 0; k < ni; ++k)
    for (std::size_t j = 0; j < no; ++j) phio[j] += b[k * no + j] * q[k];
  int flag = 0;
  cos_pchol(c, int(no), flag);
  if (flag < 0) return cosmo_fail(status, message, "COSMO cosmo_oc: a3mat not positive definite");
  cos_psolv(c, qo, phio, int(no), -1.0);

  // Outer charge i is added to inner segment i, so the two surfaces must list their segments in
  // the same order. With ni = 5 and no = 3 the last two inner charges stay as they are.
  for (std::size_t i = 0; i < ni; ++i) qcosc[i] = q[i] + (i < no ? qo[i] : 0.0);
  qsum = 0.0;
  for (std::size_t i = 0; i < ni; ++i) qsum += q[i];
  dq = 0.0;
  for (std::size_t j = 0; j < no; ++j) dq += qo[j];

  // phi_c = -A q_c and e = -q_c^T A q_c / 2 in one pass over the packed A.
  for (std::size_t i = 0; i < ni; ++i) phic[i] = 0.0;
  // A pair v < i occurs once in the packed matrix but twice in the quadratic form, which cancels
  // the factor 1/2; the diagonal keeps it.
  double e = 0.0;
  for (std::size_t i = 1; i <= ni; ++i) {
    for (std::size_t v = 1; v < i; ++v) {
      const double avi = a[pk(v, i)];
      phic[i - 1] -= qcosc[v - 1] * avi;
      phic[v - 1] -= qcosc[i - 1] * avi;
      e -= qcosc[v - 1] * qcosc[i - 1] * avi;
    }
    const double aii = a[pk(i, i)];
    phic[i - 1] -= qcosc[i - 1] * aii;
    e -= 0.5 * qcosc[i - 1] * qcosc[i - 1] * aii;
  }
  // ediel must already carry the factor fepsi, or the difference would mix scaled and unscaled
  // energies.
  de = fepsi * e - ediel;
}

}  // namespace xal
