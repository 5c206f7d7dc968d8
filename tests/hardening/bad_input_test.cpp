// Bad input through the real entry points: `tavro-tool render` and the reader's
// headless run. Every case ends in its chosen bounded behaviour: the system's
// own text and status, or the page shown. Under the sanitizer build any memory
// error, undefined behaviour or leak changes the status and fails the case.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include "image/jpeg.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "reader/startup.h"
#include "tests/hardening/fixtures.h"
#include "tests/support/failure_checks.h"
#include "tests/support/support.h"

namespace {

using fixture::Entries;

// An exit status keeps only the low eight bits, so -1 arrives as 255.
constexpr int kLibraryErrorExit = 255;  // status -1
// Used only in builds with AddressSanitizer, hence the attribute that quiets the warning
// elsewhere.
[[maybe_unused]] constexpr int kLeakStatus = 23;  // as LeakSanitizer's own exit
constexpr const char* kSanitizerMarks[] = {"Sanitizer", "runtime error", "LeakSanitizer"};

// Lowest byte first: 5000 is 0x1388 and becomes 88 13 00 00. Sizes from 0x80000000 up are how the
// cases below write negative sizes.
std::string size_bytes(uint32_t size) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[size_t(i)] = char(size >> (8 * i));
  return out;
}

// An entry whose size field says `size`, whatever data follows.
std::string raw_entry(const std::string& name, uint32_t size, const std::string& data) {
  // The zero is added as a character; as a string literal it would add nothing, and the name would
  // run into the size.
  return name + '\0' + size_bytes(size) + data;
}

std::string not_found(const std::string& name) { return "TAVRO LIBRARY ERROR: File not found : " + name + "\n"; }

std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Numbers count from 0, so 150 links named this way are t0 to t149 and the 100th is t99.
std::string numbered(const std::string& format_before, int count, const std::string& after) {
  std::string out;
  for (int i = 0; i < count; ++i) out += format_before + std::to_string(i) + after;
  return out;
}

// A PCX whose header claims width x height but holds only a few runs.
std::string pcx_claiming(uint16_t xmax, uint16_t ymax, uint8_t planes, uint16_t bytes_per_line) {
  // Five data bytes follow the header, far fewer than the claimed size needs, so the decoder meets
  // the end of the data long before it has filled the picture. The length is passed so that it
  // does not depend on the bytes themselves.
  return fixture::pcx_header(fixture::pcx_fields(xmax, ymax, planes, bytes_per_line)) +
         std::string("\xC5\x10\x20\xFF\x30", 5);
}

// All fields but the version and the plane count describe an ordinary small picture, so a refusal
// can only come from one of those two. No pixel data follows.
std::string pcx_with_version(uint8_t version, uint8_t planes) {
  PcxHeader fields = fixture::pcx_fields(15, 7, planes, 16);
  fields.version = version;
  return fixture::pcx_header(fields);
}

// A JPEG written by our writer whose frame header then claims width x height.
std::string jpeg_claiming(uint16_t width, uint16_t height) {
  test::TempDir dir;
  std::vector<uint8_t> rows(16 * 8 * 3, 128);
  EXPECT_OK(write_jpeg(dir.file("p.jpg").c_str(), 80, rows.data(), 16, 8));
  std::string bytes = test::read_file(dir.file("p.jpg"));
  // Finds the baseline frame header, marker FF C0. After the marker come two length bytes and one
  // precision byte, so the height is at offset 5 and the width at offset 7, both high byte first:
  // a height of 300 is stored as 01 2C. The compressed data still belongs to a 16 x 8 picture.
  size_t sof = bytes.find("\xFF\xC0");
  if (sof == std::string::npos) return bytes;
  bytes[sof + 5] = char(height >> 8);
  bytes[sof + 6] = char(height & 0xFF);
  bytes[sof + 7] = char(width >> 8);
  bytes[sof + 8] = char(width & 0xFF);
  return bytes;
}

// The page comes first in the archive, so cutting the result after a few bytes cuts into the
// page's own entry.
Entries with_pictures(const std::string& main_page) {
  Entries entries{{"main.tvr", main_page}};
  for (const auto& picture : fixture::pictures()) entries.push_back(picture);
  return entries;
}

// Keeps three letters of the entry's name: for "arials.pcx" the library ends in "ari". The name
// has to occur in the library, because otherwise npos + 3 wraps round to 2 and almost nothing is
// kept.
std::string library_cut_inside(const std::string& entry_name) {
  std::string library = fixture::library();
  return library.substr(0, library.find(entry_name) + 3);
}

