// Tests of the kernels that choose their form at run time
// (integrals/engine/cpufeat.h), one instance per form: a form the run does
// not allow (the processor lacks it, or XAL_KERNEL_FORM rules it out) is
// skipped, and named.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "integrals/engine/cpufeat.h"

namespace xaltest {

// Fixture Base run with the kernels held to the instance's form.
template <class Base = ::testing::Test>
class EachKernelForm : public Base, public ::testing::WithParamInterface<xal::KernelForm> {
 protected:
  void SetUp() override {
    const xal::KernelForm f = this->GetParam();
    if (!xal::kernel_form_allowed(f))
      GTEST_SKIP() << "the " << xal::kernel_form_name(f) << " form: "
                   << (xal::cpu_has(f) ? "ruled out by XAL_KERNEL_FORM" : "not on this processor");
    Base::SetUp();
    set_up_ = true;
    form_.emplace(f);
  }
  void TearDown() override {
    form_.reset();
    if (set_up_) Base::TearDown();
  }
  xal::KernelForm form() const { return this->GetParam(); }

 private:
  std::optional<xal::KernelFormScope> form_;
  bool set_up_ = false;
};

// The instance's name: the form's.
inline std::string kernel_form_test_name(const ::testing::TestParamInfo<xal::KernelForm>& i) {
  return xal::kernel_form_name(i.param);
}

}  // namespace xaltest

// Instances Forms/<suite>.<test>/<form> over every form, or over the forms
// listed (a kernel with fewer).
#define XAL_EACH_KERNEL_FORM(suite) \
  INSTANTIATE_TEST_SUITE_P(Forms, suite, ::testing::ValuesIn(xal::kKernelForms), \
                           xaltest::kernel_form_test_name)
#define XAL_KERNEL_FORMS(suite, ...) \
  INSTANTIATE_TEST_SUITE_P(Forms, suite, ::testing::Values(__VA_ARGS__), \
                           xaltest::kernel_form_test_name)
