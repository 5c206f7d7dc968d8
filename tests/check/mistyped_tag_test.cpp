// Which '<' drawn as text the check calls a mistyped tag, and which it leaves as text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "checker/check_tag.h"

namespace {

// Runs the check on one line of text. The end passed is one past the terminating zero, so the zero
// belongs to the range: "<x" is handed over as three bytes.
std::string judge(const char* line) {
  const auto* text = reinterpret_cast<const uint8_t*>(line);
  // Static, so the tag words are built once and shared by every case of both tests.
  static const TagWords tags;
  return mistyped_tag(tags, text, text + std::strlen(line) + 1);
}

// Three answers are told apart: a known tag in the wrong form names the right form, an unknown
// word near a tag gets a suggestion, and one near none, such as "<b>", is only reported. The last
// case shows a long tag quoted by its word and "..." alone.
TEST(MistypedTag, KnownTagsInOtherCaseOrFormAreCalledMistyped) {
  const struct {
    const char* text;
    const char* warning;
  } cases[] = {
      {"<Col>255,0,0>", R"("<Col>" is not a tag and is drawn as text; the tag is written "<col>")"},
      {"<LINK=a.tvr>", R"("<LINK=a.tvr>" is not a tag and is drawn as text; the tag is written "<link=")"},
      {"<link =a.tvr>", R"("<link =a.tvr>" is not a tag and is drawn as text; the tag is written "<link=")"},
      {"<img 10,10,a.pcx,LEFT>", R"("<img 10,10,a.pcx,LEFT>" is not a tag and is drawn as text; the tag is written "<img>")"},
      {"<pos>20>", R"("<pos>" is not a tag and is drawn as text; the tag is written "<pos=")"},
      {"</Link>", R"("</Link>" is not a tag and is drawn as text; the tag is written "</link>")"},
      {"<img", R"("<img" is not a tag and is drawn as text; the tag is written "<img>")"},
      {"</itag>", R"("</itag>" ends no "<itag>" text and is drawn as text)"},
      // An unknown word names the tag it starts with or lies nearest to, when one is near.
      {"<colour>", R"("<colour>" is no known tag and is drawn as text; did you mean "<col>"?)"},
      {"<centre>", R"("<centre>" is no known tag and is drawn as text; did you mean "<center>"?)"},
      {"<fonts>Dos<>", R"("<fonts>" is no known tag and is drawn as text; did you mean "<font>"?)"},
      {"</lnk>", R"("</lnk>" is no known tag and is drawn as text; did you mean "</link>"?)"},
      {"<b>bold", R"("<b>" is no known tag and is drawn as text)"},
      {"<size=3>", R"("<size=3>" is no known tag and is drawn as text)"},
      {"<background 10,10,averyveryverylongname.pcx>",
       R"("<background ..." is not a tag and is drawn as text; the tag is written "<background>")"},
  };
  for (const auto& c : cases) EXPECT_EQ(judge(c.text), c.warning) << c.text;
}

// An empty answer means the text is left alone. "<Enter key" and "<x" never close and start no
// known tag, while the unclosed "<img" above is still reported because its word is one.
TEST(MistypedTag, PlainTextWithAnAngleIsNoTag) {
  for (const char* text : {"< 3", "<3 hearts", "<- back", "<=", "<<", "<", "<Enter key", "<a few words>", "<x"}) {
    EXPECT_EQ(judge(text), "") << text;
  }
}

}  // namespace