// Applied to every run, whatever its status, so that a report cannot hide behind an expected
// failure.
void expect_no_sanitizer_report(const test::ProcessResult& result) {
  for (const char* mark : kSanitizerMarks) {
    EXPECT_EQ(result.err.find(mark), std::string::npos) << result.err;
  }
}

// Counts matches that do not overlap, since the search resumes after the end of each one.
size_t count_of(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// ---------------------------------------------------------------------------
// tavro-tool render

struct RenderCase {
  // Also becomes part of the test's name, so it has to be unique in its table and made of letters,
  // digits and underscores. The cases fill the fields by position: a new field belongs at the end,
  // or every later value shifts.
  const char* rule;
  std::string articles{};  // the bytes of articles.dat
  std::vector<std::string> pages{"main.tvr"};
  int status = 0;
  // Compared with the whole output by default, so an unexpected extra message fails the case.
  std::string err{};                    // the whole of standard error
  std::vector<std::string> json{};      // parts the JSON must hold (status 0)
  std::vector<std::string> json_not{};  // parts it must not hold
  std::string library = fixture::library();
  bool err_is_part = false;             // err need only be part of standard error
  bool png = true;  // a PNG holds at most 16,777,216 pixels, 26,214 canvas rows
};

std::string page_archive(const std::string& main_page) { return fixture::archive(with_pictures(main_page)); }

std::vector<RenderCase> render_cases() {
  const std::string issue = page_archive("hello");
  const std::string name19 = "n19_______abcde.tvr";     // 19 bytes
  const std::string name20 = name19 + "X";               // 20
  const std::string name25 = name19 + "XYZUVW";          // 25
  const std::string picture19 = "aaaaaaaaaaaaaaaapcx";   // ends in "pcx" at 19
  // The first link lies within the first 299 bytes of the line and the second one behind 10,240
  // letters, so only the first can survive the cut.
  const std::string long_line = "<link=kept.tvr>k</link>" + std::string(10240, 'a') + "<link=lost.tvr>l</link>";
  std::vector<RenderCase> cases;

  // Archives: truncated, oversized, sizes negative and huge, names too long.
  cases.push_back({"ArchiveCutInsideTheNameFindsNothing", issue.substr(0, 4), {"main.tvr"},
                   kLibraryErrorExit, not_found("main.tvr")});
  // The name and its zero take 9 bytes, so 11 bytes keep two of the four size bytes.
  cases.push_back({"ArchiveCutInsideTheSizeFindsNothing", issue.substr(0, 11), {"main.tvr"},
                   kLibraryErrorExit, not_found("main.tvr")});
  // The entry claims 5000 bytes but holds nine. Whatever is there is laid out as one line of
  // Arial, 14 rows high.
  cases.push_back({"ArchiveCutInsideThePageShowsWhatIsThere", raw_entry("main.tvr", 5000, "cut <col>"),
                   {"main.tvr"}, 0, "", {"\"height\": 14,", "\"links\": []"}});
  // The largest positive 32-bit size; the reader must neither reserve nor expect that much data.
  cases.push_back({"HugeEntrySizeWithLittleDataShowsThePage", raw_entry("main.tvr", 0x7FFFFFFF, "tiny"),
                   {"main.tvr"}, 0, "", {"\"height\": 14,"}});
  cases.push_back({"ArchiveWithAMegabyteOfTrailingBytesIsRead",
                   issue + std::string(1 << 20, '\xEE'), {"main.tvr"}, 0, "", {"\"height\": 14,"}});
  // As a signed number this size is -1. The lookup stops there although the name matches and data
  // follows.
  cases.push_back({"NegativeEntrySizeEndsTheLookup", raw_entry("main.tvr", 0xFFFFFFFF, "hello"), {"main.tvr"},
                   kLibraryErrorExit, not_found("main.tvr")});
  // The size reads as -2147483648. Skipping by it would move backwards, so the lookup ends and the
  // intact page behind it is not found.
  cases.push_back({"NegativeSizeBeforeThePageHidesIt",
                   raw_entry("x", 0x80000000, "") + page_archive("hello"), {"main.tvr"},
                   kLibraryErrorExit, not_found("main.tvr")});
  // The size is positive, so the entry is skipped, but the position is then far beyond the file
  // and no further name can be read.
  cases.push_back({"HugeSizeBeforeThePageSeeksPastTheEnd",
                   raw_entry("x", 0x7FFFFFF0, "") + page_archive("hello"), {"main.tvr"},
                   kLibraryErrorExit, not_found("main.tvr")});
  // A name of 20 bytes leaves no room for its zero in a 20-byte window. The scan ends there, so
  // even the valid page after it is not found.
  cases.push_back({"EntryNameOf20BytesEndsTheScan",
                   raw_entry(std::string(20, 'e'), 1, "x") + issue, {"main.tvr"}, kLibraryErrorExit,
                   not_found("main.tvr")});
  // With 19 bytes the name and its zero just fit, and the scan goes on to the page behind it.
  cases.push_back({"EntryNameOf19BytesIsSkippedOver",
                   fixture::archive({{std::string(19, 'e'), "x"}}) + issue, {"main.tvr"}, 0, "",
                   {"\"height\": 14,"}});
  // A page name from the command line is reported uncut, unlike names inside tags, which lose
  // everything after 19 bytes.
  cases.push_back({"RequestedPageNameOf25BytesIsReportedWhole", issue, {name25}, kLibraryErrorExit,
                   not_found(name25)});
  // The strip named is the one whose own entry was cut, so those looked up before it were still
  // found. The empty braces only step over the two JSON lists to reach the library field.
  cases.push_back({"LibraryCutInsideAStripNameStopsAtThatStrip", issue, {"main.tvr"}, kLibraryErrorExit,
                   not_found("arials.pcx"), {}, {}, library_cut_inside("arials.pcx")});

  // Picture sizes in tags.
  cases.push_back({"NegativePictureWidthMakesAnEmptyPicture", page_archive("<img>-5,8,a.pcx,LEFT>x"),
                   {"main.tvr"}, 0, "", {"\"images\": [{\"x\": 0, \"y\": 0, \"width\": 0, \"height\": 0}]"}});
  // 5000 * 5000 is 25,000,000 pixels, over the limit; the picture is still recorded, as 0 x 0.
  cases.push_back({"PictureOverTheSizeCapIsEmpty", page_archive("<img>5000,5000,a.pcx,RIGHT>"), {"main.tvr"},
                   0, "", {"\"width\": 0, \"height\": 0}]"}});
  // Neither number fits 32 bits. Limited to the nearest value that does, one is far too large and
  // the other negative, and both lead to an empty picture.
  cases.push_back({"SaturatedPictureSizesAreEmpty",
                   page_archive("<img>99999999999,-99999999999,a.pcx,CENTER>"), {"main.tvr"}, 0, "",
                   {"\"width\": 0, \"height\": 0}]"}});
  // The largest accepted size: 4096 * 4096 = 16,777,216 pixels. Together with the 5000 x 5000 case
  // this brackets the limit.
  cases.push_back({"PictureAtTheSizeCapIsAllocated", page_archive("<img>4096,4096,a.pcx,LEFT>"), {"main.tvr"},
                   0, "", {"\"width\": 4096, \"height\": 4096}]"}});
  // The negative height becomes 0. Tiling with a picture of no size could never advance, so the
  // background is recorded but not painted.
  cases.push_back({"EmptyBackgroundIsKeptAndNotTiled", page_archive("<background>0,-3,bg.pcx<>text"),
                   {"main.tvr"}, 0, "", {"\"background\": {\"width\": 0, \"height\": 0}"}});
  // The picture is placed at the largest and the smallest 32-bit column. Adding its width there in
  // 32 bits would overflow, which the sanitizer build would report.
  cases.push_back({"PictureFarOffTheCanvasDrawsNothing",
                   page_archive("<pos=2147483647><img>16,8,a.pcx,-1><pos=-2147483648><img>16,8,a.pcx,-1>"),
                   {"main.tvr"}, 0, "", {"\"x\": 2147483647", "\"x\": -2147483648"}});

  // Picture sizes in headers.
  cases.push_back({"PcxClaimingTheLargestSizeFillsOnlyItsSlot",
                   fixture::archive({{"main.tvr", "<img>16,8,big.pcx,LEFT><img>9,9,big3.pcx,LEFT>"},
                                     {"big.pcx", pcx_claiming(65535, 65535, 1, 65535)},
                                     {"big3.pcx", pcx_claiming(65534, 65535, 3, 65534)}}),
                   {"main.tvr"}, 0, "", {"\"width\": 16, \"height\": 8}"}});
  cases.push_back({"PcxWithMaximumBelowMinimumIsEmpty",
                   fixture::archive({{"main.tvr", "<img>16,8,e.pcx,LEFT>"}, {"e.pcx", [] {
                                       // A minimum of 10 against a maximum of 0 gives a width of 0
                                       // - 10 + 1 = -9, so nothing may be drawn; the slot keeps
                                       // the size given in the tag.
                                       PcxHeader f = fixture::pcx_fields(0, 0, 1, 0);
                                       f.xmin = 10;
                                       f.ymin = 10;
                                       return fixture::pcx_header(f);
                                     }()}}),
                   {"main.tvr"}, 0, "", {"\"width\": 16, \"height\": 8}"}});
  // Version 4 with an otherwise ordinary header ends the program, unlike a wrong size, which is
  // tolerated.
  cases.push_back({"PcxOfAnOldVersionIsRefused",
                   fixture::archive({{"main.tvr", "<img>16,8,v.pcx,LEFT>"}, {"v.pcx", pcx_with_version(4, 1)}}),
                   {"main.tvr"}, kLibraryErrorExit, "TAVRO LIBRARY ERROR: This isn't a pcx file\n"});
  // The version is accepted here, so it is the plane count that leads to this second message.
  cases.push_back({"PcxOfFourPlanesIsRefused",
                   fixture::archive({{"main.tvr", "<img>16,8,v.pcx,LEFT>"}, {"v.pcx", pcx_with_version(5, 4)}}),
                   {"main.tvr"}, kLibraryErrorExit, "TAVRO LIBRARY ERROR: unknown pcx type\n"});
  // A refused JPEG does not end the run: the message goes to standard error, the page is still
  // written and the slot keeps its tagged size.
  cases.push_back({"JpegClaimingTheLargestSizeIsRefused",
                   fixture::archive({{"main.tvr", "<img>16,8,p.jpg,LEFT>after"},
                                     {"p.jpg", jpeg_claiming(65500, 65500)}}),
                   {"main.tvr"}, 0, "JPEG picture of 65500 x 65500 pixels is too large\n",
                   {"\"width\": 16, \"height\": 8}"}, {}, fixture::library(), true});
  // The header says 3 x 300, the data is for 16 x 8 and the tag asks for 40 x 2. The tag decides
  // the size of the slot. Standard error is not compared whole in this case.
  cases.push_back({"JpegOfTheWrongSizeFillsItsSlot",
                   fixture::archive({{"main.tvr", "<img>40,2,p.jpg,LEFT>"}, {"p.jpg", jpeg_claiming(3, 300)}}),
                   {"main.tvr"}, 0, "", {"\"width\": 40, \"height\": 2}"}, {}, fixture::library(), true});
  cases.push_back({"StripClaimingTheLargestSizeIsCutToItsBuffer", issue, {"main.tvr"}, 0, "",
                   {"\"height\": 14,"}, {}, [] {
                     // All six font strips get the oversized header, while the loading picture
                     // stays valid, so the run gets as far as the fonts. The line height of 14
                     // comes from the font's record and survives the damaged strip.
                     std::string bad = pcx_claiming(65535, 65535, 1, 65535);
                     return fixture::archive({{"loading.pcx", fixture::pcx_picture(320, 200, 3)},
                                              {"fonts.pcx", bad}, {"fontl.pcx", bad}, {"arial.pcx", bad},
                                              {"ariala.pcx", bad}, {"arials.pcx", bad}, {"ariall.pcx", bad}});
                   }()});

  // The line store and the record tables.
  cases.push_back({"LinesAfterThe8000thAreDropped", page_archive(repeat("line\r", 8999) + "last"),
                   {"main.tvr"}, 0, "", {"\"height\": 112000,", "\"max_scroll\": 111520,",
                                         "\"canvas_rows\": 112000,"}});
  // The 9000 lines are cut to 8000, and 8000 * 14 = 112,000 rows are more than a PNG may hold
  // here. The maximum scroll is 112,000 less the 480 rows of the screen.
  cases.back().png = false;
  cases.push_back({"ALineOf10KilobytesKeepsIts299FirstBytes", page_archive(long_line), {"main.tvr"}, 0, "",
                   {"\"target\": \"kept.tvr\""}, {"lost.tvr"}});
  // Links t0 to t99 fill the table, so t100 must not appear. The two closing tags at the end have
  // no open link and must be harmless.
  cases.push_back({"LinksAfterThe100thAreIgnored",
                   page_archive(numbered("<link=t", 150, ".tvr>x</link>\r") + "</link></link>"), {"main.tvr"},
                   0, "", {"\"target\": \"t99.tvr\""}, {"t100.tvr"}});
  // The JSON parts cannot express a count, so the test body checks separately that exactly 100
  // pictures were recorded.
  cases.push_back({"PicturesAfterThe100thAreIgnored", page_archive(repeat("<img>4,4,a.pcx,-1>\r", 150)),
                   {"main.tvr"}, 0, "", {}});
  // The 101st style is never defined: its font does not reach the next link's
  // bottom. 150 lines of Arial (14 rows) come first.
  cases.push_back({"StylesAfterThe100thAreIgnored",
                   page_archive(numbered("<newstyle=s", 150, ",Large,1,2,3>\r") +
                                "<style=s99><link=a.tvr>a</link>\r<font>Arial<><style=s100><link=b.tvr>b</link>"),
                   {"main.tvr"}, 0, "",
                   {"{\"top\": 2100, \"bottom\": 2125,", "{\"top\": 2125, \"bottom\": 2139,"}});
  // The comment on the second line is never closed, so it swallows the link after it. The line
  // still takes up its height: 2 * 14 = 28.
  cases.push_back({"CommentOpenAtTheEndOfTheStoreEndsItsLine",
                   page_archive("<link=a.tvr>a</link>\r<-- open <link=b.tvr>b</link>"), {"main.tvr"}, 0, "",
                   {"\"target\": \"a.tvr\"", "\"height\": 28,"}, {"b.tvr"}});
  // Without its closing '>' the second link must leave no record; the bracket after the first
  // target shows that the list ends there.
  cases.push_back({"LinkOpenAtTheEndOfTheStoreRecordsNothing",
                   page_archive("<link=a.tvr>a</link>\r<link=c.tvr"), {"main.tvr"}, 0, "",
                   {"\"target\": \"a.tvr\"}]"}, {"c.tvr"}});
  // The three numbers are present but the tag never ends, so the fill colour keeps its starting
  // value.
  cases.push_back({"ColourOpenAtTheEndOfTheStoreSetsNothing", page_archive("text\r<bcol>9,8,7"), {"main.tvr"}, 0,
                   "", {"\"fill_colour\": [0,0,0]"}});
  // Each repeat holds two lines, which makes 8000 and just fills the store, and every line leaves
  // a tag open. If each open tag were searched for through the rest of the store, the work would
  // grow with the square of the line count.
  cases.push_back({"OpenTagsOnEveryLineStayLinear", page_archive(repeat("<img>4,4,a.pcx\r<-- x<link=\r", 4000)),
                   {"main.tvr"}, 0, "", {"\"height\": 112000,"}});
  cases.back().png = false;

  // Names through the 20-byte windows.
  cases.push_back({"LinkTargetsOf19_20And25BytesKeep19",
                   page_archive("<link=" + name19 + ">a</link><link=" + name20 + ">b</link><link=" + name25 +
                                ">c</link>"),
                   {"main.tvr"}, 0, "", {"\"target\": \"" + name19 + "\""}, {name20}});
  // The tag's name has one letter more than the entry's. The lookup succeeds only because the name
  // is cut to 19 bytes first.
  cases.push_back({"PictureNameOf20BytesIsCutTo19",
                   fixture::archive({{"main.tvr", "<img>16,8," + picture19 + "q,LEFT>"},
                                     {picture19, fixture::pcx_picture(16, 8, 1)}}),
                   {"main.tvr"}, 0, "", {"\"width\": 16, \"height\": 8}"}});
  // No such picture exists, and the message shows the name that was really looked up: the first 19
  // bytes.
  cases.push_back({"PictureNameOf25BytesLooksUpIts19FirstBytes",
                   page_archive("<img>16,8," + picture19 + "123456,LEFT>"), {"main.tvr"}, kLibraryErrorExit,
                   not_found(picture19)});
  // Cut to 19 bytes, the font name still carries five of its x's and so does not match Arial
  // Straight. The style is defined and used under the same long name. Neither may disturb the
  // single line of 14 rows.
  cases.push_back({"FontAndStyleNamesOf25BytesAreCut",
                   page_archive("<font>Arial Straightxxxxxxxxxxx<>x<newstyle=" + name25 + ",Large,1,2,3><style=" +
                                name25 + ">y"),
                   {"main.tvr"}, 0, "", {"\"height\": 14,"}});
  return cases;
}

// Cases print as their rule, which also names them.
void PrintTo(const RenderCase& c, std::ostream* out) { *out << c.rule; }

class RenderBadInput : public ::testing::TestWithParam<RenderCase> {};

TEST_P(RenderBadInput, EndsInItsChosenBehaviour) {
  const RenderCase& c = GetParam();
  test::TempDir dir;
  // Each case gets its own directory with both data files, so nothing carries over from one case
  // to the next.
  test::write_file(dir.file("library.dat"), c.library);
  test::write_file(dir.file("articles.dat"), c.articles);
  std::vector<std::string> args{"render"};
  args.insert(args.end(), c.pages.begin(), c.pages.end());
  args.insert(args.end(), {"--dir", dir.path(), "--json", dir.file("out.json")});
  if (c.png) args.insert(args.end(), {"-o", dir.file("out.png")});
  test::ProcessResult result = test::run_tool(args);
  expect_no_sanitizer_report(result);
  EXPECT_EQ(result.status, c.status) << result.err;
  if (c.err_is_part) {
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
  } else {
    EXPECT_EQ(result.err, c.err);
  }
  // A run that is meant to fail is judged by its status and message alone.
  if (c.status != 0) return;
  const std::string json = test::read_file(dir.file("out.json"));
  for (const auto& part : c.json) EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
  for (const auto& part : c.json_not) EXPECT_EQ(json.find(part), std::string::npos) << part << "\n" << json;
  if (c.png) {
    EXPECT_FALSE(test::read_file(dir.file("out.png")).empty());
  }
  // Looks the case up by its rule, so renaming it in the table without changing this line would
  // silently drop the check.
  if (std::strcmp(c.rule, "PicturesAfterThe100thAreIgnored") == 0) {
    EXPECT_EQ(count_of(json, "{\"x\": "), 100u);
  }
  if (std::strcmp(c.rule, "LinksAfterThe100thAreIgnored") == 0) {
    EXPECT_EQ(count_of(json, "\"target\""), 100u);
  }
}

// The generator passes the rule on as the test's name, so a filter on that name runs a single
// case.
INSTANTIATE_TEST_SUITE_P(Table, RenderBadInput, ::testing::ValuesIn(render_cases()),
                         [](const ::testing::TestParamInfo<RenderCase>& param) { return param.param.rule; });

// ---------------------------------------------------------------------------
// The reader's headless run

const char test_instance = 0;

struct ReaderCase {
  const char* rule;
  // Left empty, it makes the test body write an archive that is cut off inside the name of its
  // first entry.
  Entries pages{};
  std::function<void()> script{};  // queued before start-up
  int status = 0;
  std::string err{};         // part of standard error ("" for none at all)
  std::string settings{};    // "tavro.set" before the run, when not empty
  std::string settings_after{};  // what the run must leave there, when not empty
  std::string library = fixture::library();
};

// The layout of the settings file: the step as a float at byte 0, the frame count at 4 and the
// volume at 8, in the machine's own byte order, 12 bytes in all.
std::string settings_file(float step, int32_t frames, int32_t volume) {
  std::string out(12, '\0');
  std::memcpy(out.data(), &step, 4);
  std::memcpy(out.data() + 4, &frames, 4);
  std::memcpy(out.data() + 8, &volume, 4);
  return out;
}

// A page in "Large" whose first line links to `target` from column 2 to 600.
std::string link_page(const std::string& target) {
  // The move to column 600 before the closing tag is what stretches the link, giving clicks a wide
  // target. In Large the line is 25 rows high, so a click at row 10 hits it.
  return "<font>Large<><link=" + target + "><pos=600></link>\rsecond line";
}

// The waits on both sides keep one input apart from the next, so that a page can open or close
// before the following event arrives.
void wait_then(std::function<void()> step) {
  headless::queue_wait(3);
  step();
  headless::queue_wait(3);
}
// The click opens one page; the small move after it is the hand drifting on the
// page it opens, over that page's own link, which stays unfollowed.
void click_link() {
  wait_then([] {
    headless::queue_left_click(300, 10);
    headless::queue_mouse_move(301, 11);
  });
}
// Row 300 lies well below the two lines of a link page. On the top page, where there is nothing to
// go back to, a right click ends the program.
void go_back() { wait_then([] { headless::queue_right_click(300, 300); }); }
void press(VirtualKey key) { wait_then([key] { headless::queue_key_press(key); }); }

// main.tvr and p1 to p11, each linking to the next.
Entries chain_of_twelve() {
  // Page p11 links to p12, which is not in the archive, so following one link too many would show
  // up as a missing file.
  Entries pages{{"main.tvr", link_page("p1.tvr")}};
  for (int i = 1; i <= 11; ++i) {
    std::string name = "p", next = "p";
    name += std::to_string(i);
    next += std::to_string(i + 1);
    pages.push_back({name + ".tvr", link_page(next + ".tvr")});
  }
  return pages;
}

std::vector<ReaderCase> reader_cases() {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The step is the first four bytes of a settings file. The limits are 0.1 and 10, and taking
  // their bytes from settings_file keeps the comparison exact to the bit.
  const std::string min_step = settings_file(0.1f, 0, 0).substr(0, 4);
  const std::string max_step = settings_file(10.0f, 0, 0).substr(0, 4);
  // Scrolls by a line, by a page and to the end, so that the damaged step is really used, and then
  // leaves with Escape.
  const auto scroll_then_leave = [] {
    press(kKeyDown);
    press(kKeyPageDown);
    press(kKeyEnd);
    press(kKeyEscape);
  };
  // The page links to itself, so the archive needs no second entry.
  const Entries simple{{"main.tvr", link_page("main.tvr")}};
  const std::string name19 = "n19_______abcde.tvr";
  std::vector<ReaderCase> cases;

  // Settings: every value is used as it stands, the step clamped on the first frame.
  cases.push_back({"NanStepBecomesTheSmallestStep", simple, scroll_then_leave, 0, "",
                   settings_file(nan, 8, 50), min_step + settings_file(0, 8, 50).substr(4)});
  // Only the step is clamped, from -5 to 0.1. The other eight bytes, taken from offset 4, must be
  // written back unchanged.
  cases.push_back({"NegativeSettingsAreKeptButTheStep", simple, scroll_then_leave, 0, "",
                   settings_file(-5.0f, -100, -7), min_step + settings_file(0, -100, -7).substr(4)});
  // Infinity is clamped to the upper limit of 10, while the NaN case above goes to the lower one.
  cases.push_back({"HugeSettingsAreKeptButTheStep", simple, scroll_then_leave, 0, "",
                   settings_file(inf, 2147483647, 2147483647),
                   max_step + settings_file(0, 2147483647, 2147483647).substr(4)});
  // The smallest 32-bit integer is written as a difference, because 2147483648 does not fit an int
  // before the minus sign is applied.
  cases.push_back({"HugeFiniteStepBecomesTheLargest", simple, scroll_then_leave, 0, "",
                   settings_file(1e30f, -2147483647 - 1, 200), max_step + settings_file(0, -2147483647 - 1, 200).substr(4)});
  // Six bytes hold the whole step and half of the frame count. What is written back is not
  // compared here, only its length of 12 bytes.
  cases.push_back({"ShortSettingsFileIsReadAsFarAsItGoes", simple, scroll_then_leave, 0, "",
                   settings_file(4.0f, 8, 50).substr(0, 6), ""});

  // History: the eleventh link is not followed, so ten right clicks bring the
  // top page back and the eleventh ends the program (one more level would
  // leave it running until the script runs dry).
  cases.push_back({"EleventhLinkIsNotFollowed", chain_of_twelve(), [] {
                     // Ten clicks lead from the main page to p10 and the eleventh, on p10, has no
                     // effect. Ten right clicks then undo the ten levels.
                     for (int i = 0; i < 11; ++i) click_link();
                     for (int i = 0; i < 11; ++i) go_back();
                   }, 0, ""});
  cases.push_back({"TenLinksDeepAndBackEndsNormally", chain_of_twelve(), [] {
                     // The deepest history that is still followed: ten links down, ten right
                     // clicks back up, and one more to leave.
                     for (int i = 0; i < 10; ++i) click_link();
                     for (int i = 0; i < 11; ++i) go_back();
                   }, 0, ""});
  cases.push_back({"CloseTenLevelsDeepUnwindsEveryLevel", chain_of_twelve(), [] {
                     // Two clicks more than the history can hold, so the window is closed with
                     // every level in use.
                     for (int i = 0; i < 12; ++i) click_link();
                     wait_then([] { headless::queue_close(); });
                   }, 0, ""});

  // Link targets of 19, 20 and 25 bytes: the window keeps 19 of them.
  for (const std::string& target : {name19, name19 + "X", name19 + "XYZUVW"}) {
    // The size picks the case's name, because each name may occur only once. The archive holds the
    // 19-byte page alone, so the two longer targets would end with a missing file if they were not
    // cut.
    cases.push_back({target.size() == 19 ? "LinkTargetOf19BytesIsFollowed"
                     : target.size() == 20 ? "LinkTargetOf20BytesFollowsIts19FirstBytes"
                                           : "LinkTargetOf25BytesFollowsIts19FirstBytes",
                     {{"main.tvr", link_page(target)}, {name19, link_page("main.tvr")}}, [] {
                       click_link();
                       go_back();
                       go_back();
                     }, 0, ""});
  }
  // Here the failure comes from a click and not at start-up, and has to end with the same text and
  // status.
  cases.push_back({"LinkToAMissingPageEndsWithFileNotFound", {{"main.tvr", link_page("gone.tvr")}},
                   [] { click_link(); }, kLibraryErrorExit, "TAVRO LIBRARY ERROR: File not found : gone.tvr\n"});

  // Archives and pages.
  cases.push_back({"TruncatedPageArchiveEndsWithFileNotFound", {}, [] {}, kLibraryErrorExit,
                   "TAVRO LIBRARY ERROR: File not found : main.tvr\n"});
  // The main page is valid, but the library has no loading picture, which ends the run before any
  // input is needed; the script is therefore empty.
  cases.push_back({"LibraryWithoutTheLoadingPictureEnds", simple, [] {}, kLibraryErrorExit,
                   "TAVRO LIBRARY ERROR: File not found : loading.pcx\n", "", "",
                   fixture::archive({{"fonts.pcx", ""}})});
  cases.push_back({"LoadingPictureClaimingTheLargestSizeIsCut", simple, [] { press(kKeyEscape); }, 0, "", "",
                   "", [] {
                     std::string library = fixture::library();
                     size_t end_of_loading = library.find("fonts.pcx");
                     // Puts a damaged loading picture in front of everything from the fonts.pcx
                     // entry on. This works because an archive is just its entries one after
                     // another, and it relies on fonts.pcx coming directly after the loading
                     // picture in the fixture.
                     return fixture::archive({{"loading.pcx", pcx_claiming(65535, 65535, 3, 65535)}}) +
                            library.substr(end_of_loading);
                   }()});
  cases.push_back({"PageOf9000LinesScrollsToItsEnd",
                   {{"main.tvr", "<font>Large<>" + repeat("<link=main.tvr>line</link>\r", 9000)}},
                   scroll_then_leave, 0, ""});
  // Overfills the link, picture and style tables on one page and then uses style s120, which is
  // past the limit and so undefined.
  cases.push_back({"PageOf150LinksPicturesAndStylesIsShown",
                   with_pictures(numbered("<link=t", 150, ".tvr>x</link>\r") + repeat("<img>16,8,a.pcx,-1>\r", 150) +
                                 numbered("<newstyle=s", 150, ",Large,1,2,3>\r") + "<style=s120>x"),
                   scroll_then_leave, 0, ""});
  return cases;
}

void PrintTo(const ReaderCase& c, std::ostream* out) { *out << c.rule; }

class ReaderBadInput : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderBadInput, EndsInItsChosenBehaviour) {
  const ReaderCase& c = GetParam();
  test::TempDir dir;
  test::write_file(dir.file("library.dat"), c.library);
  std::string articles = fixture::archive(c.pages);
  // Seven bytes end inside "main.tvr", before its last letter.
  if (c.pages.empty()) articles = fixture::archive(with_pictures("x")).substr(0, 7);
  test::write_file(dir.file("articles.dat"), articles);
  // Without settings the file is left out altogether, so those cases also cover a first start.
  if (!c.settings.empty()) test::write_file(dir.file("tavro.set"), c.settings);
  // Runs in a child process because changing the directory affects the whole process, and because
  // a library error ends the program that meets it.
  test::ProcessResult result = test::run_in_child([&] {
    // A status no case expects, so a failed change of directory cannot pass for a result.
    if (chdir(dir.path().c_str()) != 0) return 99;
    headless::reset();
    // Far more than any script needs: a script that runs dry ends the child.
    headless::set_dry_peek_limit(20000);
    // The script only queues input, so it has to come after the reset, which would otherwise
    // discard it, and before the reader that consumes it.
    c.script();
    const int status = run_reader(&test_instance);
#ifdef __SANITIZE_ADDRESS__
    // The child ends with _Exit, past the leak check a normal exit would run.
    if (__lsan_do_recoverable_leak_check() != 0) return kLeakStatus;
#endif
    return status;
  });
  expect_no_sanitizer_report(result);
  EXPECT_EQ(result.status, c.status) << result.out << result.err;
  if (c.err.empty()) {
    EXPECT_EQ(result.err, "");
  } else {
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
  }
  // After a normal end the settings must have been written in full, even where the file was
  // missing or too short before the run.
  if (c.status == 0) {
    const std::string written = test::read_file(dir.file("tavro.set"));
    EXPECT_EQ(written.size(), 12u);
    if (!c.settings_after.empty()) {
      EXPECT_EQ(written, c.settings_after);
    }
  }
}

// The names carry this suite's own prefix, so a rule has to be unique only within the reader's
// table.
INSTANTIATE_TEST_SUITE_P(Table, ReaderBadInput, ::testing::ValuesIn(reader_cases()),
                         [](const ::testing::TestParamInfo<ReaderCase>& param) { return param.param.rule; });

}  // namespace
