// A whole issue through the tools' walks: the input is cut into entries as
// fuzz_page cuts it (fuzz/page_input.h), which make articles.dat, "main.tvr"
// first; an entry named "@NAME" goes into library.dat as NAME instead, ahead
// of the plain test library's own entries, so it stands in for them. `check`
// walks the issue on one worker; then each page is drawn as `publish` draws
// it, its text layer recorded and its HTML made (publish_site's page writing,
// without the PNG files and the soundtrack).
//
// What does not depend on the input is done once: an input naming no library
// entry keeps the plain library, whose file is left as it was written and
// whose findings and strips are those read at start-up. One input in
// kBothWalksEvery is also checked on two threads, which must give the same
// report.
//
// What must hold: check ends in a report, one finding a line of printable
// text and the summary last, or in memory running out for a page (a page the
// reader could not show either). Publishing walks the pages check walked,
// their HTML printable UTF-8, or fails as the reader would: memory running
// out, or what check has found an error in (if it got through): an issue
// that checks clean is published.
// An input with a JPEG claiming more than kFuzzPicturePixels is run no further.
//
// The Documents of check and publish are the reader's own: fuzz/pixel_blocks.cpp
// makes no pixel block larger than the targets' canvas, and a page that would
// need one runs out of memory.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_file.h"
#include "base/plain_text.h"
#include "checker/check_issue.h"
#include "checker/issue_render.h"
#include "checker/reading_order.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/page_input.h"
#include "page/conventions.h"
#include "page/pixel_block.h"
#include "publisher/publish_html.h"
#include "publisher/text_layer.h"
#include "tests/hardening/fixtures.h"

namespace {

constexpr char kLibraryMark = '@';
// Threads cost more than most inputs; the walk on several is the same walk.
constexpr size_t kBothWalksEvery = 32;

fixture::Entries test_library;
std::string plain_library;  // the archive of test_library alone
bool plain_library_on_disk = false;
// The plain library opened and its strips read, for the renderers of inputs that keep it.
std::unique_ptr<IssueRenderer> plain_issue;

TAVRO_FUZZ_UNTRACED bool printable_lines(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\n') || byte == 0x7F) return false;
  }
  return true;
}

TAVRO_FUZZ_UNTRACED bool utf8_text(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    size_t length = 1;
    const uint32_t c = decode_utf8(text, at, &length);
    if (c == kNotUtf8 || (c < 0x20 && c != '\n')) return false;
    at += length;
  }
  return true;
}

// The plain library checked, for the inputs that keep it.
std::optional<CheckedLibrary> plain_checked;

Result<CheckReport> check(bool plain, size_t jobs) {
  ArchiveOnDisk library, articles;
  if (!articles.open(kPageArchivePath)) std::abort();
  if (plain) return check_issue("", *plain_checked, articles, jobs);
  if (!library.open(kLibraryArchivePath)) std::abort();
  return check_issue("", library, articles, jobs);
}

// The report is the same for any number of jobs, and so is what stopped the check.
void same_report(const Result<CheckReport>& one, const Result<CheckReport>& two) {
  if (one.ok() != two.ok()) std::abort();
  if (one.ok() ? one->text() != two->text() : !(one.failure() == two.failure())) std::abort();
}

void check_report(const CheckReport& report, const std::string& text) {
  const size_t lines = size_t(std::count(text.begin(), text.end(), '\n'));
  // Each finding kept is a line of its own, up to the report's bound; lines
  // that count the rest come on top.
  const size_t kept = std::min(report.findings().size(), kShownInAReport);
  if (lines < kept + (report.soundtrack.empty() ? 0 : 1) + 1) std::abort();
  if (!printable_lines(text)) std::abort();
  const std::string summary =
      summary_line(report.count(Severity::error), report.count(Severity::warning), report.pages_checked) + "\n";
  if (text.size() < summary.size() || text.compare(text.size() - summary.size(), summary.size(), summary) != 0) {
    std::abort();
  }
}

