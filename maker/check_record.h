// A check's report as the build cache keeps it, and back: every field apart,
// each preceded by its length, so names and messages may hold any byte.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "checker/check_report.h"

std::string store_report(const CheckReport& report);

// The report a record holds; none for a record that is not one whole (never
// an exception).
std::optional<CheckReport> restore_report(const std::string& record);

// The records a check kept of its pages (maker/kept_checks.h), by key, as one
// record, and back; none for a record that is not one whole.
std::string store_kept_checks(const std::map<std::string, std::string>& kept);
std::optional<std::map<std::string, std::string>> restore_kept_checks(const std::string& record);
