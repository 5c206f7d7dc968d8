#include "maker/build_cache.h"

#include <sys/stat.h>
#include <xxhash.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/file_io.h"

namespace {

// The running tool: a new build of it may make things differently.
std::string tool_identity() {
  struct stat info {};
  if (stat("/proc/self/exe", &info) != 0) return "";
  return std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
         std::to_string(info.st_mtim.tv_nsec);
}

void add_part(XXH3_state_t* state, std::string_view part) {
  const uint64_t size = part.size();
  XXH3_128bits_update(state, &size, sizeof size);
  XXH3_128bits_update(state, part.data(), part.size());
}

}  // namespace

BuildCache::BuildCache(std::string folder, std::function<void(const std::string&)> notice)
    : folder_(std::move(folder)), notice_(std::move(notice)), identity_(tool_identity()) {}

std::string BuildCache::key(std::initializer_list<std::string_view> parts) const {
  XXH3_state_t* state = XXH3_createState();
  XXH3_128bits_reset(state);
  add_part(state, identity_);
  for (std::string_view part : parts) add_part(state, part);
  const XXH128_hash_t hash = XXH3_128bits_digest(state);
  XXH3_freeState(state);
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(hash.high64),
                static_cast<unsigned long long>(hash.low64));
  return text;
}

bool BuildCache::get(const std::string& key, std::string* value) {
  used_.insert(key);
  std::string unread;  // a missing or unreadable entry is one not cached
  return read_whole_file(folder_ + "/" + key, value, &unread);
}

void BuildCache::put(const std::string& key, const std::string& value) {
  used_.insert(key);
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  if (!error && write_file_atomically(folder_ + "/" + key, value)) return;
  if (!warned_ && notice_) {
    const std::string why = error ? error.message() : std::strerror(errno);
    notice_("cannot keep what was made in " + folder_ + " (" + why + "); the next build makes it again");
  }
  warned_ = true;
}

void BuildCache::prune() {
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator(folder_, error)) {
    const std::string name = item.path().filename().string();
    if (item.is_regular_file() && name.size() == 32 && used_.count(name) == 0) {
      std::filesystem::remove(item.path(), error);
    }
  }
}

std::string BuildCache::pack(std::initializer_list<std::string_view> values) {
  std::string record;
  for (std::string_view value : values) {
    record += std::to_string(value.size());
    record += '\n';
    record.append(value);
  }
  return record;
}

bool BuildCache::unpack(const std::string& record, std::initializer_list<std::string*> values) {
  size_t at = 0;
  for (std::string* value : values) {
    const size_t end = record.find('\n', at);
    if (end == std::string::npos || end == at || end - at > 12) return false;
    size_t size = 0;
    for (size_t i = at; i < end; ++i) {
      if (record[i] < '0' || record[i] > '9') return false;
      size = size * 10 + size_t(record[i] - '0');
    }
    if (record.size() - (end + 1) < size) return false;
    value->assign(record, end + 1, size);
    at = end + 1 + size;
  }
  return at == record.size();
}
