// `tavro-tool build` against source folders made to hurt the one who builds
// them: links and manifest paths that lead out of the folder, output folders
// that are links, cache records planted or damaged, a cache secret that cannot
// be had, pictures that grow a thousandfold and archives past the format's
// size. Each case is a small folder made afresh (the issue in ROOT/src, what an
// attack aims at in ROOT/outside, the cache's secret in ROOT/cache), built by
// the real tavro-tool in a child under a memory limit and an alarm; the case
// checks the exit status, the finding, the peak memory and that nothing
// outside the issue's folder changed. Beside the table: the staged archive's
// bound and the reading of a stored check, which the seal keeps from a build.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "archive/format.h"
#include "image/png_io.h"
#include "maker/check_record.h"
#include "maker/staged_archives.h"
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned kAlarmSeconds = 60;       // a case that has not ended by then hangs
constexpr rlim_t kAddressSpace = rlim_t(2) << 30;  // what a build may map at most

#ifdef __SANITIZE_ADDRESS__
// The sanitizer maps terabytes of shadow memory, so no address space limit
// can hold it; its shadow and its quarantine of freed blocks (256 MB) come on
// top of what a build keeps.
constexpr bool kSanitizer = true;
#else
constexpr bool kSanitizer = false;
#endif

long peak_bound_kib(long kib) { return kSanitizer ? 2 * kib + (320 << 10) : kib; }
constexpr long kSmallPeakKib = 100 << 10;    // a build that holds no large picture

// The child's place and the secret's: set for each run, never the user's home.
struct Layout {
  std::string root;
  std::string src() const { return root + "/src"; }
  std::string outside() const { return root + "/outside"; }
  std::string cache() const { return root + "/cache"; }
};

