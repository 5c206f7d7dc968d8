// Failures as values: an operation that can fail returns its result or the
// failure the system reports for it, with the exact caption, text and exit
// status. The core only returns failures; the reader's edge shows them and
// ends the program (platform/fatal.h), the tools print them or make findings of
// them.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

// Where a failure is told when the program ends with it.
enum class FailureOutput {
  box,              // a message box, or the line "CAPTION: TEXT" on standard error
  standard_error,   // `text` written as it is to standard error, no caption
  standard_output,  // `text` written as it is to standard output, no caption
};

struct Failure {
  std::string caption;
  std::string text;
  int status = 0;
  FailureOutput output = FailureOutput::box;

  bool operator==(const Failure&) const = default;
};

// Captions and statuses of the failure families.
inline constexpr const char* kErrorCaption = "ERROR";
inline constexpr int kErrorStatus = 0;
inline constexpr const char* kLibraryErrorCaption = "TAVRO LIBRARY ERROR";
inline constexpr int kLibraryErrorStatus = -1;

// The family of the archives and the PCX decoders.
inline Failure library_failure(std::string text) {
  return Failure{kLibraryErrorCaption, std::move(text), kLibraryErrorStatus, FailureOutput::box};
}

// The family of what the toolkit cannot use as given (a file it cannot read or
// write, an option it cannot take): told as "tavro-tool: TEXT", status 2.
inline constexpr const char* kToolCaption = "tavro-tool";
inline constexpr int kToolUsageStatus = 2;
inline Failure tool_failure(std::string text) {
  return Failure{kToolCaption, std::move(text), kToolUsageStatus, FailureOutput::box};
}

// A value or the failure that took its place.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}  // NOLINT: a value converts implicitly
  Result(Failure failure) : state_(std::move(failure)) {}  // NOLINT

  // No conversion to bool: for a Result<bool> it would read as the value.
  bool ok() const { return state_.index() == 0; }
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Failure& failure() const { return std::get<1>(state_); }

 private:
  std::variant<T, Failure> state_;
};

// Success, or the failure.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure)) {}  // NOLINT

  bool ok() const { return !failure_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Failure& failure() const { return *failure_; }

 private:
  std::optional<Failure> failure_;
};

using Status = Result<void>;

// Returns from the enclosing function with the failure of `expression`, a Status.
#define TAVRO_TRY(expression)                          \
  do {                                                 \
    if (Status tavro_status_ = (expression); !tavro_status_) \
      return tavro_status_.failure();                  \
  } while (0)