// The pages published: each drawn by a renderer of its own as publish_site's
// workers draw them, in the reading order, its HTML made from its text layer
// and links once it is taken. How many, or the failure that ended the walk.
Result<size_t> publish_pages(bool plain) {
  Result<std::unique_ptr<IssueRenderer>> planner = plain ? open_issue_sharing_fonts("", *plain_issue) : open_issue("");
  if (!planner.ok()) return planner.failure();
  Result<std::unique_ptr<IssueRenderer>> drawer =
      open_issue_sharing_fonts("", plain ? *plain_issue : **planner);
  if (!drawer.ok()) return drawer.failure();
  Document& document = (*drawer)->document;
  TextLayerRecorder recorder(document);
  document.observer = &recorder;
  std::vector<PageWorker> workers{{&document, &(*drawer)->articles}};
  PublishedPage page;
  size_t published = 0;
  const Status walked = walk_in_order(
      PagePlanner{&(*planner)->document, &(*planner)->articles}, {kMainPage, kHelpPage}, workers,
      [&](size_t, const PageVisit&, size_t) { recorder.clear(); },
      [&](size_t, const PageVisit& visit, size_t, const Document* drawn) {
        page = PublishedPage{};
        page.name = visit.name;
        page.picture = "page.png";
        if (drawn == nullptr) return;
        page.rows = drawn->canvas_rows;
        page.link_colour = drawn->link_colour;
        page.runs = recorder.runs(drawn->canvas_rows);
        page.pictures = recorder.pictures();
      },
      [&](const PageVisit&, size_t, const std::vector<LinkRecord>& links, const std::optional<Failure>& failure) {
        if (failure) return false;
        for (const LinkRecord& link : links) {
          page.links.push_back({link_anchor(link, page.rows), link_page_name(link), "", ""});
        }
        page.title = heading(reading_lines(page.runs));
        if (!utf8_text(page_html(page))) std::abort();
        ++published;
        return true;
      });
  if (!walked) return walked.failure();
  return published;
}

void check_published(const Result<size_t>& published, const Result<CheckReport>& checked) {
  if (!published.ok()) {
    // What stops the reader (a missing or refused picture, a bad font strip)
    // is an error check has told of, unless memory ran out before it was through.
    if (published.failure() == out_of_memory_failure()) return;
    if (!checked.ok() || checked->count(Severity::error) > 0) return;
    std::abort();
  }
  if (checked.ok() && size_t(checked->pages_checked) != *published) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::set_up();
  const std::string bytes = fixture::library(true);
  for (const ArchiveFileEntry& entry : walk_archive(bytes).entries) {
    test_library.emplace_back(entry.name, bytes.substr(size_t(entry.data_offset), entry.size));
  }
  plain_library = fixture::archive(test_library);
  fuzz::write_file(kLibraryArchivePath, plain_library);
  plain_library_on_disk = true;
  fuzz::write_file(kPageArchivePath, fixture::archive({}));
  Result<std::unique_ptr<IssueRenderer>> opened = open_issue("");
  if (!opened.ok()) std::abort();
  plain_issue = std::move(*opened);
  ArchiveOnDisk library;
  if (!library.open(kLibraryArchivePath)) std::abort();
  Result<CheckedLibrary> checked = check_library_file("", library);
  if (!checked.ok()) std::abort();
  plain_checked = std::move(*checked);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  fixture::Entries articles, library;
  for (auto& [name, bytes] : fuzz::split_page_input(input)) {
    if (picture_kind(name) == PictureKind::jpeg && fuzz::jpeg_claims_too_many(bytes)) return -1;
    fixture::Entries& into = !name.empty() && name[0] == kLibraryMark ? library : articles;
    into.emplace_back(&into == &library ? name.substr(1) : name, std::move(bytes));
  }
  const bool plain = library.empty();
  if (!plain) {
    library.insert(library.end(), test_library.begin(), test_library.end());
    fuzz::write_file(kLibraryArchivePath, fixture::archive(library));
  } else if (!plain_library_on_disk) {
    fuzz::write_file(kLibraryArchivePath, plain_library);
  }
  plain_library_on_disk = plain;
  fuzz::write_file(kPageArchivePath, fixture::archive(articles));

  const Result<CheckReport> checked = check(plain, 1);
  if (checked.ok()) {
    check_report(*checked, checked->text());
  } else if (!(checked.failure() == out_of_memory_failure())) {
    std::abort();
  }
  if (std::hash<std::string_view>{}(input) % kBothWalksEvery == 0) same_report(checked, check(plain, 2));
  check_published(publish_pages(plain), checked);
  return 0;
}
