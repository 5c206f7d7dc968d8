// The names an archive scan has passed, each with where the data of its first
// entry lies. Names are at most 19 bytes, so each is kept whole beside its
// place in one array in scan order, found through a table of indices: an
// archive of 100,000 entries is indexed in one pass of the scan without a
// memory allocation an entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "archive/format.h"

class EntryIndex {
 public:
  struct Place {
    int64_t data_offset = 0;
    int32_t size = 0;
  };

  // The place of the first entry of that name added, or nullptr.
  const Place* find(std::string_view name) const;
  // Adds the entry unless its name is there already: the first of equal names stands.
  void add(std::string_view name, Place place);
  void clear();
  size_t size() const { return entries_.size(); }
  // The name added `index`-th (index < size()), names in the order added.
  std::string_view name(size_t index) const { return {entries_[index].name, entries_[index].length}; }

 private:
  struct Entry {
    char name[kArchiveMaxNameLength];
    uint8_t length = 0;
    uint32_t hash = 0;
    Place place;
  };

  static uint32_t hash_of(std::string_view name);
  // The slot holding `name`, or the empty slot where it would go.
  size_t slot_for(std::string_view name, uint32_t hash) const;
  void grow();

  std::vector<Entry> entries_;
  std::vector<uint32_t> slots_;  // entry index + 1, 0 for an empty slot; a power of two long
};
