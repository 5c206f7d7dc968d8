// Set-up steps of a benchmark that cannot go on without them.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "base/failure.h"

namespace bench {

inline void must(const Status& status) {
  if (status) return;
  std::fprintf(stderr, "%s: %s\n", status.failure().caption.c_str(), status.failure().text.c_str());
  std::abort();
}

template <class T>
T must(Result<T> result) {
  if (!result) must(Status(result.failure()));
  return std::move(result).value();
}

}  // namespace bench