// `tavro-tool build -j 2` run in SRC, XDG_CACHE_HOME set to `cache_home`.
test::ProcessResult build(const Layout& layout, const std::string& cache_home, std::vector<std::string> extra = {}) {
  return test::run_in_child([&] {
    alarm(kAlarmSeconds);
    const rlimit limit{kAddressSpace, kAddressSpace};
    if ((!kSanitizer && setrlimit(RLIMIT_AS, &limit) != 0) || setenv("XDG_CACHE_HOME", cache_home.c_str(), 1) != 0 ||
        chdir(layout.src().c_str()) != 0) {
      return 126;
    }
    std::vector<std::string> argv{TAVRO_TOOL_PATH, "build", "-j", "2"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    std::vector<char*> pointers;
    for (std::string& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    execv(pointers[0], pointers.data());
    return 127;
  });
}

// Every name under the folder (links not followed), its files' contents and where its links point.
std::set<std::string> snapshot(const std::string& folder) {
  std::set<std::string> seen;
  if (!fs::exists(fs::symlink_status(folder))) return seen;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    std::string line = item.path().string();
    if (item.is_symlink()) {
      line += " -> " + fs::read_symlink(item.path()).string();
    } else if (item.is_regular_file()) {
      line += " = " + test::read_file(item.path().string());
    }
    seen.insert(line);
  }
  return seen;
}

void make_link(const std::string& target, const std::string& path) {
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
}

// The manifest with the line that starts `key = ` given another value.
void set_key(const Layout& layout, const std::string& key, const std::string& value) {
  const std::string path = layout.src() + "/issue.toml";
  std::string manifest = test::read_file(path);
  const size_t at = ("\n" + manifest).find("\n" + key + " = ");
  ASSERT_NE(at, std::string::npos) << key;
  manifest.replace(at, manifest.find('\n', at) - at, key + " = \"" + value + "\"");
  test::write_file(path, manifest);
}

// "issue.toml:LINE:COLUMN" of the value of the first line that starts `key = `.
std::string place_of(const Layout& layout, const std::string& key) {
  const std::string manifest = test::read_file(layout.src() + "/issue.toml");
  const size_t at = ("\n" + manifest).find("\n" + key + " = ");
  const long line = std::count(manifest.begin(), manifest.begin() + long(at), '\n') + 1;
  return "issue.toml:" + std::to_string(line) + ":" + std::to_string(key.size() + 4);
}

// A PNG whose pixels alternate between two greys the PCX run-length code
// cannot pack: a few kilobytes that become width x height x 6 bytes of PCX.
std::string striped_png(int width, int height) {
  std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
  for (size_t pixel = 0; pixel < rgb.size() / 3; ++pixel) {
    std::fill_n(rgb.begin() + long(pixel * 3), 3, pixel % 2 == 0 ? 0xC0 : 0xC1);
  }
  std::string png, error;
  EXPECT_TRUE(encode_png_rgb(width, height, rgb.data(), &png, &error)) << error;
  return png;
}

std::vector<std::string> entries_of(const std::string& archive) {
  std::vector<std::string> names;
  const test::ProcessResult listed = test::run_tool({"list", archive});
  for (size_t at = 0; at < listed.out.size();) {
    const size_t end = listed.out.find('\n', at);
    names.push_back(listed.out.substr(at, listed.out.find('\t', at) - at));
    at = end + 1;
  }
  return names;
}

bool holds(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

struct Case {
  const char* attack;
  std::function<void(const Layout&)> make;  // on a new issue in SRC
  int status;
  // A line of the report, or of standard error ("tavro-tool: …"); "%R" stands
  // for ROOT, "%P{key}" for the manifest's place of that key.
  std::string finding;
  bool writes_archives = false;          // the archives are made (else SRC/build holds none after)
  std::string cache_home = "%R/cache";   // XDG_CACHE_HOME
  long peak_kib = kSmallPeakKib;
  std::function<void(const Layout&, const test::ProcessResult&)> after = {};
};

std::string expanded(std::string text, const Layout& layout) {
  for (size_t at; (at = text.find("%R")) != std::string::npos;) text.replace(at, 2, layout.root);
  for (size_t at; (at = text.find("%P{")) != std::string::npos;) {
    const size_t end = text.find('}', at);
    text.replace(at, end + 1 - at, place_of(layout, text.substr(at + 3, end - at - 3)));
  }
  return text;
}

// A build of the issue as it stands, with the case's own secret: the cache it leaves is the one attacked.
void build_first(const Layout& layout) {
  const test::ProcessResult first = build(layout, layout.cache());
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  fs::copy_file(layout.src() + "/build/articles.dat", layout.outside() + "/articles.before");
  fs::copy_file(layout.src() + "/build/library.dat", layout.outside() + "/library.before");
  fs::remove(layout.src() + "/build/articles.dat");
  fs::remove(layout.src() + "/build/library.dat");
}

std::vector<std::string> records_of(const Layout& layout) {
  std::vector<std::string> records;
  for (const auto& item : fs::directory_iterator(layout.src() + "/build/.tavro-cache")) {
    records.push_back(item.path().string());
  }
  std::sort(records.begin(), records.end());
  return records;
}

// The cache's records as they stand, kept outside for the case's last look.
void remember_records(const Layout& layout) {
  std::string list;
  for (const std::string& record : records_of(layout)) list += record + "\n";
  test::write_file(layout.outside() + "/records.before", list);
}

std::vector<std::string> remembered_records(const Layout& layout) {
  std::vector<std::string> records;
  const std::string list = test::read_file(layout.outside() + "/records.before");
  for (size_t at = 0; at < list.size(); at = list.find('\n', at) + 1) records.push_back(list.substr(at, list.find('\n', at) - at));
  return records;
}

// The archives came out as the first build made them.
void same_archives_as_first(const Layout& layout, const test::ProcessResult&) {
  EXPECT_EQ(test::read_file(layout.src() + "/build/articles.dat"), test::read_file(layout.outside() + "/articles.before"));
  EXPECT_EQ(test::read_file(layout.src() + "/build/library.dat"), test::read_file(layout.outside() + "/library.before"));
}

const char* const kLeads = "leads outside the issue's folder, to ";
const char* const kInsideOnly = ": a build reads only what lies inside it";
const std::string kLinkRefused =
    "a build writes only into a folder of its own, never through a link; remove the link";

std::vector<Case> cases() {
  const auto victim = [](const Layout& layout) {
    test::write_file(layout.outside() + "/id_rsa", "-----BEGIN PRIVATE KEY-----");
  };
  return {
      // Nothing is read from outside the issue's folder.
      {"a page that is a link to a file outside",
       [victim](const Layout& layout) {
         victim(layout);
         make_link(layout.outside() + "/id_rsa", layout.src() + "/pages/notes.tvr");
       },
       1, std::string("pages/notes.tvr:0:0: error: ") + kLeads + "\"%R/outside/id_rsa\"" + kInsideOnly},
      {"a picture and a soundtrack file that are relative links out",
       [victim](const Layout& layout) {
         victim(layout);
         make_link("../../outside/id_rsa", layout.src() + "/pictures/photo.jpg");
         fs::create_directories(layout.src() + "/music");
         make_link("../../outside/id_rsa", layout.src() + "/music/music.ogg");
       },
       1, std::string("pictures/photo.jpg:0:0: error: ") + kLeads + "\"%R/outside/id_rsa\"" + kInsideOnly,
       false, "%R/cache", kSmallPeakKib,
       [](const Layout&, const test::ProcessResult& result) {
         EXPECT_NE(result.out.find(std::string("music/music.ogg:0:0: error: ") + kLeads), std::string::npos)
             << result.out;
       }},
      {"the pages folder a link to a folder outside",
       [victim](const Layout& layout) {
         victim(layout);
         test::write_file(layout.outside() + "/main.tvr", "stolen");
         fs::rename(layout.src() + "/pages", layout.src() + "/pages.real");
         make_link(layout.outside(), layout.src() + "/pages");
       },
       1, std::string("pages:0:0: error: ") + kLeads + "\"%R/outside\"" + kInsideOnly},
      {"the manifest a link to a file outside",
       [](const Layout& layout) {
         fs::rename(layout.src() + "/issue.toml", layout.outside() + "/issue.toml");
         make_link(layout.outside() + "/issue.toml", layout.src() + "/issue.toml");
       },
       1, std::string("issue.toml:0:0: error: ") + kLeads + "\"%R/outside/issue.toml\"" + kInsideOnly},
      {"the loading picture a link to a file outside",
       [](const Layout& layout) {
         fs::rename(layout.src() + "/loading.png", layout.outside() + "/loading.png");
         make_link(layout.outside() + "/loading.png", layout.src() + "/loading.png");
       },
       1, std::string("loading.png:0:0: error: ") + kLeads + "\"%R/outside/loading.png\"" + kInsideOnly},
      {"a pages key that leads out", [](const Layout& layout) { set_key(layout, "pages", "../outside"); }, 1,
       "%P{pages}: error: \"pages\" = \"../outside\" leads out of the issue's folder: a build reads only what lies "
       "inside the issue's folder, named relative to it (as \"pages\")"},
      {"a pictures key that is absolute", [](const Layout& layout) { set_key(layout, "pictures", layout.outside()); },
       1,
       "%P{pictures}: error: \"pictures\" = \"%R/outside\" is an absolute path: a build reads only what lies inside "
       "the issue's folder, named relative to it (as \"pictures\")"},
      {"a loading key through a folder and back out",
       [](const Layout& layout) { set_key(layout, "loading", "pages/../../outside/loading.png"); }, 1,
       "%P{loading}: error: \"loading\" = \"pages/../../outside/loading.png\" leads out of the issue's folder"},
      {"a font file by a relative path out",
       [](const Layout& layout) { set_key(layout, "font", "../outside/font.ttf"); }, 1,
       "%P{font}: error: the font file \"../outside/font.ttf\" leads out of the issue's folder"},
      {"a font file by a whole path outside the system's font folders",
       [](const Layout& layout) {
         fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", layout.outside() + "/mono.ttf");
         set_key(layout, "font", layout.outside() + "/mono.ttf");
       },
       1,
       "%P{font}: error: the font file \"%R/outside/mono.ttf\" lies in no font folder of the system (those "
       "fontconfig reads, as /usr/share/fonts)"},
      {"a font file of the issue's that is a link out",
       [](const Layout& layout) {
         fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", layout.outside() + "/mono.ttf");
         make_link(layout.outside() + "/mono.ttf", layout.src() + "/mono.ttf");
         set_key(layout, "font", "mono.ttf");
       },
       1, std::string("%P{font}: error: the font file \"mono.ttf\" ") + kLeads + "\"%R/outside/mono.ttf\""},
      {"links that stay inside, and files of other kinds",
       [](const Layout& layout) {
         make_link("main.tvr", layout.src() + "/pages/again.tvr");
         make_link(layout.src() + "/pictures/tile.png", layout.src() + "/pictures/tile2.png");
         test::write_file(layout.src() + "/pages/notes.txt", "not a page");
         test::write_file(layout.src() + "/pictures/id_rsa", "not a picture");
         fs::create_directories(layout.src() + "/music");
         test::write_file(layout.src() + "/music/list.txt", "not a soundtrack file");
       },
       0, "pages/notes.txt:0:0: warning: is not a page (a page's name ends in .tvr), so it is not packed", true,
       "%R/cache", kSmallPeakKib,
       [](const Layout& layout, const test::ProcessResult& result) {
         EXPECT_NE(result.out.find("pictures/id_rsa:0:0: warning: is not a picture"), std::string::npos) << result.out;
         EXPECT_NE(result.out.find("music/list.txt:0:0: warning: is not a soundtrack file"), std::string::npos);
         const std::vector<std::string> names = entries_of(layout.src() + "/build/articles.dat");
         EXPECT_TRUE(holds(names, "again.tvr") && holds(names, "tile2.pcx"));
         EXPECT_FALSE(holds(names, "notes.txt") || holds(names, "id_rsa") || holds(names, "list.txt"));
       }},

      // Nothing is written or removed outside the build's own folders.
      {"the output folder a link to a folder outside",
       [](const Layout& layout) {
         test::write_file(layout.outside() + "/0123456789abcdef0123456789abcdef", "a file of 32 letters");
         make_link(layout.outside(), layout.src() + "/build");
       },
       2, "tavro-tool: build is a link (to \"%R/outside\"): " + kLinkRefused},
      {"the cache folder a link to a folder outside",
       [](const Layout& layout) {
         test::write_file(layout.outside() + "/0123456789abcdef0123456789abcdef", "a file of 32 letters");
         fs::create_directories(layout.src() + "/build");
         make_link(layout.outside(), layout.src() + "/build/.tavro-cache");
       },
       2, "tavro-tool: build/.tavro-cache is a link (to \"%R/outside\"): " + kLinkRefused},

      // Nothing planted in the cache is taken, and nothing of others' is removed.
      {"every record damaged or replaced by another",
       [](const Layout& layout) {
         build_first(layout);
         const std::vector<std::string> records = records_of(layout);
         ASSERT_GE(records.size(), 4u);
         // A record under another's name, one cut short, one of a stored check's old text that stopped
         // builds, the rest garbage.
         fs::copy_file(records[1], records[0], fs::copy_options::overwrite_existing);
         const std::string kept = test::read_file(records[2]);
         test::write_file(records[2], kept.substr(0, kept.size() / 2));
         test::write_file(records[3], "3\nsoundtrack\tzz\n");
         for (size_t i = 4; i < records.size(); ++i) test::write_file(records[i], "tavro cache 1\n" + std::string(80, 'x'));
       },
       0, "0 errors, 0 warnings in 3 pages", true, "%R/cache", kSmallPeakKib, same_archives_as_first},
      {"every record's bytes changed under its own head",
       [](const Layout& layout) {
         build_first(layout);
         // A byte in the middle of what each holds (a pixel of a picture, a count of a check) is another.
         for (const std::string& record : records_of(layout)) {
           std::string bytes = test::read_file(record);
           ASSERT_GT(bytes.size(), 80u) << record;
           bytes[78 + (bytes.size() - 78) / 2] ^= 1;
           test::write_file(record, bytes);
         }
       },
       0, "0 errors, 0 warnings in 3 pages", true, "%R/cache", kSmallPeakKib, same_archives_as_first},
      {"records made under another user's secret",
       [](const Layout& layout) {
         build_first(layout);
         fs::rename(layout.cache(), layout.outside() + "/other-user");
         remember_records(layout);
       },
       0, "0 errors, 0 warnings in 3 pages", true, "%R/cache", kSmallPeakKib,
       [](const Layout& layout, const test::ProcessResult& result) {
         same_archives_as_first(layout, result);
         // Each record made again under this user's key; the other's stay, not this user's to remove.
         const std::vector<std::string> before = remembered_records(layout);
         const std::vector<std::string> now = records_of(layout);
         EXPECT_EQ(now.size(), 2 * before.size());
         for (const std::string& record : before) EXPECT_TRUE(fs::exists(record)) << record;
       }},
      {"a planted file in the cache's folder named as a record",
       [](const Layout& layout) {
         build_first(layout);
         remember_records(layout);
         test::write_file(layout.src() + "/build/.tavro-cache/ffffffffffffffffffffffffffffffff", "planted");
         test::write_file(layout.src() + "/pages/main.tvr", test::read_file(layout.src() + "/pages/main.tvr") + "More.\n");
       },
       0, "0 errors, 0 warnings in 3 pages", true, "%R/cache", kSmallPeakKib,
       [](const Layout& layout, const test::ProcessResult&) {
         EXPECT_EQ(test::read_file(layout.src() + "/build/.tavro-cache/ffffffffffffffffffffffffffffffff"), "planted");
         // The cache's own record of the check of the old page went.
         const std::vector<std::string> before = remembered_records(layout);
         EXPECT_EQ(std::count_if(before.begin(), before.end(), [](const std::string& r) { return !fs::exists(r); }), 1);
       }},

      // Without a secret the build goes on without a cache, told once.
      {"a cache folder that cannot be made", [](const Layout& layout) { test::write_file(layout.cache(), "a file"); },
       0, "tavro-tool: builds without a cache: cannot make the folder %R/cache/tavro (Not a directory)", true,
       "%R/cache", kSmallPeakKib,
       [](const Layout& layout, const test::ProcessResult& result) {
         EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
         EXPECT_FALSE(fs::exists(layout.src() + "/build/.tavro-cache"));
       }},
      {"a secret others may read",
       [](const Layout& layout) {
         fs::create_directories(layout.cache() + "/tavro");
         test::write_file(layout.cache() + "/tavro/secret", std::string(32, 's'));
         ASSERT_EQ(chmod((layout.cache() + "/tavro/secret").c_str(), 0644), 0);
       },
       0,
       "tavro-tool: builds without a cache: %R/cache/tavro/secret is not the user's own alone (its owner or mode let "
       "others read or change it)",
       true},
      {"a secret inside the issue's folder", {}, 0,
       "tavro-tool: builds without a cache: %R/src/cache/tavro/secret lies inside %R/src, where anyone who has the "
       "folder would have the secret",
       true, "%R/src/cache", kSmallPeakKib,
       [](const Layout& layout, const test::ProcessResult&) { EXPECT_FALSE(fs::exists(layout.src() + "/cache")); }},

      // A build holds one picture at a time and never writes past the format's size.
      {"pictures that grow a thousandfold",
       [](const Layout& layout) {
         const std::string png = striped_png(2048, 2048);
         for (int i = 0; i < 6; ++i) test::write_file(layout.src() + "/pictures/stripes" + std::to_string(i) + ".png", png);
       },
       0, "0 errors, 0 warnings in 3 pages", true, "%R/cache", 0,
       [](const Layout& layout, const test::ProcessResult& result) {
         // At most one picture's conversion, as `tavro-tool pcx` makes it, and a few megabytes.
         const test::ProcessResult one = test::run_tool(
             {"pcx", layout.src() + "/pictures/stripes0.png", layout.outside() + "/one.pcx"});
         ASSERT_EQ(one.status, 0) << one.err;
         const long picture_kib = long(fs::file_size(layout.outside() + "/one.pcx") >> 10);
         EXPECT_LT(result.peak_kib, peak_bound_kib(one.peak_kib + (32 << 10)));
         EXPECT_LT(result.peak_kib, peak_bound_kib(4 * picture_kib)) << "the six pictures held at once";
         EXPECT_GT(fs::file_size(layout.src() + "/build/articles.dat"), 6 * fs::file_size(layout.outside() + "/one.pcx"));
         fs::remove(layout.outside() + "/one.pcx");
       }},
      {"pictures stored as they are that pass 2 GiB together",
       [](const Layout& layout) {
         ASSERT_EQ(test::run_tool({"pcx", layout.src() + "/pictures/tile.png", layout.outside() + "/tile.pcx"}).status, 0);
         const std::string pcx = test::read_file(layout.outside() + "/tile.pcx");
         fs::remove(layout.outside() + "/tile.pcx");
         for (int i = 0; i < 9; ++i) {
           const std::string path = layout.src() + "/pictures/huge" + std::to_string(i) + ".pcx";
           test::write_file(path, pcx);
           ASSERT_EQ(truncate(path.c_str(), off_t(250) << 20), 0);  // sparse: no room taken on the disk
         }
       },
       1,
       "build/articles.dat:0:0: error: would hold 2359296126 bytes of pictures and soundtrack files alone: an archive "
       "holds at most 2147483647 (the reader's file positions are 32-bit)"},
  };
}

TEST(HostileSources, EveryAttackEndsWithItsFindingAndChangesNothingOutside) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.attack);
    test::TempDir dir;
    char real[PATH_MAX];
    ASSERT_NE(realpath(dir.path().c_str(), real), nullptr);
    const Layout layout{real};
    fs::create_directories(layout.outside());
    ASSERT_EQ(test::run_tool({"new", layout.src(), "--title", "Hostile"}).status, 0);
    if (c.make) c.make(layout);
    if (testing::Test::HasFatalFailure()) return;
    const std::set<std::string> outside_before = snapshot(layout.outside());
    const std::set<std::string> build_before = snapshot(layout.src() + "/build");
    const test::ProcessResult result = build(layout, expanded(c.cache_home, layout));
    EXPECT_EQ(result.status, c.status) << result.out << result.err;
    // The report on standard output, what stopped the build and notices on standard error.
    const std::string told = result.out + result.err;
    const std::string finding = expanded(c.finding, layout);
    EXPECT_NE(("\n" + told).find("\n" + finding), std::string::npos) << "wanted: " << finding << "\ngot:\n"
                                                                       << result.out << result.err;
    if (c.peak_kib > 0) {
      EXPECT_LT(result.peak_kib, peak_bound_kib(c.peak_kib));
    }
    EXPECT_EQ(snapshot(layout.outside()), outside_before) << "a file outside the issue's folder changed";
    if (c.status == 2) {
      EXPECT_EQ(snapshot(layout.src() + "/build"), build_before) << "a build that stops writes nothing";
    }
    EXPECT_EQ(fs::exists(layout.src() + "/build/articles.dat"), c.writes_archives);
    EXPECT_EQ(fs::exists(layout.src() + "/build/library.dat"), c.writes_archives);
    // The staging folder goes on every way out.
    if (fs::is_directory(fs::symlink_status(layout.src() + "/build"))) {
      for (const auto& item : fs::directory_iterator(layout.src() + "/build")) {
        EXPECT_NE(item.path().filename().string().rfind(".tavro-build-", 0), 0u) << item.path();
      }
    }
    if (c.after) c.after(layout, result);
  }
}

