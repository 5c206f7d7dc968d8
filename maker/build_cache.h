// What `tavro-tool build` made before, kept by content: an entry is found by
// a key over everything it was made from (the tool itself, the kind of work,
// its options and its input bytes), so an unchanged source is never made again
// and a changed one never reuses a stale result.
#pragma once

#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>

class BuildCache {
 public:
  // The cache's folder, made when the first entry is stored; `notice` (may be
  // empty) is told once when entries cannot be kept.
  explicit BuildCache(std::string folder, std::function<void(const std::string&)> notice = {});

  // A key over the parts, the running tool's own file included.
  std::string key(std::initializer_list<std::string_view> parts) const;

  // The value stored under the key, if any. Either call keeps the key for prune.
  bool get(const std::string& key, std::string* value);
  void put(const std::string& key, const std::string& value);

  // Removes the stored entries no get or put of this run named.
  void prune();

  // A record of several values in one stored value, and back.
  static std::string pack(std::initializer_list<std::string_view> values);
  static bool unpack(const std::string& record, std::initializer_list<std::string*> values);

 private:
  std::string folder_;
  std::function<void(const std::string&)> notice_;
  std::string identity_;  // of the running tool
  std::set<std::string> used_;
  bool warned_ = false;
};
