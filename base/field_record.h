// Records of fields, each its length in decimal, a colon, then its bytes, so a
// field may hold any byte: what the build cache keeps of a check. Reading
// never trusts the record: a length past its end, a number out of its range
// or anything left over is a record that is not one (never an exception).
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline void put_field(std::string& record, std::string_view field) {
  record += std::to_string(field.size());
  record += ':';
  record.append(field);
}

inline void put_number(std::string& record, int64_t number) { put_field(record, std::to_string(number)); }

class FieldReader {
 public:
  explicit FieldReader(std::string_view record) : rest_(record) {}

  std::optional<std::string_view> field() {
    const size_t colon = rest_.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 10) return std::nullopt;
    size_t size = 0;
    const auto [end, error] = std::from_chars(rest_.data(), rest_.data() + colon, size);
    if (error != std::errc() || end != rest_.data() + colon || size > rest_.size() - colon - 1) return std::nullopt;
    const std::string_view value = rest_.substr(colon + 1, size);
    rest_.remove_prefix(colon + 1 + size);
    return value;
  }

  template <class Number>
  std::optional<Number> number(Number low, Number high) {
    const std::optional<std::string_view> text = field();
    if (!text || text->empty()) return std::nullopt;
    Number value{};
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || value < low || value > high) return std::nullopt;
    return value;
  }

  // A count of things each at least one field long: never more than the bytes left could hold.
  std::optional<size_t> count() { return number<size_t>(0, rest_.size()); }

  bool ended() const { return rest_.empty(); }
  size_t left() const { return rest_.size(); }

 private:
  std::string_view rest_;
};
