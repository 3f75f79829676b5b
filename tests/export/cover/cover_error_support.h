#pragma once

// Runs a call that must fail with an ArgumentError and hands back the error for its field, value and
// message to be checked.

#include "platform/core/errors.h"

#include <gtest/gtest.h>

#include <optional>

namespace qv::test {

template <typename Call>
std::optional<ArgumentError> argumentErrorOf(Call&& call) {
  try {
    call();
  } catch (const ArgumentError& error) {
    return error;
  }
  ADD_FAILURE() << "no ArgumentError was thrown";
  return std::nullopt;
}

}  // namespace qv::test
