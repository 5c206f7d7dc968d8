// The secret the build cache keys and seals its records with: random bytes of
// the user's own, made once and kept in the user's cache folder,
// ${XDG_CACHE_HOME:-$HOME/.cache}/tavro/secret (%LOCALAPPDATA%\tavro\secret on
// Windows), readable by the user alone.
// It never lies in a source or an output folder, so no key can be computed
// from a folder someone hands over, or from a copy of the tool, and nobody else
// can plant a record a build takes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/failure.h"

inline constexpr size_t kCacheSecretBytes = 32;

// The secret, made when there is none yet (atomically: a build running beside
// this one takes the same one). `away_from` holds real paths of folders the
// secret must lie outside of. A failure's text says what stood in the way.
Result<std::string> user_cache_secret(const std::vector<std::string>& away_from);
