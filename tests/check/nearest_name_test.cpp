// The names a finding suggests: letter case first, then the nearest within a
// third of the name before its ending, and only letter case in a huge archive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/nearest_name.h"

namespace {

TEST(NearestNames, SuggestsTheNameMeant) {
  const NearestNames names({"main.tvr", "article.tvr", "Tile.pcx", "tile.jpg", "long.tvr", "fonts.tvr"});
  const struct {
    const char* wanted;
    const char* meant;
  } cases[] = {
      {"MAIN.TVR", "main.tvr"},    // letter case only
      {"tile.pcx", "Tile.pcx"},    // the case-only match wins over nearer spellings of another
      {"artcle.tvr", "article.tvr"},
      {"articel.tvr", "article.tvr"},  // two letters swapped are two changes: 7 letters allow 2
      {"gone.tvr", ""},            // two changes in four letters is another name
      {"main.tvr", ""},            // the name itself is there
      {"", ""},
      {"zzzzzzzzzzzzzzzzzzz", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(names.nearest(c.wanted), c.meant) << c.wanted;
  EXPECT_EQ(names.did_you_mean("artcle.tvr"), "; did you mean \"article.tvr\"?");
  EXPECT_EQ(names.did_you_mean("gone.tvr"), "");
}

TEST(NearestNames, InAHugeArchiveOnlyLetterCaseIsSuggested) {
  std::vector<std::string> many;
  for (size_t k = 0; k <= NearestNames::kScannedNames; ++k) many.push_back("page" + std::to_string(k) + ".tvr");
  many.push_back("article.tvr");
  const NearestNames names(std::move(many));
  EXPECT_EQ(names.nearest("ARTICLE.tvr"), "article.tvr");
  EXPECT_EQ(names.nearest("artcle.tvr"), "");
}

TEST(NearestNames, DistanceStopsPastItsLimit) {
  EXPECT_EQ(folded_distance("kitten", "sitting", 5), 3u);
  EXPECT_EQ(folded_distance("KITTEN", "kitten", 0), 0u);
  EXPECT_EQ(folded_distance("kitten", "sitting", 2), 3u);  // limit + 1
  EXPECT_EQ(folded_distance("a", "abcdefgh", 3), 4u);      // lengths alone rule it out
}

}  // namespace
