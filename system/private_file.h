// Files the user alone may read and change (the build cache's secret): made
// whole under a name of their own and only then given their name, so that one
// is there whole or not at all, and one made first by another process stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes `count` bytes to the new file `temporary` in `folder`, synced, then
// gives it the name `name` unless something has that name already (which is
// no failure), and removes `temporary`: 0 or the errno value.
int make_private_file(int folder, const std::string& temporary, const std::string& name, const void* bytes,
                      size_t count);

struct PrivateFacts {
  bool regular = false;
  uint64_t size = 0;
  bool users_alone = false;  // owned by this user, and nobody else may read or change it
};
// What the open file `descriptor` is: 0 or the errno value.
int private_facts(int descriptor, PrivateFacts* facts);
