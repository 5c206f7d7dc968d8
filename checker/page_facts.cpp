/*
 * Puts what is known of a page into a flat record and reads it back, so that a page need not be
 * worked out again. The store and restore functions mirror each other field by field: a change to
 * the order in one needs the same change in the other. Restoring yields nothing at all when a
 * field is missing, out of range or left over. A PageTrace holds what drawing a page did to the
 * Document's links and styles: trace_of gathers it after the page, and apply_trace repeats it on a
 * Document whose earlier links match.
 */
#include "checker/page_facts.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <type_traits>

#include "base/field_record.h"
#include "page/library_fonts.h"

// Keeps the first kShownOfAKind places by line and column, whatever order they arrive in, and
// counts the rest.
void StyleUses::add(Place place) {
  auto later = [](Place a, Place b) { return std::tie(a.line, a.column) > std::tie(b.line, b.column); };
  if (places.size() < kShownOfAKind) {
    places.push_back(place);
    return;
  }
  ++more;
  // `later` with its arguments swapped is the "comes before" that max_element wants, so this finds
  // the latest place kept. `more` has gone up already: either the new place or the one it replaces
  // is left out.
  const auto last = std::max_element(places.begin(), places.end(), [&](Place a, Place b) { return later(b, a); });
  if (later(*last, place)) *last = place;
}

namespace {

// Lines and columns may be any 32-bit number; these bounds merely reject what does not fit.
constexpr int32_t kAny32Low = INT32_MIN, kAny32High = INT32_MAX;

// Group and entry are not written: take_finding gets them from its caller, so a record can be
// restored under another group.
void put_finding(std::string& record, const Finding& f) {
  put_number(record, f.line);
  put_number(record, f.column);
  put_field(record, f.severity == Severity::error ? "e" : "w");
  put_number(record, f.more);
  put_field(record, f.message);
}

std::optional<Finding> take_finding(FieldReader& fields, int group, const std::string& name) {
  const auto line = fields.number<int32_t>(kAny32Low, kAny32High);
  const auto column = fields.number<int32_t>(kAny32Low, kAny32High);
  const auto severity = fields.field();
  const auto more = fields.number<int64_t>(0, INT64_MAX);
  const auto message = fields.field();
  // One missing field, or a severity other than the two letters put_finding writes, rejects the
  // finding.
  if (!line || !column || !severity || !more || !message || (*severity != "e" && *severity != "w")) return std::nullopt;
  return Finding{group, name, *line, *column, *severity == "e" ? Severity::error : Severity::warning,
                 std::string(*message), *more};
}

void put_findings(std::string& record, const std::vector<Finding>& findings) {
  put_number(record, int64_t(findings.size()));
  for (const Finding& f : findings) put_finding(record, f);
}

bool take_findings(FieldReader& fields, int group, const std::string& name, std::vector<Finding>& findings) {
  const auto count = fields.count();
  if (!count) return false;
  // No memory is reserved by the count, which comes from the record: a count too large ends at the
  // first finding that cannot be read. Findings taken until then stay in the vector, so a caller
  // has to drop it on false.
  for (size_t i = 0; i < *count; ++i) {
    std::optional<Finding> finding = take_finding(fields, group, name);
    if (!finding) return false;
    findings.push_back(std::move(*finding));
  }
  return true;
}

template <class Plain>
void put_plain(std::string& record, const Plain& value) {
  // The value goes in as its raw bytes, which is allowed for trivially copyable types alone. The
  // record thus depends on the type's layout and byte order, and is of use only to a program that
  // shares them.
  static_assert(std::is_trivially_copyable_v<Plain>);
  put_field(record, std::string_view(reinterpret_cast<const char*>(&value), sizeof value));
}

template <class Plain>
bool take_plain(FieldReader& fields, Plain& value) {
  const auto bytes = fields.field();
  // A record made when the type had another size is turned down here.
  if (!bytes || bytes->size() != sizeof value) return false;
  // Copied, since the bytes in the record need not be aligned for the type.
  std::memcpy(&value, bytes->data(), sizeof value);
  return true;
}

// A record's name field ends within it, as the engine's do.
bool ends_within(const char (&field)[kRecordNameField]) { return std::memchr(field, 0, kRecordNameField) != nullptr; }

}  // namespace

