// Chooses the width of a pixel loop when the library is loaded.
#pragma once

/// Compiles a function once for each x86-64 level; the loader picks the widest that the processor
/// has. Put it on the definition of a plain loop over a row, which the compiler vectorises. What
/// the loop calls must be inlined to share the width. All forms give the same results.
///
/// Sanitized builds keep only the narrowest form, because the choice is made before a sanitizer
/// has started. The tests therefore meet both the narrowest form and the widest.
#if defined(__x86_64__) && !defined(__clang__) && !defined(KELM_SANITIZED)
#define KELM_WIDE_KERNEL                                                                           \
    __attribute__((target_clones("default", "arch=x86-64-v3", "arch=x86-64-v4")))
#else
#define KELM_WIDE_KERNEL
#endif
