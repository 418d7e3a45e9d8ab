// The one choice of form of the kernels that choose theirs at run time.
//  KernelForm.EnvironmentValues  the limit each XAL_KERNEL_FORM value sets
//  KernelForm.ProcessorFlags     the processor's forms against the flags the
//                                kernel lists in /proc/cpuinfo
//  KernelForm.RunFollowsEnvironment  the forms the run allows: the
//                                processor's up to XAL_KERNEL_FORM's (the
//                                suite runs these tests once more with
//                                XAL_KERNEL_FORM=plain, and once with a value
//                                that names no form)
//  KernelForm.ScopesNarrowAndRestore  a test's choice narrows the forms on,
//                                never past what the run allows, and the
//                                choice before it comes back
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "integrals/engine/cpufeat.h"

namespace {

using xal::KernelForm;

TEST(KernelForm, EnvironmentValues) {
  const struct {
    const char* value;
    std::optional<KernelForm> limit;
  } cases[] = {
      {nullptr, KernelForm::avx512},  {"", KernelForm::avx512},
      {"plain", KernelForm::plain},   {"avx2", KernelForm::avx2},
      {"avx512", KernelForm::avx512}, {"PLAIN", std::nullopt},
      {"plain ", std::nullopt},       {"sse2", std::nullopt},
      {"0", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(xal::kernel_form_limit(c.value), c.limit) << (c.value ? c.value : "(unset)");
  for (KernelForm f : xal::kKernelForms)
    EXPECT_EQ(xal::kernel_form_limit(xal::kernel_form_name(f)), f);
}

// The flags of the first processor in /proc/cpuinfo (none where there is
// no such file).
std::set<std::string> cpu_flags() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("flags", 0) != 0) continue;
    std::istringstream words(line.substr(line.find(':') + 1));
    std::set<std::string> flags;
    for (std::string w; words >> w;) flags.insert(w);
    return flags;
  }
  return {};
}

TEST(KernelForm, ProcessorFlags) {
#if !defined(__x86_64__) || !defined(__linux__)
  GTEST_SKIP() << "x86-64 Linux only";
#endif
  const std::set<std::string> flags = cpu_flags();
  if (flags.empty()) GTEST_SKIP() << "no flags in /proc/cpuinfo";
  const auto has = [&](std::initializer_list<const char*> names) {
    return std::all_of(names.begin(), names.end(), [&](const char* n) { return flags.count(n) > 0; });
  };
  const bool avx2 = has({"avx2", "fma"});
  EXPECT_TRUE(xal::cpu_has(KernelForm::plain));
  EXPECT_EQ(xal::cpu_has(KernelForm::avx2), avx2);
  EXPECT_EQ(xal::cpu_has(KernelForm::avx512),
            avx2 && has({"avx512f", "avx512bw", "avx512cd", "avx512dq", "avx512vl"}));
}

TEST(KernelForm, RunFollowsEnvironment) {
  const char* value = std::getenv("XAL_KERNEL_FORM");
  // A value that names no form allows the plain forms alone.
  const KernelForm limit = xal::kernel_form_limit(value).value_or(KernelForm::plain);
  for (KernelForm f : xal::kKernelForms) {
    SCOPED_TRACE(xal::kernel_form_name(f));
    const bool want = xal::cpu_has(f) && f <= limit;
    EXPECT_EQ(xal::kernel_form_allowed(f), want);
    EXPECT_EQ(xal::kernel_form_on(f), want);
  }
}

TEST(KernelForm, ScopesNarrowAndRestore) {
  const auto on = [] {
    std::string s;
    for (KernelForm f : xal::kKernelForms)
      if (xal::kernel_form_on(f)) s += std::string(s.empty() ? "" : " ") + xal::kernel_form_name(f);
    return s;
  };
  const std::string before = on();
  {
    const xal::KernelFormScope plain(KernelForm::plain);
    EXPECT_EQ(on(), "plain");
    {
      // Wider than the scope around it: as wide as the run allows.
      const xal::KernelFormScope wide(KernelForm::avx512);
      for (KernelForm f : xal::kKernelForms)
        EXPECT_EQ(xal::kernel_form_on(f), xal::kernel_form_allowed(f)) << xal::kernel_form_name(f);
    }
    EXPECT_EQ(on(), "plain");
    const xal::KernelFormScope avx2(KernelForm::avx2);
    EXPECT_EQ(on(), xal::kernel_form_allowed(KernelForm::avx2) ? "plain avx2" : "plain");
  }
  EXPECT_EQ(on(), before);
}

}  // namespace
