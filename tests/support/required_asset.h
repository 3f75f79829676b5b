#pragma once

// For tests that need an installed asset or tool: skipped where it is missing on a developer's
// machine, but failed when the environment variable CI is set, so a run that should have had it
// never passes by skipping.

#include <QtGlobal>

#include <gtest/gtest.h>

#define QV_REQUIRE_INSTALLED(present, what)                                               \
  do {                                                                                    \
    if (!(present)) {                                                                     \
      if (qEnvironmentVariableIsSet("CI")) {                                              \
        FAIL() << (what) << " is missing; CI runs must have it (scripts/setup installs it)"; \
      }                                                                                   \
      GTEST_SKIP() << (what) << " is missing";                                            \
    }                                                                                     \
  } while (false)
