// How a fuzz_page input is cut into the page archive it stands for: the page
// text of "main.tvr", then any number of entries, each after a line
// "##NAME" (the bytes of NAME up to the next '\n'), its data up to the next
// such line. The page text cannot hold "\n##"; everything else is open.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fuzz {

inline constexpr std::string_view kEntryMark = "\n##";

using PageEntries = std::vector<std::pair<std::string, std::string>>;

inline PageEntries split_page_input(std::string_view input) {
  PageEntries entries;
  size_t mark = input.find(kEntryMark);
  entries.emplace_back("main.tvr", std::string(input.substr(0, mark)));
  while (mark != std::string_view::npos) {
    size_t name_at = mark + kEntryMark.size();
    size_t name_end = input.find('\n', name_at);
    if (name_end == std::string_view::npos) break;
    mark = input.find(kEntryMark, name_end);
    std::string_view data = input.substr(name_end + 1, mark == std::string_view::npos ? mark : mark - name_end - 1);
    entries.emplace_back(std::string(input.substr(name_at, name_end - name_at)), std::string(data));
  }
  return entries;
}

inline std::string join_page_input(const PageEntries& entries) {
  std::string input = entries.empty() ? std::string() : entries[0].second;
  for (size_t i = 1; i < entries.size(); ++i) {
    input += kEntryMark;
    input += entries[i].first;
    input += '\n';
    input += entries[i].second;
  }
  return input;
}

}  // namespace fuzz
