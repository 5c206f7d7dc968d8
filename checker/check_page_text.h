// What a page's bytes show before the engine reads them: pages saved as
// editors' tools save text (LF line ends, UTF-8, a byte order mark, tabs),
// which the reader shows garbled.
#pragma once

#include <functional>
#include <string_view>

#include "checker/check_report.h"

// Tells each finding at its LINE:COLUMN as the reader splits the page (at
// carriage returns), with the group and entry left to the caller, in the
// order: byte order mark, LF line ends, UTF-8, then a tab a line in page
// order. Nothing is held for them: a page of tabs costs no memory.
void page_text_findings(std::string_view page, const std::function<void(Finding)>& tell);
