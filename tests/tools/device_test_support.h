// Tests of real platform stacks (libfprint's virtual device, an X server)
// skip with a message when the stack is missing, unless the environment sets
// ZENTROVA_REQUIRE_DEVICES=1 (CI does): then a missing stack fails the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace zentrova_test {

inline bool DevicesRequired() {
  const char* value = std::getenv("ZENTROVA_REQUIRE_DEVICES");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace zentrova_test

#define ZENTROVA_REQUIRE_DEVICE(available, what)                                          \
  do {                                                                                    \
    if (!(available)) {                                                                   \
      if (zentrova_test::DevicesRequired())                                               \
        FAIL() << what << " (ZENTROVA_REQUIRE_DEVICES=1 turns this skip into a failure)"; \
      GTEST_SKIP() << what << "; skipping";                                               \
    }                                                                                     \
  } while (0)
