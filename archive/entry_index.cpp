/*
 * Keeps names in the order added in one array and finds them through an open-addressed table whose
 * slots hold array indices plus one. Both find and add hash the name and let slot_for walk to its
 * entry or to the empty slot where it belongs. That walk needs a table with slots: find checks for
 * one, and add grows it first.
 */
#include "archive/entry_index.h"

#include <cstring>

uint32_t EntryIndex::hash_of(std::string_view name) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : name) hash = (hash ^ uint8_t(c)) * 16777619u;
  return hash;
}

size_t EntryIndex::slot_for(std::string_view name, uint32_t hash) const {
  const size_t mask = slots_.size() - 1;
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const uint32_t held = slots_[slot];
    if (held == 0) return slot;
    const Entry& entry = entries_[held - 1];
    if (entry.hash == hash && std::string_view(entry.name, entry.length) == name) return slot;
  }
}

const EntryIndex::Place* EntryIndex::find(std::string_view name) const {
  if (slots_.empty() || name.size() > size_t(kArchiveMaxNameLength)) return nullptr;
  const uint32_t held = slots_[slot_for(name, hash_of(name))];
  // The pointer leads into entries_, so it holds only until the next add or clear.
  return held == 0 ? nullptr : &entries_[held - 1].place;
}

void EntryIndex::add(std::string_view name, Place place) {
  if (name.size() > size_t(kArchiveMaxNameLength)) return;  // no archive holds such a name
  // At most half full, so every probe ends at an empty slot soon.
  if (2 * (entries_.size() + 1) > slots_.size()) grow();
  const uint32_t hash = hash_of(name);
  // Looked up only after grow, which moves the slots.
  const size_t slot = slot_for(name, hash);
  if (slots_[slot] != 0) return;
  Entry entry;
  std::memcpy(entry.name, name.data(), name.size());
  entry.length = uint8_t(name.size());
  entry.hash = hash;
  entry.place = place;
  entries_.push_back(entry);
  slots_[slot] = uint32_t(entries_.size());
}

void EntryIndex::grow() {
  // With 64 slots the 33rd name doubles the table, as 2 * 33 > 64; a power of two lets the mask
  // stand in for a modulo.
  slots_.assign(slots_.empty() ? 64 : slots_.size() * 2, 0);
  const size_t mask = slots_.size() - 1;
  for (size_t i = 0; i < entries_.size(); ++i) {
    size_t slot = entries_[i].hash & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = uint32_t(i + 1);
  }
}

void EntryIndex::clear() {
  entries_.clear();
  slots_.clear();
}