// Each list is written as its length and then its items, which is how the reader knows where the
// next one starts.
std::string store_checked_page(const CheckedPage& page) {
  std::string record;
  put_findings(record, page.text_findings);
  put_field(record, page.messages);
  put_findings(record, page.findings);
  put_number(record, int64_t(page.records.size()));
  for (const LinkPlace& link : page.records) {
    put_number(record, link.place.line);
    put_number(record, link.place.column);
    put_number(record, link.opened ? 1 : 0);
  }
  put_number(record, int64_t(page.unknown_styles.size()));
  for (const auto& [name, uses] : page.unknown_styles) {
    put_field(record, name);
    put_number(record, uses.more);
    put_number(record, int64_t(uses.places.size()));
    for (const Place& place : uses.places) {
      put_number(record, place.line);
      put_number(record, place.column);
    }
  }
  put_number(record, int64_t(page.letters.size()));
  for (const LetterUse& use : page.letters) {
    // As with findings, the letter's group and entry are left out and filled in on restoring.
    put_number(record, use.font);
    put_number(record, use.code);
    put_number(record, use.line);
    put_number(record, use.column);
  }
  put_number(record, int64_t(page.answers.size()));
  for (const auto& [question, answer] : page.answers) {
    put_field(record, question);
    put_field(record, answer);
  }
  return record;
}

std::optional<CheckedPage> restore_checked_page(std::string_view record, int group, const std::string& name) {
  FieldReader fields(record);
  CheckedPage page;
  if (!take_findings(fields, group, name, page.text_findings)) return std::nullopt;
  const auto messages = fields.field();
  if (!messages) return std::nullopt;
  page.messages = std::string(*messages);
  if (!take_findings(fields, group, name, page.findings)) return std::nullopt;
  const auto links = fields.count();
  if (!links) return std::nullopt;
  for (size_t i = 0; i < *links; ++i) {
    const auto line = fields.number<int32_t>(kAny32Low, kAny32High);
    const auto column = fields.number<int32_t>(kAny32Low, kAny32High);
    const auto opened = fields.number<int>(0, 1);
    if (!line || !column || !opened) return std::nullopt;
    page.records.push_back(LinkPlace{Place{*line, *column}, *opened == 1});
  }
  const auto styles = fields.count();
  if (!styles) return std::nullopt;
  for (size_t i = 0; i < *styles; ++i) {
    const auto style = fields.field();
    const auto more = fields.number<int64_t>(0, INT64_MAX);
    const auto places = fields.count();
    // StyleUses::add never keeps more than kShownOfAKind places, so a longer list is no record of
    // this kind. A style named twice is refused too, as its places would run together with those
    // of the first.
    if (!style || !more || !places || *places > kShownOfAKind || page.unknown_styles.count(std::string(*style)) != 0) {
      return std::nullopt;
    }
    StyleUses& uses = page.unknown_styles[std::string(*style)];
    uses.more = *more;
    for (size_t k = 0; k < *places; ++k) {
      const auto line = fields.number<int32_t>(kAny32Low, kAny32High);
      const auto column = fields.number<int32_t>(kAny32Low, kAny32High);
      if (!line || !column) return std::nullopt;
      uses.places.push_back(Place{*line, *column});
    }
  }
  const auto letters = fields.count();
  if (!letters) return std::nullopt;
  for (size_t i = 0; i < *letters; ++i) {
    // The font is used as an index into the library's fonts, so the bound matters. The code is
    // read as an int and held to 0 to 255 before it is narrowed to a byte.
    const auto font = fields.number<int32_t>(0, kLibraryFontCount - 1);
    const auto code = fields.number<int>(0, 255);
    const auto line = fields.number<int32_t>(kAny32Low, kAny32High);
    const auto column = fields.number<int32_t>(kAny32Low, kAny32High);
    if (!font || !code || !line || !column) return std::nullopt;
    page.letters.push_back(LetterUse{*font, uint8_t(*code), group, name, *line, *column});
  }
  const auto answers = fields.count();
  if (!answers) return std::nullopt;
  for (size_t i = 0; i < *answers; ++i) {
    const auto question = fields.field();
    const auto answer = fields.field();
    if (!question || !answer) return std::nullopt;
    page.answers.emplace_back(*question, *answer);
  }
  // Bytes after the last list mean the record is not what store_checked_page writes.
  if (!fields.ended()) return std::nullopt;
  return page;
}

