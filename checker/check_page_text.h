// What a page's bytes show before the engine reads them: pages saved as
// editors' tools save text (LF line ends, UTF-8, a byte order mark, tabs),
// which the reader shows garbled.
#pragma once

#include <string_view>
#include <vector>

#include "checker/check_report.h"

// Findings at their LINE:COLUMN as the reader splits the page (at carriage
// returns), with the group and entry left to the caller.
std::vector<Finding> page_text_findings(std::string_view page);
