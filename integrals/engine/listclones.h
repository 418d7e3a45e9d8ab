// The quartet-list kernels (and the grid kernels built alike) in two forms,
// for AVX2 and for any x86-64, and the choice between them: the avx2 form
// where cpufeat.h has it on. No FMA, so both forms round alike.
//
//   XAL_LIST_FORMS(ret, name, (params), (args)) { body }
//
// defines ret name(params), which calls name_avx2 or name_plain (each out of
// line, the body inlined into it). XAL_LIST_FORMS_WITH(attrs, ...) gives the
// body and both forms the attributes attrs too; XAL_LIST_FORMS_T(tparam,
// targ, ...) is the same for a template with one parameter (tparam, as in
// "int NS"; targ its name). The forms and the body have internal linkage.
// A caller that calls a kernel in a hot loop with little work per call
// chooses once: XAL_LIST_PICK(name, avx2) is the form the bool avx2 (read
// from kernel_form_on before the loop) names.
#pragma once

#include "integrals/engine/cpufeat.h"

#if defined(__x86_64__)
#define XAL_LIST_AVX2 __attribute__((target("avx2"), noinline))
#else
#define XAL_LIST_AVX2 __attribute__((noinline))
#endif

#define XAL_LIST_FORMS_WITH(attrs, ret, name, params, args)                                    \
  attrs __attribute__((always_inline)) static inline ret name##_in params;                     \
  attrs XAL_LIST_AVX2 static ret name##_avx2 params { return name##_in args; }                \
  attrs __attribute__((noinline)) static ret name##_plain params { return name##_in args; }   \
  __attribute__((unused)) ret name params {                                                    \
    if (::xal::kernel_form_on(::xal::KernelForm::avx2)) return name##_avx2 args;               \
    return name##_plain args;                                                                  \
  }                                                                                            \
  attrs __attribute__((always_inline)) static inline ret name##_in params

#define XAL_LIST_PICK(name, avx2) ((avx2) ? name##_avx2 : name##_plain)

#define XAL_LIST_FORMS(ret, name, params, args) XAL_LIST_FORMS_WITH(, ret, name, params, args)

#define XAL_LIST_FORMS_T(tparam, targ, ret, name, params, args)                                \
  template <tparam>                                                                            \
  __attribute__((always_inline)) static inline ret name##_in params;                           \
  template <tparam>                                                                            \
  XAL_LIST_AVX2 static ret name##_avx2 params { return name##_in<targ> args; }                \
  template <tparam>                                                                            \
  __attribute__((noinline)) static ret name##_plain params { return name##_in<targ> args; }   \
  template <tparam>                                                                            \
  __attribute__((unused)) ret name params {                                                    \
    if (::xal::kernel_form_on(::xal::KernelForm::avx2)) return name##_avx2<targ> args;         \
    return name##_plain<targ> args;                                                            \
  }                                                                                            \
  template <tparam>                                                                            \
  __attribute__((always_inline)) static inline ret name##_in params
