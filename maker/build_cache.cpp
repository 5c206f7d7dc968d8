/*
 * Keeps build results as files named by their keys in one folder, each sealed with HMAC-SHA256
 * under the user's secret. After start, a caller derives a key from what its work depends on,
 * tries get, and on a miss makes the result and hands it to put; prune, run last, deletes records
 * whose keys were not named. The secret doubles as the switch: while it is empty, get, put and
 * prune do nothing. Key making and record reading are free functions taking the secret, so the
 * cache and its Lookups share them.
 */
#include "maker/build_cache.h"

#include <nettle/memops.h>
#include <nettle/sha2.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "system/file_io.h"
#include "system/replace_file.h"
#include "system/folder_entries.h"
#include "system/program.h"
#include "system/regular_file.h"

namespace {

// A record: the mark, a seal of its key (enough to tell a record this user
// made), a seal of its key and value, then the value.
constexpr std::string_view kMark = "tavro cache 1\n";
constexpr size_t kSealBytes = SHA256_DIGEST_SIZE;
// 14 + 2 * 32 = 78 bytes: the mark at 0, the key's seal at 14, the record's seal at 46, the first
// value's size at 78.
constexpr size_t kHeaderBytes = kMark.size() + 2 * kSealBytes;
constexpr size_t kKeyTextBytes = 32;

// The running tool: a new build of it may make things differently.
std::string tool_identity() {
  const std::string self = own_program_path();
  const FileIdentity facts = identity_at(self.c_str());
  if (self.empty() || !facts.known) return "";
  // Size and modification time stand for the tool's contents, so its file need not be hashed at
  // each start.
  return std::to_string(facts.size) + ":" + std::to_string(facts.modified_seconds) + "." +
         std::to_string(facts.modified_nanoseconds);
}

// Feeds the part's length, 8 bytes with the lowest first, before its bytes. Without it the parts
// "ab", "c" and "a", "bc" would hash alike and share a key.
void add_part(struct hmac_sha256_ctx* context, std::string_view part) {
  uint8_t size[8];
  for (int i = 0; i < 8; ++i) size[i] = uint8_t(uint64_t(part.size()) >> (8 * i));
  hmac_sha256_update(context, sizeof size, size);
  hmac_sha256_update(context, part.size(), reinterpret_cast<const uint8_t*>(part.data()));
}

// Spends the context: nettle's digest call resets it to the bare key, dropping the purpose and the
// parts.
std::string seal_of(struct hmac_sha256_ctx* context) {
  std::string seal(kSealBytes, '\0');
  hmac_sha256_digest(context, kSealBytes, reinterpret_cast<uint8_t*>(seal.data()));
  return seal;
}

// The sizes are tested first because memeql_sec reads kSealBytes from both; its time does not
// depend on where the bytes differ.
bool same_seal(std::string_view a, std::string_view b) {
  return a.size() == kSealBytes && b.size() == kSealBytes && memeql_sec(a.data(), b.data(), kSealBytes) != 0;
}

// The names keys have: 32 lowercase hexadecimal digits.
bool key_like(std::string_view name) {
  if (name.size() != kKeyTextBytes) return false;
  for (const char c : name) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The purpose goes in as the first part, so a seal made for one use ("key", "made", "record",
// "digest") cannot pass for another over the same bytes.
struct hmac_sha256_ctx keyed_by(const std::string& secret, std::string_view purpose) {
  struct hmac_sha256_ctx context {};
  hmac_sha256_set_key(&context, secret.size(), reinterpret_cast<const uint8_t*>(secret.data()));
  add_part(&context, purpose);
  return context;
}

// The first 16 bytes of the seal become 32 digits, high half first: 0xA7 gives "a7". That is the
// form key_like accepts.
std::string key_by(const std::string& secret, const std::string& identity,
                   std::initializer_list<std::string_view> parts) {
  struct hmac_sha256_ctx context = keyed_by(secret, "key");
  add_part(&context, identity);
  for (std::string_view part : parts) add_part(&context, part);
  const std::string seal = seal_of(&context);
  std::string text;
  for (size_t i = 0; i < kKeyTextBytes / 2; ++i) {
    text += "0123456789abcdef"[uint8_t(seal[i]) >> 4];
    text += "0123456789abcdef"[uint8_t(seal[i]) & 15];
  }
  return text;
}

// Covers the key alone, so prune can recognise a record from its header without reading the
// values.
std::string made_mark_by(const std::string& secret, const std::string& key) {
  struct hmac_sha256_ctx context = keyed_by(secret, "made");
  add_part(&context, key);
  return seal_of(&context);
}

// The values of the record `key` in the open folder, sealed with `secret`.
bool read_record(const std::string& secret, int folder, const std::string& key,
                 std::initializer_list<std::string*> values) {
  const int descriptor = open_entry(folder, key);
  InputFile file;
  // A missing, unreadable, damaged or foreign record is one not cached.
  if (descriptor < 0 || !file.adopt(descriptor, key)) return false;
  // The lower bound also keeps the unsigned `file.size() - at` below from wrapping, since `at`
  // starts at kHeaderBytes and never passes the size.
  if (file.size() < kHeaderBytes || file.size() > kWholeFileBytesAtMost) return false;
  std::string header(kHeaderBytes, '\0');
  if (!file.read_at(0, header.data(), header.size())) return false;
  const std::string_view seen(header);
  if (seen.substr(0, kMark.size()) != kMark || !same_seal(seen.substr(kMark.size(), kSealBytes), made_mark_by(secret, key))) {
    return false;
  }
  // Must be fed exactly as put feeds it: the key, then each value in order.
  struct hmac_sha256_ctx context = keyed_by(secret, "record");
  add_part(&context, key);
  uint64_t at = kHeaderBytes;
  bool whole = true;
  for (std::string* value : values) {
    uint8_t size_bytes[8];
    if (!whole || file.size() - at < sizeof size_bytes || !file.read_at(at, size_bytes, sizeof size_bytes)) {
      whole = false;
      break;
    }
    uint64_t size = 0;
    // Lowest byte is stored first, so this runs from the last down: 2C 01 and six zeros give 300.
    for (int i = 7; i >= 0; --i) size = size << 8 | size_bytes[i];
    at += sizeof size_bytes;
    // Tested before the string is sized, so a damaged size cannot ask for more memory than the
    // file has bytes.
    if (size > file.size() - at) {
      whole = false;
      break;
    }
    value->assign(size_t(size), '\0');
    if (!file.read_at(at, value->data(), value->size())) {
      whole = false;
      break;
    }
    at += size;
    add_part(&context, *value);
  }
  // The values asked for must use up the file exactly, so asking for fewer or more than were put
  // is a miss. The extra read catches a file that has grown since its size was taken.
  char past_end;
  whole = whole && at == file.size() && file.read_some(at, &past_end, 1) == 0 &&
          same_seal(seen.substr(kMark.size() + kSealBytes), seal_of(&context));
  // The values went straight into the caller's strings before the seal could be checked, so a
  // failure empties them all.
  if (!whole) {
    for (std::string* value : values) *value = std::string();
  }
  return whole;
}

}  // namespace

BuildCache::BuildCache(std::function<void(const std::string&)> notice)
    : notice_(std::move(notice)), identity_(tool_identity()) {}

// A non-empty secret turns the cache on; the folder itself is not touched until open_folder needs
// it.
void BuildCache::start(std::string secret, const HeldFolder& parent, std::string name, std::string shown) {
  secret_ = std::move(secret);
  parent_ = &parent;
  name_ = std::move(name);
  shown_ = std::move(shown);
}

// Clearing the secret makes on() false, so later gets and puts stop at their first test.
void BuildCache::go_without(const std::string& why) {
  secret_.clear();
  folder_.close();
  tell("builds without a cache: " + why);
}

// One message at most for the cache's whole life, whichever cause comes first.
void BuildCache::tell(const std::string& what) {
  if (!told_ && notice_) notice_(what);
  told_ = true;
}

struct hmac_sha256_ctx BuildCache::keyed(std::string_view purpose) const { return keyed_by(secret_, purpose); }

// Added without a length, unlike add_part: "ab" then "c" gives the same digest as "abc", so the
// size of the caller's pieces does not matter.
void BuildCache::Digest::add(std::string_view bytes) {
  hmac_sha256_update(&context_, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
}

std::string BuildCache::Digest::done() { return seal_of(&context_); }

BuildCache::Digest BuildCache::digest() const {
  Digest digest;
  digest.context_ = keyed("digest");
  return digest;
}

std::string BuildCache::key(std::initializer_list<std::string_view> parts) const {
  return on() ? key_by(secret_, identity_, parts) : "";
}

std::string BuildCache::made_mark(const std::string& key) const { return made_mark_by(secret_, key); }

// With `make` false a folder not there yet is a plain miss and the cache stays on, so a later put
// can still create it. Other errors turn the cache off.
bool BuildCache::open_folder(bool make) {
  if (folder_.is_open()) return true;
  if (!on()) return false;
  const int error = folder_.open_in(*parent_, name_, make);
  if (error == 0) return true;
  if (error == ENOENT && !make) return false;
  // Refused (a link put in its place meanwhile, say): the cache is not used again in this build.
  go_without("cannot use " + shown_ + " (" + std::strerror(error) + ")");
  return false;
}

bool BuildCache::get(const std::string& key, std::initializer_list<std::string*> values) {
  if (!on()) return false;
  // Noted before the lookup, so prune spares the key whether or not its record is found.
  used_.insert(key);
  if (!key_like(key) || !open_folder(false)) return false;
  return read_record(secret_, folder_.descriptor(), key, values);
}

void BuildCache::put(const std::string& key, std::initializer_list<std::string_view> values) {
  if (!on()) return;
  used_.insert(key);
  if (!key_like(key) || !open_folder(true)) return;
  // The seal stands in the header, ahead of the values, so it is computed over all of them before
  // anything is written.
  struct hmac_sha256_ctx context = keyed("record");
  add_part(&context, key);
  for (std::string_view value : values) add_part(&context, value);
  const std::string header = std::string(kMark) + made_mark(key) + seal_of(&context);
  FileReplacement file;
  int error = file.begin_in(folder_.descriptor(), key);
  if (error == 0) {
    // Cleared so that a short write that sets no errno is reported as EIO, not as some earlier
    // error.
    errno = 0;
    bool written = std::fwrite(header.data(), 1, header.size(), file.stream()) == header.size();
    for (std::string_view value : values) {
      uint8_t size[8];
      for (int i = 0; i < 8; ++i) size[i] = uint8_t(uint64_t(value.size()) >> (8 * i));
      written = written && std::fwrite(size, 1, sizeof size, file.stream()) == sizeof size &&
                (value.empty() || std::fwrite(value.data(), 1, value.size(), file.stream()) == value.size());
    }
    if (!written) {
      error = errno != 0 ? errno : EIO;
      file.abandon();
    } else {
      // Not synced: a record a crash cuts short fails its seal and is made again.
      error = file.commit(Durability::unsynced);
    }
  }
  // A failed put leaves the cache on; later ones are still tried, without another message.
  if (error != 0) {
    tell("cannot keep what was made in " + shown_ + " (" + std::strerror(error) + "); the next build makes it again");
  }
}

void BuildCache::prune() {
  if (!on() || !open_folder(false)) return;
  std::vector<std::string> names;
  // A listing that fails part way still has the names it gave pruned.
  if (list_folder(folder_.descriptor(), &names) != 0 && names.empty()) return;
  std::vector<std::string> stale;
  for (const std::string& name : names) {
    // Names not shaped like keys are left alone.
    if (key_like(name) && used_.count(name) == 0) stale.push_back(name);
  }
  for (const std::string& name : stale) {
    // Only a regular file that starts as this user's record of that very name goes.
    const int descriptor = open_entry(folder_.descriptor(), name);
    InputFile file;
    if (descriptor < 0 || !file.adopt(descriptor, name) || file.size() < kHeaderBytes) continue;
    std::string header(kMark.size() + kSealBytes, '\0');
    if (!file.read_at(0, header.data(), header.size())) continue;
    const std::string_view seen(header);
    // The record's own seal is not checked, so one with damaged values goes too, while one sealed
    // with another secret stays.
    if (seen.substr(0, kMark.size()) == kMark && same_seal(seen.substr(kMark.size()), made_mark(name))) {
      remove_entry(folder_.descriptor(), name);
    }
  }
}


// Takes its own copies of the secret and identity and opens the folder for itself, sharing nothing
// that the cache later changes. on() implies start has run, so parent_ is set.
BuildCache::Lookups::Lookups(const BuildCache& cache) : identity_(cache.identity_) {
  if (!cache.on()) return;
  secret_ = cache.secret_;
  // No folder yet is a cache with nothing to find.
  if (folder_.open_in(*cache.parent_, cache.name_, false) != 0) folder_.close();
}

std::string BuildCache::Lookups::key(std::initializer_list<std::string_view> parts) const {
  return on() ? key_by(secret_, identity_, parts) : "";
}

bool BuildCache::Lookups::get(const std::string& key, std::initializer_list<std::string*> values) const {
  // A folder absent at construction stays closed here, so each lookup misses even after put has
  // made it.
  if (!on() || !key_like(key) || !folder_.is_open()) return false;
  return read_record(secret_, folder_.descriptor(), key, values);
}
