// What `tavro-tool build` made before, kept by content: an entry is found by
// a key over everything it was made from (the tool itself, the kind of work,
// its options and its input bytes), so an unchanged source is never made again
// and a changed one never reuses a stale result.
//
// Keys and records are made with the user's secret (maker/cache_secret.h):
// a key cannot be computed without it, and each record carries a keyed check
// of its own bytes, so a record someone planted, damaged or copied from
// another user's cache is not found. The cache's folder is held by a
// descriptor and never a link (system/held_folder.h), and the cache removes only
// records it can tell it made. Nothing here throws but for memory.
#pragma once

#include <nettle/hmac.h>

#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>

#include "system/held_folder.h"

class BuildCache {
 public:
  // Off until started; `notice` (may be empty) is told once when entries
  // cannot be kept or the cache is not used.
  explicit BuildCache(std::function<void(const std::string&)> notice = {});
  BuildCache(const BuildCache&) = delete;
  BuildCache& operator=(const BuildCache&) = delete;

  // Keeps the records in the folder `name` of the open folder `parent` (which
  // outlives the cache), made when the first is stored; `shown` names that
  // folder in notices.
  void start(std::string secret, const HeldFolder& parent, std::string name, std::string shown);
  // Tells, once, why there is no cache; the cache stays off.
  void go_without(const std::string& why);
  bool on() const { return !secret_.empty(); }

  // A keyed hash of bytes given piece by piece, for inputs too large to hold
  // whole (an archive written an entry at a time): a part of a key.
  class Digest {
   public:
    void add(std::string_view bytes);
    std::string done();  // 32 bytes; the digest is then spent

   private:
    friend class BuildCache;
    struct hmac_sha256_ctx context_ {};
  };
  Digest digest() const;

  // A key over the parts, the running tool's own file included; empty when off.
  std::string key(std::initializer_list<std::string_view> parts) const;

  // The values stored under the key and sealed by this user, if any, read
  // straight into `values` (a record holds as many as were put); on false
  // they are left empty. Either call keeps the key for prune.
  bool get(const std::string& key, std::initializer_list<std::string*> values);
  void put(const std::string& key, std::initializer_list<std::string_view> values);

  // Keeps the record of the key for prune without reading it.
  void keep(const std::string& key) {
    if (on()) used_.insert(key);
  }

  // Removes this user's records that no get, put or keep of this run named.
  void prune();

  // Keys and looking records up held apart from the cache, so that any number
  // of threads may look up at once while the cache's own thread goes on: made
  // on that thread. What the cache later makes is not seen.
  class Lookups {
   public:
    explicit Lookups(const BuildCache& cache);
    bool on() const { return !secret_.empty(); }
    std::string key(std::initializer_list<std::string_view> parts) const;
    // As get, but the key is not kept for prune: the caller keeps the keys it uses.
    bool get(const std::string& key, std::initializer_list<std::string*> values) const;

   private:
    std::string secret_;  // empty when the cache is off
    std::string identity_;
    HeldFolder folder_;  // closed when there is no record yet
  };

 private:
  bool open_folder(bool make);
  std::string made_mark(const std::string& key) const;
  struct hmac_sha256_ctx keyed(std::string_view purpose) const;
  void tell(const std::string& what);

  std::function<void(const std::string&)> notice_;
  std::string secret_;
  const HeldFolder* parent_ = nullptr;
  std::string name_;
  std::string shown_;
  HeldFolder folder_;
  std::string identity_;  // of the running tool
  std::set<std::string> used_;
  bool told_ = false;
};
