// The settings of one CPHF solve, read once from the named values and
// checked.
#pragma once

namespace xal {

struct CphfSettings {
  double thres = 0.0;     // convergence threshold
  int maxit = 0;          // iteration limit, at least 1
  int noacc = 0;          // nonzero: the plain series, no subspace acceleration
  int reset = 0;          // subspace cycle length, 1..30
  double xlvsh = 0.0;     // level shift
  double thrfinal = 0.0;  // final integral threshold
  double thrloose = 0.0;  // loose integral threshold
  int delta = 0;          // nuclear: 0 = the batch's screening table
  int scree = 0;          // nuclear: screening choice
};

// The field solver reads "thr2"/"thr3" as final/loose thresholds, the
// nuclear one "thref1"/"thref2" and also "delta" and "scree". maxit below
// 1 or reset outside 1..30 stops the job naming the setting.
CphfSettings cphf_settings(bool field);

}  // namespace xal
