// Decoded JPEG pictures kept while one page is laid out, so that a picture its
// slots show at several sizes is decoded once (twice at most: a picture of one
// scan is decoded for the rows its first slot shows, and whole when a later
// slot shows more of it).
//
// Bounds: the samples kept take at most kJpegCacheBytes, room for the largest
// picture; the oldest are dropped to make room, and a picture that does not
// fit alone is not kept.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "image/jpeg.h"

inline constexpr size_t kJpegCacheBytes = size_t(kMaxPicturePixels) * 3;

class JpegCache {
 public:
  JpegCache() = default;
  JpegCache(const JpegCache&) = delete;
  JpegCache& operator=(const JpegCache&) = delete;
  ~JpegCache() { clear(); }

  // The picture of that name when it holds every row a slot of `rows` rows
  // shows, else nullptr.
  const JpegPicture* find(const std::string& name, int64_t rows) const;
  // Whether a picture of that name is kept, whatever its rows.
  bool holds(const std::string& name) const;
  // Takes the picture (its samples with it, leaving `picture` without any) in
  // place of any kept under that name, and returns the kept one; nullptr, and
  // `picture` as it was, when it does not fit.
  const JpegPicture* keep(const std::string& name, JpegPicture& picture);
  // Frees every picture kept.
  void clear();

 private:
  struct Kept {
    std::string name;
    JpegPicture picture;
  };
  static size_t bytes_of(const JpegPicture& picture);
  void drop(size_t index);

  std::vector<Kept> kept_;  // oldest first
  size_t bytes_ = 0;
};
