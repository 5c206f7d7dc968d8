// A check's report as the build cache keeps it, and back: every field apart,
// each preceded by its length, so names and messages may hold any byte.
#pragma once

#include <optional>
#include <string>

#include "checker/check_report.h"

std::string store_report(const CheckReport& report);

// The report a record holds; none for a record that is not one whole (never
// an exception).
std::optional<CheckReport> restore_report(const std::string& record);
