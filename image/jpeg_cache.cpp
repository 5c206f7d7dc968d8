/*
 * Keeps decoded pictures by name within kJpegCacheBytes of samples, dropping the earliest kept
 * first, and owns those samples until it frees them.
 */
#include "image/jpeg_cache.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

size_t JpegCache::bytes_of(const JpegPicture& picture) {
  if (picture.samples == nullptr) return 0;
  return size_t(picture.sample_rows) * size_t(picture.width) * size_t(picture.components);
}

const JpegPicture* JpegCache::find(const std::string& name, int64_t rows) const {
  for (const Kept& kept : kept_) {
    if (kept.name != name) continue;
    const JpegPicture& picture = kept.picture;
    // With 10 of 16 rows kept, a request for 12 misses; with all 16 kept, one for 100 is met.
    const bool every_row = picture.samples == nullptr || picture.sample_rows >= std::min<int64_t>(rows, picture.height);
    return every_row ? &picture : nullptr;
  }
  return nullptr;
}

bool JpegCache::holds(const std::string& name) const {
  return std::any_of(kept_.begin(), kept_.end(), [&](const Kept& kept) { return kept.name == name; });
}

void JpegCache::drop(size_t index) {
  bytes_ -= bytes_of(kept_[index].picture);
  std::free(kept_[index].picture.samples);
  kept_.erase(kept_.begin() + ptrdiff_t(index));
}

// A picture over the whole budget gets nullptr and stays the caller's. Otherwise the pointer holds
// only until the next keep or clear.
const JpegPicture* JpegCache::keep(const std::string& name, JpegPicture& picture) {
  const size_t bytes = bytes_of(picture);
  if (bytes > kJpegCacheBytes) return nullptr;
  for (size_t i = 0; i < kept_.size(); ++i) {
    if (kept_[i].name == name) {
      drop(i);
      break;
    }
  }
  while (bytes_ + bytes > kJpegCacheBytes) drop(0);
  kept_.push_back(Kept{name, std::move(picture)});
  // Moving copies the raw pointer, so the caller's free would otherwise release the cache's
  // samples.
  picture.samples = nullptr;
  bytes_ += bytes;
  return &kept_.back().picture;
}

void JpegCache::clear() {
  for (Kept& kept : kept_) std::free(kept.picture.samples);
  kept_.clear();
  bytes_ = 0;
}
