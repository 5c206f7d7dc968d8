// What checking one page found, and what the walk's planner learnt tracing it,
// as a check keeps them for the next check of the same issue (CheckMemo): a
// page whose inputs are all as before is taken from what was kept in place of
// being laid out and drawn again. Inputs a page names but does not hold (its
// pictures, its link targets) are kept as questions with the answers the
// check gave; a kept page counts only while every answer is still the same.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "checker/check_report.h"
#include "page/document.h"

struct Place {
  int32_t line = 0;
  int32_t column = 0;
};

// Where a link record of a page was made: its "<link=", or a stray "</link>".
struct LinkPlace {
  Place place;
  bool opened = false;
};

// Where a page names a style that no page before it defined; whether a later
// page defines it is known at the end. The first kShownOfAKind places by
// place, and how many more there are.
struct StyleUses {
  std::vector<Place> places;
  int64_t more = 0;

  void add(Place place);
};

struct CheckedPage {
  std::optional<Failure> failure;      // the archive could not be read again; never kept
  std::vector<Finding> text_findings;  // of the page's bytes (checker/check_page_text.h)
  std::string messages;                // what the JPEG decoder said of the page's pictures
  std::vector<Finding> findings;       // as FindingList::kept() gives them
  std::vector<LinkPlace> records;      // one a completed link record, in their order
  std::map<std::string, StyleUses> unknown_styles;  // by the name
  std::vector<LetterUse> letters;      // the page's first use of each font and code
  // What the page asked of the rest of the issue, and the answers.
  std::vector<std::pair<std::string, std::string>> answers;
};

// The page's findings and letters are kept without their group, the page's
// place in the reading order, which restoring gives them again.
std::string store_checked_page(const CheckedPage& page);
std::optional<CheckedPage> restore_checked_page(std::string_view record, int group, const std::string& name);

// What tracing a page did to the planner's Document: the link records it
// wrote (opened or completed) and the styles it added. A stray "</link>"
// completes a record as the pages before left it, so those records as they
// stood before are kept too and must be met again.
struct PageTrace {
  int32_t link_count = 0;
  std::vector<std::pair<int32_t, LinkRecord>> written;  // by index
  std::vector<int32_t> opened;                           // the indexes "<link=" wrote
  std::vector<std::pair<int32_t, LinkRecord>> read;      // as they stood before: completed, not opened
  std::vector<StyleRecord> added;
};

PageTrace trace_of(const Document& after, const LinkRecord* records_before, int32_t styles_before);
// Puts the trace into the Document when it meets what the page read; false, leaving it as it was, when not.
bool apply_trace(const PageTrace& trace, Document& document);

std::string store_trace(const PageTrace& trace);
std::optional<PageTrace> restore_trace(std::string_view record);