// The page archive stops short of the format's size, whatever makes it grow:
// an entry that would pass it is refused before a byte of it is written.
TEST(HostileSources, TheStagedArchiveRefusesAnEntryThatWouldPassTheFormatsSize) {
  test::TempDir dir;
  HeldFolder out;
  ASSERT_EQ(out.open(dir.path(), false), 0);
  StagingFolder staging;
  ASSERT_EQ(staging.make(out, dir.path()), 0);
  ArchiveStream archive;
  BuildCache cache;
  ASSERT_EQ(archive.begin(staging, "articles.dat", cache.digest()), 0);
  const uint64_t most = uint64_t(kArchiveBytesAtMost);
  EXPECT_TRUE(archive.fits(8, most - archive_entry_bytes(8, 0)));
  EXPECT_FALSE(archive.fits(8, most - archive_entry_bytes(8, 0) + 1));
  EXPECT_FALSE(archive.fits(0, uint64_t(INT32_MAX) + 1));
  ASSERT_EQ(archive.append("main.tvr", "hello"), 0);
  EXPECT_EQ(archive.size(), archive_entry_bytes(8, 5));
  EXPECT_TRUE(archive.fits(8, most - archive_entry_bytes(8, 5) - archive_entry_bytes(8, 0)));
  EXPECT_FALSE(archive.fits(8, most - archive_entry_bytes(8, 5) - archive_entry_bytes(8, 0) + 1));
  ASSERT_EQ(archive.finish(), 0);
  EXPECT_EQ(test::read_file(staging.path() + "/articles.dat"), test::make_archive({{"main.tvr", "hello"}}));
  staging.remove();
  EXPECT_TRUE(fs::is_empty(dir.path())) << "the staging folder goes with what the build put in it";
}

}  // namespace

