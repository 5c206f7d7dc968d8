// A check's report as the build cache keeps it, and back: every field apart,
// each preceded by its length, so names and messages may hold any byte.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "checker/check_report.h"

std::string store_report(const CheckReport& report);

// The report a record holds; none for a record that is not one whole (never
// an exception).
std::optional<CheckReport> restore_report(const std::string& record);

// The records a check kept of its pages (maker/kept_checks.h), by key, as one
// record, and back; none for a record that is not one whole.
std::string store_kept_checks(const std::map<std::string, std::string>& kept);
std::optional<std::map<std::string, std::string>> restore_kept_checks(const std::string& record);

// The same records split by key into parts, each stored on its own, so a
// check that changed a few pages rewrites only the parts holding those.
constexpr int kKeptCheckParts = 64;
int kept_check_part(const std::string& key);
// One record a part, kKeptCheckParts of them, each as store_kept_checks makes it.
std::vector<std::string> store_kept_check_parts(const std::map<std::string, std::string>& kept);
// A part's record back; none when it is not one whole or holds a key of another part.
std::optional<std::map<std::string, std::string>> restore_kept_check_part(const std::string& record, int part);
