// What a check keeps between checks of one issue, so that the next redoes only
// the pages whose inputs changed: each page's findings and trace, found by a
// key over all the page reads (its bytes, the styles it meets, the library),
// and the soundtrack's verdicts by their bytes. The check makes the keys and
// the records (checker/page_facts.h); a memo only holds them. A record that
// does not restore is one not kept.
#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>

class CheckMemo {
 public:
  virtual ~CheckMemo() = default;
  // Both are called from any of the check's threads.
  virtual std::optional<std::string> recall(const std::string& key) = 0;
  virtual void keep(const std::string& key, std::string record) = 0;
  // The SHA-256 of the page archive's entries, by name (the first of each),
  // where the caller that wrote the archive made them; the check makes the others.
  virtual const std::map<std::string, std::string>* entry_digests() const { return nullptr; }
};

// SHA-256 over the parts, each with its length: 32 bytes.
std::string memo_key(std::initializer_list<std::string_view> parts);