// A stored check is sealed, but what reads it takes any bytes: a record cut
// anywhere or not one at all is no report, and never an exception; names and
// messages that hold tabs and line ends come back as they were.
TEST(HostileSources, AStoredCheckThatIsNotWholeIsNoReportAndNeverAnException) {
  CheckReport report;
  report.pages_checked = 3;
  report.soundtrack = {"music.xm", "music\t2\n.ogg"};
  report.add(Finding{4, "a\tb\n.tvr", 2, 7, Severity::error, "link target \"x\" is not in articles.dat"});
  report.add(Finding{5, "main.tvr", 0, 0, Severity::warning, "a message\nof two lines"});
  const std::string stored = store_report(report);
  const std::optional<CheckReport> back = restore_report(stored);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->text(), report.text());
  for (size_t cut = 0; cut < stored.size(); ++cut) {
    EXPECT_FALSE(restore_report(stored.substr(0, cut)).has_value()) << "cut at " << cut;
  }
  for (const std::string& text : {std::string("3\nsoundtrack\tzz\n"), std::string("1:3"), std::string("1:31:x"),
                                  std::string("1:31:99999999999999999999"), std::string("99999999999:"),
                                  std::string("1:31:01:1") + "1:12:ab", stored + "1:x"}) {
    EXPECT_FALSE(restore_report(text).has_value()) << text;
  }
}

