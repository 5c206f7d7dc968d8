/*
 * Flattens a check's report, and a map of kept checks, into strings of consecutive fields and
 * reads them back. Nothing in a record names its fields, so each store function and its restore
 * partner must agree on their order, and each list is preceded by its count. Restoring is all or
 * nothing: a missing field, a number out of range or bytes left over give nullopt, not a partial
 * result. Kept checks can also be split by key into a fixed number of records, each restorable
 * alone.
 */
#include "maker/check_record.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/field_record.h"
#include "page/library_fonts.h"  // kLibraryFontCount


// Writes the pages checked, the soundtrack names, the letter uses, then the findings; a field
// added here needs its read at the same place in restore_report.
std::string store_report(const CheckReport& report) {
  std::string record;
  put_number(record, report.pages_checked);
  put_number(record, int64_t(report.soundtrack.size()));
  for (const std::string& name : report.soundtrack) put_field(record, name);
  put_number(record, int64_t(report.letters.size()));
  for (const LetterUse& use : report.letters) {
    put_number(record, use.font);
    put_number(record, use.code);
    put_number(record, use.group);
    put_field(record, use.entry);
    put_number(record, use.line);
    put_number(record, use.column);
  }
  // Taken once, so the count written and the loop agree.
  const std::vector<Finding> findings = report.findings();
  put_number(record, int64_t(findings.size()));
  for (const Finding& f : findings) {
    put_number(record, f.group);
    put_field(record, f.entry);
    put_number(record, f.line);
    put_number(record, f.column);
    // Only these two letters are accepted when the record is read.
    put_field(record, f.severity == Severity::error ? "e" : "w");
    put_number(record, f.more);
    put_field(record, f.message);
  }
  return record;
}

std::optional<CheckReport> restore_report(const std::string& record) {
  FieldReader fields(record);
  CheckReport report;
  const auto pages = fields.number<int32_t>(0, INT32_MAX);
  // A count is at most what the record's bytes could hold, so nothing large is reserved or looped over.
  const auto names = fields.number<size_t>(0, record.size());
  if (!pages || !names) return std::nullopt;
  report.pages_checked = *pages;
  for (size_t i = 0; i < *names; ++i) {
    const auto name = fields.field();
    if (!name) return std::nullopt;
    report.soundtrack.emplace_back(*name);
  }
  const auto letters = fields.number<size_t>(0, record.size());
  if (!letters) return std::nullopt;
  for (size_t i = 0; i < *letters; ++i) {
    // A record naming a font number beyond the library's count is refused whole.
    const auto font = fields.number<int32_t>(0, kLibraryFontCount - 1);
    // Read as an int but held to 0 to 255, so the cast to uint8_t below loses nothing.
    const auto code = fields.number<int>(0, 255);
    const auto group = fields.number<int>(INT32_MIN, INT32_MAX);
    const auto entry = fields.field();
    const auto line = fields.number<int32_t>(INT32_MIN, INT32_MAX);
    const auto column = fields.number<int32_t>(INT32_MIN, INT32_MAX);
    if (!font || !code || !group || !entry || !line || !column) return std::nullopt;
    report.letters.push_back(LetterUse{*font, uint8_t(*code), *group, std::string(*entry), *line, *column});
  }
  const auto count = fields.number<size_t>(0, record.size());
  if (!count) return std::nullopt;
  for (size_t i = 0; i < *count; ++i) {
    const auto group = fields.number<int>(INT32_MIN, INT32_MAX);
    const auto entry = fields.field();
    const auto line = fields.number<int32_t>(INT32_MIN, INT32_MAX);
    const auto column = fields.number<int32_t>(INT32_MIN, INT32_MAX);
    const auto severity = fields.field();
    const auto more = fields.number<int64_t>(0, INT64_MAX);
    const auto message = fields.field();
    // The severity's text is compared last, once it is known to be there.
    if (!group || !entry || !line || !column || !severity || !more || !message ||
        (*severity != "e" && *severity != "w")) {
      return std::nullopt;
    }
    // The members' order differs from the record's: `more` is stored before the message but comes
    // last here.
    report.add(Finding{*group, std::string(*entry), *line, *column, *severity == "e" ? Severity::error : Severity::warning,
                       std::string(*message), *more});
  }
  // Leftover bytes mean the record was not written in this layout, even if each field read so far
  // passed.
  if (!fields.ended()) return std::nullopt;
  return report;
}

// The map is walked in key order, so equal maps give equal records.
std::string store_kept_checks(const std::map<std::string, std::string>& kept) {
  std::string record;
  put_number(record, int64_t(kept.size()));
  for (const auto& [key, value] : kept) {
    put_field(record, key);
    put_field(record, value);
  }
  return record;
}

std::optional<std::map<std::string, std::string>> restore_kept_checks(const std::string& record) {
  FieldReader fields(record);
  const auto count = fields.count();
  if (!count) return std::nullopt;
  std::map<std::string, std::string> kept;
  for (size_t i = 0; i < *count; ++i) {
    const auto key = fields.field();
    const auto value = fields.field();
    // emplace reports false for a key already there, so a record with a repeated key is refused
    // instead of one value silently winning.
    if (!key || !value || !kept.emplace(*key, *value).second) return std::nullopt;
  }
  if (!fields.ended()) return std::nullopt;
  return kept;
}

// The key's first byte picks the part: "a7" starts with 97 and goes to 97 % kKeptCheckParts. The
// cast keeps bytes from 0x80 up positive, so the result can index the parts. Changing this rule
// makes restore_kept_check_part refuse stored records whose keys have moved.
int kept_check_part(const std::string& key) { return key.empty() ? 0 : uint8_t(key[0]) % kKeptCheckParts; }

std::vector<std::string> store_kept_check_parts(const std::map<std::string, std::string>& kept) {
  // As store_kept_checks writes each part's map, without copying the records into maps of their own.
  std::vector<int64_t> counts(kKeptCheckParts, 0);
  // Counted in a pass of its own because each record begins with its count.
  for (const auto& entry : kept) ++counts[size_t(kept_check_part(entry.first))];
  std::vector<std::string> records(kKeptCheckParts);
  // A part without keys still gets a record, holding the count 0, so the result has
  // kKeptCheckParts entries whatever the map holds.
  for (size_t part = 0; part < records.size(); ++part) put_number(records[part], counts[part]);
  // One walk in key order leaves each part's entries in key order too, which keeps the bytes the
  // same as store_kept_checks would give.
  for (const auto& [key, value] : kept) {
    std::string& record = records[size_t(kept_check_part(key))];
    put_field(record, key);
    put_field(record, value);
  }
  return records;
}

// Refuses a record holding a key of another part, so maps restored from different parts cannot
// share a key.
std::optional<std::map<std::string, std::string>> restore_kept_check_part(const std::string& record, int part) {
  std::optional<std::map<std::string, std::string>> kept = restore_kept_checks(record);
  if (!kept) return std::nullopt;
  for (const auto& entry : *kept) {
    if (kept_check_part(entry.first) != part) return std::nullopt;
  }
  return kept;
}