// Call it after the page is drawn, with the links as they stood before it and the number of styles
// there were then. Each link ends up as written, as read from before, or as both.
PageTrace trace_of(const Document& after, const LinkRecord* records_before, int32_t styles_before) {
  PageTrace trace;
  trace.link_count = after.link_count;
  for (int32_t k = 0; k < kMaxLinks; ++k) {
    const bool opened = after.links_opened[size_t(k)], completed = after.links_completed[size_t(k)];
    if (!opened && !completed) {
      // A record the page's links hold without writing it is one the pages before left.
      if (k < after.link_count) trace.read.emplace_back(k, records_before[k]);
      continue;
    }
    // The record as the page left it, whole, and not just the parts that changed.
    trace.written.emplace_back(k, after.links[k]);
    if (opened) {
      trace.opened.push_back(k);
    } else {
      // Completed but not opened by this page: the result builds on a record from before, so that
      // one must match again when the trace is applied.
      trace.read.emplace_back(k, records_before[k]);
    }
  }
  // Styles are appended, so the new ones are those from the old count on: with 4 before and 6
  // after, numbers 4 and 5. A negative count is taken as 0.
  for (int32_t k = std::max(styles_before, 0); k < after.style_count; ++k) trace.added.push_back(after.styles[k]);
  return trace;
}

// Both tests come before the first change, so on false the Document is as it was and the page can
// still be drawn the usual way.
bool apply_trace(const PageTrace& trace, Document& document) {
  for (const auto& [k, record] : trace.read) {
    // Compares every byte, also those behind the end of a name; a record that differs just there
    // counts as another one.
    if (std::memcmp(&document.links[k], &record, sizeof record) != 0) return false;
  }
  // Added up in 64 bits; filling the table exactly to kMaxStyles is allowed.
  if (document.style_count + int64_t(trace.added.size()) > kMaxStyles) return false;
  document.link_count = trace.link_count;
  document.links_opened.reset();
  document.links_completed.reset();
  for (const auto& [k, record] : trace.written) {
    document.links[k] = record;
    // Marks every written record as completed; the loop below then moves the mark to opened for
    // those the page opened. That loop must therefore come second.
    document.links_completed.set(size_t(k));
  }
  for (const int32_t k : trace.opened) {
    document.links_completed.reset(size_t(k));
    document.links_opened.set(size_t(k));
  }
  // Appended after the styles the Document holds now, whose number may differ from when the trace
  // was made.
  for (const StyleRecord& style : trace.added) document.styles[document.style_count++] = style;
  return true;
}

std::string store_trace(const PageTrace& trace) {
  std::string record;
  put_number(record, trace.link_count);
  // Written records first, then read ones; restore_trace goes through the two lists in the same
  // order.
  for (const auto* records : {&trace.written, &trace.read}) {
    put_number(record, int64_t(records->size()));
    for (const auto& [k, link] : *records) {
      put_number(record, k);
      put_plain(record, link);
    }
  }
  put_number(record, int64_t(trace.opened.size()));
  for (const int32_t k : trace.opened) put_number(record, k);
  put_number(record, int64_t(trace.added.size()));
  for (const StyleRecord& style : trace.added) put_plain(record, style);
  return record;
}

std::optional<PageTrace> restore_trace(std::string_view record) {
  FieldReader fields(record);
  PageTrace trace;
  // The number of links may equal kMaxLinks, while an index stops one short of it.
  const auto links = fields.number<int32_t>(0, kMaxLinks);
  if (!links) return std::nullopt;
  trace.link_count = *links;
  for (auto* records : {&trace.written, &trace.read}) {
    const auto count = fields.count();
    if (!count || *count > size_t(kMaxLinks)) return std::nullopt;
    for (size_t i = 0; i < *count; ++i) {
      // apply_trace indexes the Document's links with these numbers unchecked, so they are held in
      // range here.
      const auto k = fields.number<int32_t>(0, kMaxLinks - 1);
      LinkRecord link;
      // `link` has no value until take_plain fills it, so the test of its name has to come after.
      if (!k || !take_plain(fields, link) || !ends_within(link.target)) return std::nullopt;
      records->emplace_back(*k, link);
    }
  }
  const auto opened = fields.count();
  if (!opened || *opened > size_t(kMaxLinks)) return std::nullopt;
  for (size_t i = 0; i < *opened; ++i) {
    const auto k = fields.number<int32_t>(0, kMaxLinks - 1);
    if (!k) return std::nullopt;
    trace.opened.push_back(*k);
  }
  const auto added = fields.count();
  // Bounds the trace by itself; whether the styles fit beside those already in a Document is for
  // apply_trace to test.
  if (!added || *added > size_t(kMaxStyles)) return std::nullopt;
  for (size_t i = 0; i < *added; ++i) {
    StyleRecord style;
    if (!take_plain(fields, style) || !ends_within(style.name) || !ends_within(style.font_name)) return std::nullopt;
    trace.added.push_back(style);
  }
  if (!fields.ended()) return std::nullopt;
  return trace;
}