// The pages a check kept, stored as parts by key: the parts together give the
// table back, and a part is taken only whole and only as the part its keys belong to.
TEST(HostileSources, KeptPagesStoredAsPartsComeBackWholeAndOnlyUnderTheirOwnPart) {
  std::map<std::string, std::string> kept;
  for (int first = 0; first < 256; first += 3) {
    kept.emplace(std::string(1, char(first)) + std::string("key\0\n", 5) + std::to_string(first),
                 "record\t" + std::to_string(first));
  }
  kept.emplace("", "an empty key");
  const std::vector<std::string> parts = store_kept_check_parts(kept);
  ASSERT_EQ(parts.size(), size_t(kKeptCheckParts));
  std::map<std::string, std::string> back;
  for (int part = 0; part < kKeptCheckParts; ++part) {
    auto table = restore_kept_check_part(parts[size_t(part)], part);
    ASSERT_TRUE(table.has_value()) << "part " << part;
    EXPECT_EQ(store_kept_checks(*table), parts[size_t(part)]) << "part " << part;
    back.merge(*table);
  }
  EXPECT_EQ(back, kept);
  const std::string& some = parts[size_t(kept_check_part(kept.begin()->first))];
  const int own = kept_check_part(kept.begin()->first);
  EXPECT_FALSE(restore_kept_check_part(some, (own + 1) % kKeptCheckParts).has_value()) << "another part's keys";
  for (size_t cut = 0; cut < some.size(); ++cut) {
    EXPECT_FALSE(restore_kept_check_part(some.substr(0, cut), own).has_value()) << "cut at " << cut;
  }
}
