// Checks on the failures the core returns: EXPECT_OK / ASSERT_OK for a step
// that must succeed (a failure's caption and text make the message), and a
// printer so that a compared Failure shows its fields.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "base/failure.h"

// In the global namespace, Failure's own, where GoogleTest looks for printers.
inline void PrintTo(FailureOutput output, std::ostream* os) {
  switch (output) {
    case FailureOutput::box: *os << "box"; return;
    case FailureOutput::standard_error: *os << "standard_error"; return;
    case FailureOutput::standard_output: *os << "standard_output"; return;
  }
  *os << "FailureOutput(" << int(output) << ")";
}

inline void PrintTo(const Failure& failure, std::ostream* os) {
  *os << "Failure{caption " << ::testing::PrintToString(failure.caption) << ", text "
      << ::testing::PrintToString(failure.text) << ", status " << failure.status << ", output ";
  PrintTo(failure.output, os);
  *os << "}";
}

namespace test {

template <class T>
::testing::AssertionResult succeeded(const char* expression_text, const Result<T>& result) {
  if (result.ok()) return ::testing::AssertionSuccess();
  const Failure& failure = result.failure();
  return ::testing::AssertionFailure() << expression_text << " failed with " << failure.caption << ": "
                                       << failure.text << " (status " << failure.status << ")";
}

// The failure a result holds, or nothing for a success: compared with an
// expected Failure, a success shows as "(nullopt)" at the caller's line.
template <class T>
std::optional<Failure> failure_of(const Result<T>& result) {
  if (result.ok()) return std::nullopt;
  return result.failure();
}

}  // namespace test

#define EXPECT_OK(expression) EXPECT_PRED_FORMAT1(::test::succeeded, expression)
#define ASSERT_OK(expression) ASSERT_PRED_FORMAT1(::test::succeeded, expression)
