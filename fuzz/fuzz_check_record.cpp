// What the build cache keeps of a check (maker/check_record.h,
// checker/page_facts.h): the table of a check's kept pages, each page's
// findings and trace, and a whole report, any bytes read as each. A record
// that does not parse is none, never an exception or a read past its end; one
// that does is stored back to a record that reads the same, and a trace never
// writes a link record or a style outside the Document's.
#include <cstdlib>
#include <memory>
#include <string>

#include "checker/page_facts.h"
#include "fuzz/fuzz_support.h"
#include "maker/check_record.h"

namespace {

void read_as_each(const std::string& record) {
  if (const std::optional<CheckedPage> page = restore_checked_page(record, 7, "p.tvr")) {
    for (const Finding& finding : page->findings) {
      if (finding.group != 7 || finding.entry != "p.tvr") std::abort();
    }
    const std::string again = store_checked_page(*page);
    const std::optional<CheckedPage> back = restore_checked_page(again, 7, "p.tvr");
    if (!back || store_checked_page(*back) != again) std::abort();
  }
  if (const std::optional<PageTrace> trace = restore_trace(record)) {
    static const auto document = std::make_unique<Document>();
    document->style_count = 0;
    document->link_count = 0;
    if (apply_trace(*trace, *document) &&
        (document->link_count < 0 || document->link_count > kMaxLinks || document->style_count > kMaxStyles)) {
      std::abort();
    }
    const std::string again = store_trace(*trace);
    const std::optional<PageTrace> back = restore_trace(again);
    if (!back || store_trace(*back) != again) std::abort();
  }
  if (const std::optional<CheckReport> report = restore_report(record)) {
    const std::string again = store_report(*report);
    const std::optional<CheckReport> back = restore_report(again);
    if (!back || store_report(*back) != again) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string record(reinterpret_cast<const char*>(data), size);
  if (const auto table = restore_kept_checks(record)) {
    for (const auto& [key, value] : *table) read_as_each(value);
    const std::string again = store_kept_checks(*table);
    const auto back = restore_kept_checks(again);
    if (!back || *back != *table) std::abort();
  }
  read_as_each(record);
  return 0;
}
