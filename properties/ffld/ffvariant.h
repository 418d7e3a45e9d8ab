// The two force fields behind one interface, for the routines that exist
// once per force field from one design (the step, the pre-optimisation,
// the job driver): the term arrays, the kernels and the points where the
// twins differ. Internal to properties/ffld/.
#pragma once
#include <span>
#include <string>
#include <string_view>

#include "properties/ffld/ffld.h"

namespace xal::ffld {

// Variant index of the run-wide flags: 0 UFF, 1 Sybyl.
inline constexpr int kUffVariant = 0;
inline constexpr int kSybVariant = 1;

// The energy kernels over read-only term arrays.
struct UffKernels {
  UffBendsIn bends;
  UffTorsIn tors;
  UffInvsIn invs;
  void eg(int n, double cutoff, int iprint, std::span<const double> xyz, std::span<const int> itype,
          std::span<const int> iconn, std::span<double> dist, std::span<const double> rpar,
          std::span<const double> kpar, const FFCounts& cnt, double& e, std::span<double> g) const {
    eguff(n, cutoff, iprint, xyz, itype, iconn, dist, rpar, kpar, bends, tors, invs, cnt, e, g);
  }
  void e(int n, double cutoff, int iprint, std::span<const double> xyz, std::span<const int> itype,
         std::span<const int> iconn, std::span<double> dist, std::span<const double> rpar,
         std::span<const double> kpar, const FFCounts& cnt, double& en) const {
    euff(n, cutoff, iprint, xyz, itype, iconn, dist, rpar, kpar, bends, tors, invs, cnt, en);
  }
};
struct SybKernels {
  SybBendsIn bends;
  SybTorsIn tors;
  void eg(int n, double cutoff, int iprint, std::span<const double> xyz, std::span<const int> itype,
          std::span<const int> iconn, std::span<double> dist, std::span<const double> rpar,
          std::span<const double> kpar, const FFCounts& cnt, double& e, std::span<double> g) const {
    egsyb(n, cutoff, iprint, xyz, itype, iconn, dist, rpar, kpar, bends, tors, cnt, e, g);
  }
  void e(int n, double cutoff, int iprint, std::span<const double> xyz, std::span<const int> itype,
         std::span<const int> iconn, std::span<double> dist, std::span<const double> rpar,
         std::span<const double> kpar, const FFCounts& cnt, double& en) const {
    esyb(n, cutoff, iprint, xyz, itype, iconn, dist, rpar, kpar, bends, tors, cnt, en);
  }
};

// A force field with its term arrays and capacities.
struct UffField {
  static constexpr bool kUff = true;
  static constexpr int kVariant = kUffVariant;
  static constexpr std::string_view kName = "UFF";  // to rdxlbff and fflink
  static constexpr std::string_view kHessianBanner = "  Hessian Calculated Using UFF Force Field";
  int maxbend, maxtors, maxoop;
  UffBends bends;
  UffTors tors;
  UffInvs invs;

  UffKernels kernels() const { return {bends, tors, invs}; }
  void type(int n, int iprint, std::span<const int> iz, std::span<const double> xyz,
            std::span<double> dist, std::span<int> nbond, std::span<int> freev,
            std::span<int> itype, std::span<int> iconn, int& ierr, bool delfld) const {
    ufftype(n, iprint, iz, xyz, dist, nbond, freev, itype, iconn, ierr, delfld);
  }
  void param(int n, int iprint, std::span<const double>, std::span<int> itype,
             std::span<const int> iconn, std::span<double>, std::span<double> rpar,
             std::span<double> kpar, FFCounts& cnt) const {
    uffparam(n, maxbend, maxtors, maxoop, iprint, itype, iconn, rpar, kpar, bends, tors, invs, cnt);
  }
};

struct SybField {
  static constexpr bool kUff = false;
  static constexpr int kVariant = kSybVariant;
  static constexpr std::string_view kName = "Sybyl";
  static constexpr std::string_view kHessianBanner =
      "  Hessian Calculated Using Sybyl-5.2 Force Field";
  int maxbend, maxtors;
  SybBends bends;
  SybTors tors;

  SybKernels kernels() const { return {bends, tors}; }
  void type(int n, int iprint, std::span<const int> iz, std::span<const double> xyz,
            std::span<double> dist, std::span<int> nbond, std::span<int> freev,
            std::span<int> itype, std::span<int> iconn, int& ierr, bool delfld) const {
    sybtype(n, iprint, iz, xyz, dist, nbond, freev, itype, iconn, ierr, delfld);
  }
  void param(int n, int iprint, std::span<const double> xyz, std::span<int> itype,
             std::span<const int> iconn, std::span<double> dist, std::span<double> rpar,
             std::span<double> kpar, FFCounts& cnt) const {
    sybparam(n, maxbend, maxtors, iprint, xyz, itype, iconn, dist, rpar, kpar, bends, tors, cnt);
  }
};

// The run-wide state of the force-field module (ffmodule.cpp).
struct FFModuleState {
  // The builder file has been read for all atoms (one flag per variant).
  bool full_read[2] = {false, false};
  // <jobname>.fld is the card's copy, so the typing deletes it when read.
  bool fld_from_card = false;
  // The options of the last card read with the counter at 0, for FFIELD.
  bool card_pending = false;
  std::string name;      // force-field name, lower case, blanks kept
  int jobtype = 0;
  double cutoff = 10.0;
  int iprint = 1;
  std::string file;      // file to copy to <jobname>.fld, empty for none
  // The options of the last card read past that differ from these (said
  // once, not again on every pass of a loop).
  std::string unused_said;
  // The print level of the last QMMM card, written with its results.
  int qmmm_print = 2;
};
FFModuleState& module_state();

// The variant a force-field name selects: 0 UFF ("uff..."), 1 Sybyl
// ("sybyl_5.2"), -1 neither (names in lower case).
int variant_of(std::string_view name);

}  // namespace xal::ffld
