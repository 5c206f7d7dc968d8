// The makers' surfaces against the inputs their fuzz targets (fuzz/) found
// hurting them, each a row run through the real tavro-tool: what it must say,
// its status, and the peak memory it may take. Reading the manifest must never
// take toml++ into the places where it cannot classify a character, so such a
// manifest is refused first, at the character; text outside ASCII where TOML
// allows it is read as ever. A font whose glyphs are far larger than a strip
// is refused before FreeType renders them.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/hardening/fixtures.h"
#include "tests/support/support.h"

namespace {

#ifdef __SANITIZE_ADDRESS__
constexpr bool kSanitizer = true;
#else
constexpr bool kSanitizer = false;
#endif

// The sanitizer's shadow memory and quarantine come on top of the program's own.
long peak_bound_kib(long mib) { return (kSanitizer ? 2 * mib + 320 : mib) * 1024; }

struct Row {
  const char* rule;
  std::vector<std::pair<std::string, std::string>> files;  // written in the case's folder
  std::vector<std::string> args;                           // run there; "%D" stands for the folder
  int status = 0;
  std::vector<std::string> says{};  // parts of standard output and error together, in this order
  std::vector<std::string> never{};  // parts they must not hold
  long peak_mib = 100;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.rule; }

const std::string kOutsideAscii =
    ": error: not TOML: a character outside ASCII stands outside any quoted string or comment\n";
const std::string kAfterBackslash =
    ": error: the TOML reader cannot take a character outside ASCII right after a backslash in a string, or after "
    "the line end it escapes: write it as \\uXXXX\n";

std::vector<Row> rows() {
  const std::vector<std::string> build = {"build", "-j", "1"};
  return {
      // The manifest (fuzz_manifest). A bare key, a value read on through the
      // quotes inside it, and the first character after an escaped line end.
      {"ManifestTableNameOutsideAscii", {{"issue.toml", "[caf\xC3\xA9]\n"}}, build, 1,
       {"issue.toml:1:5" + kOutsideAscii, "1 error, 0 warnings in 0 pages\n"}},
      {"ManifestBareValueReadOnThroughItsQuotes", {{"issue.toml", "\nx = 1\"\"\"a=\"\xC6\x8B\"\n"}}, build, 1,
       {"issue.toml:2:12" + kOutsideAscii}},
      {"ManifestStringAfterAnEscapedLineEnd", {{"issue.toml", "title = \"\"\"\\\n  \xC2\xA7\"\"\"\n"}}, build, 1,
       {"issue.toml:2:3" + kAfterBackslash}},
      {"ManifestStringAfterABackslashAndSpaces", {{"issue.toml", "title = \"\"\"\\ \xC3\xA9\"\"\"\n"}}, build, 1,
       {"issue.toml:1:14" + kAfterBackslash}},
      // Where TOML allows text outside ASCII, and after a byte order mark, it is read.
      {"ManifestTextOutsideAsciiInStringsAndComments",
       {{"issue.toml", "\xEF\xBB\xBFtitle = \"Caf\xC3\xA9\"  # \xC3\xA9t\xC3\xA9\nfirst = ['\xC3\xA9.pcx', \"\"\"\n"
                       "\xC2\xA7\"\"\"]\n[fonts.\"Caf\xC3\xA9\"]\n"}},
       build, 1,
       {"issue.toml:4:2: error: no font \"Arial\": the library holds all six fonts",
        "issue.toml:4:8: warning: the reader has no font \"Caf\xC3\xA9\""},
       {"not TOML", "ASCII"}},
      // The strip maker (fuzz_font_strip): a glyph some 7,300 x 10,100 pixels
      // at 255 pixels an em, which FreeType would render whole.
      {"FontGlyphFarLargerThanAStrip", {{"huge.ttf", fixture::truetype_font(36)}},
       {"fontstrip", "%D/huge.ttf", "--pixels", "255", "--height", "60", "--out", "%D/strip.pcx"}, 1,
       {" the glyph of code 67 is 7344 x 10098 pixels, larger than a strip could show (2040 x 2040 at most)\n"},
       {}, 60},
      {"FontOfOrdinaryGlyphsAtTheLargestSize", {{"small.ttf", fixture::truetype_font()}},
       {"fontstrip", "%D/small.ttf", "--pixels", "255", "--height", "60", "--out", "%D/strip.pcx"}, 0,
       {"codes 20..254 fit; 255 left out\n"}, {}, 60},
  };
}

class HostileSources : public ::testing::TestWithParam<Row> {};

TEST_P(HostileSources, AreRefusedAtTheirPlaceWithinTheirBounds) {
  const Row& row = GetParam();
  test::TempDir dir;
  for (const auto& [name, contents] : row.files) test::write_file(dir.file(name), contents);
  std::vector<std::string> args = row.args;
  for (std::string& arg : args) {
    if (arg.rfind("%D", 0) == 0) arg = dir.path() + arg.substr(2);
  }
  const test::ProcessResult result = test::run_tool(args, dir.path());
  const std::string said = result.out + result.err;
  EXPECT_EQ(result.status, row.status) << said;
  size_t from = 0;
  for (const std::string& part : row.says) {
    const size_t at = said.find(part, from);
    EXPECT_NE(at, std::string::npos) << part << "\n" << said;
    if (at != std::string::npos) from = at + part.size();
  }
  for (const std::string& part : row.never) EXPECT_EQ(said.find(part), std::string::npos) << part << "\n" << said;
  EXPECT_LE(result.peak_kib, peak_bound_kib(row.peak_mib));
}

INSTANTIATE_TEST_SUITE_P(Table, HostileSources, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& param) { return param.param.rule; });

}  // namespace
