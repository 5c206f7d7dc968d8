// The published site's own words (its help link, the soundtrack control's
// name, the link into the reader) in the language of the text, for
// the languages Latin-1 writes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct SiteWords {
  std::string help;        // page bytes (Latin-1)
  std::string soundtrack;  // page bytes (Latin-1)
  std::string open_reader; // page bytes (Latin-1)
};

// The words for a language tag by its first part ("de-CH" as "de"), letter
// case aside; none for a language they are not written in.
std::optional<SiteWords> site_words(std::string_view lang);

// English: the words where the language has none.
SiteWords english_site_words();
