// Where the build put the sample issue, for the benchmarks that read it.
#pragma once

inline constexpr const char* kIssueDir = TAVRO_ISSUE_DIR;
inline constexpr const char* kIssuePages = TAVRO_ISSUE_PAGES;  // the page names, separated by ','
