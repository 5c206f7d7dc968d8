#include "maker/issue_build.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <thread>
#include <sstream>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "archive/archive_file.h"
#include "archive/format.h"
#include "system/confined_folder.h"
#include "system/cores.h"
#include "system/descriptor.h"
#include "system/file_io.h"
#include "system/file_names.h"
#include "system/folder_entries.h"
#include "system/held_folder.h"
#include "checker/check_issue.h"
#include "maker/build_cache.h"
#include "maker/cache_secret.h"
#include "maker/check_record.h"
#include "maker/font_lookup.h"
#include "maker/issue_manifest.h"
#include "maker/kept_checks.h"
#include "maker/page_source.h"
#include "maker/picture_source.h"
#include "maker/staged_archives.h"
#include "music/music.h"
#include "page/conventions.h"

namespace {

namespace fs = std::filesystem;

// The names and the loading picture's size as the reader has them.
constexpr const char* kLibraryFile = kLibraryArchivePath;
constexpr const char* kArticlesFile = kPageArchivePath;
constexpr int kSteps = 7;

// An entry packed, and the source it came from as the findings name it.
struct Entry {
  std::string name;
  std::string shown;
};

// An entry of the library, made whole: the loading picture and the strips are small.
struct LibraryEntry {
  Entry entry;
  std::string data;
};

enum class SourceKind { page, picture, music };

// A file of a source folder that gives an entry of the page archive.
struct Source {
  SourceKind kind = SourceKind::page;
  int folder = -1;  // its folder's descriptor, which the build holds
  std::string file_name;
  std::string entry;
  std::string shown;
  int group = 0;
  uint64_t size = 0;    // as listed
  bool made = false;    // read and converted, or converted with findings (a page)
};

// A page source read and converted, or a picture read and found as it was
// converted before, or what stopped its reading.
struct SourceMade {
  std::string problem;
  ConvertedPage page;
  bool read = false;  // the picture's source, into bytes
  std::string bytes;
  std::string key;    // the picture's in the cache
  std::optional<ConvertedPicture> picture;  // as converted before
  std::string digest;  // entry_digest of the entry's data, when made
};

// The largest picture read ahead of packing: what is held at once stays small.
constexpr uint64_t kPictureBytesReadAhead = uint64_t(1) << 20;

// Page sources read ahead of packing, a worker.
constexpr size_t kPagesAWorkerHolds = 32;

// `work` of each index below `count`, on up to `threads` threads, the caller's among them.
template <class Work>
void on_threads(size_t count, size_t threads, const Work& work) {
  std::atomic<size_t> next{0};
  auto run = [&] {
    for (size_t i; (i = next++) < count;) work(i);
  };
  std::vector<std::thread> running;
  for (size_t t = 1; t < std::min(threads, count); ++t) running.emplace_back(run);
  run();
  for (std::thread& thread : running) thread.join();
}

// A thread that is waited for however its scope is left.
struct JoinedThread {
  std::thread thread;
  ~JoinedThread() {
    if (thread.joinable()) thread.join();
  }
};

// A progress line a step, to the caller's sink.
class Progress {
 public:
  explicit Progress(std::function<void(const std::string&)> sink) : sink_(std::move(sink)) {}
  void step(const std::string& what) {
    if (!sink_) return;
    ++done_;
    sink_("[" + std::to_string(done_) + "/" + std::to_string(kSteps) + "] " + what);
  }

 private:
  std::function<void(const std::string&)> sink_;
  int done_ = 0;
};

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// A picture's width or height as a cache record holds it.
std::optional<int32_t> stored_side(const std::string& text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// What measuring a font's strip found and what mends it, kept in the cache
// beside the strip.
struct StripMeasure {
  bool made = false;
  int last_fit = 0;
  StripFaults faults;
  StripMend mend;

  static StripMeasure of(const FontStrip& strip, std::string_view font_bytes, const StripOptions& options) {
    StripMeasure measure;
    measure.last_fit = strip.last_fit;
    measure.faults = strip.faults;
    if (strip.faults.empty()) return measure;
    measure.mend = {largest_whole_pixels(font_bytes, options), strip.whole_baseline};
    return measure;
  }
  // The last code that fits and the mends, then one line a fault of its codes.
  std::string store() const {
    std::string text = std::to_string(last_fit) + " " + std::to_string(mend.pixels) + " " +
                       std::to_string(mend.baseline) + "\n";
    for (const std::vector<int>& codes : faults.codes) {
      for (const int code : codes) text.append(std::to_string(code)).append(" ");
      text += "\n";
    }
    return text;
  }
  bool restore(const std::string& text) {
    std::istringstream in(text);
    *this = StripMeasure{};
    std::string line;
    if (!(in >> last_fit >> mend.pixels >> mend.baseline) || !std::getline(in, line)) return false;
    for (std::vector<int>& codes : faults.codes) {
      if (!std::getline(in, line)) return false;
      std::istringstream numbers(line);
      for (int code; numbers >> code;) codes.push_back(code);
    }
    return true;
  }
};

std::string manifest_setting(const char* key, int value) { return std::string(key) + " = " + std::to_string(value); }

std::string strip_options_text(const StripOptions& o) {
  return std::to_string(o.pixels) + "," + std::to_string(o.height) + "," + std::to_string(o.baseline) + "," +
         std::to_string(o.stride) + "," + (o.solid ? "solid" : "coverage") + "," + std::to_string(o.first) + "," +
         (o.cp437 ? "cp437" : "latin1");
}

std::string leads_outside(const std::string& real) {
  return "leads outside the issue's folder, to " + ::quoted(real) + ": a build reads only what lies inside it";
}

class IssueBuild {
 public:
  // dir and out absolute.
  IssueBuild(const BuildRequest& request, std::string dir, std::string out);
  BuildOutcome run();
  // What ended the build when something threw: status 2, nothing written.
  BuildOutcome stopped_by(const std::string& what);

 private:
  std::string shown(const std::string& relative) const {
    if (!relative.empty() && relative[0] == '/') return relative;
    return shown_dir_.empty() ? relative : shown_dir_ + "/" + relative;
  }
  std::string source_path(const std::string& relative) const { return utf8_text(utf8_path(dir_) / relative); }
  void add(int group, const std::string& where, int32_t line, int32_t column, Severity severity,
           const std::string& message) {
    report_.add(Finding{group, where, line, column, severity, message});
  }
  void error_in(const std::string& where, const std::string& message) {
    add(group_, where, 0, 0, Severity::error, message);
  }
  void manifest_error(ManifestPlace place, const std::string& message) {
    report_.add(Finding{0, shown(kManifestFile), place.line, place.column, Severity::error, message});
  }
  bool has_errors() const { return report_.count(Severity::error) != 0; }

  bool outputs_usable();
  bool read_manifest_file();
  bool open_output();
  void start_cache();
  bool read_source(int folder, const std::string& name, const std::string& relative, const std::string& where,
                   int group, std::string* bytes);
  void list_folder(SourceKind kind, const std::string& folder, bool may_be_missing);
  void list_sources();
  std::vector<Source*> archive_order();
  void check_archive_size();
  std::string source_problem(int folder, const std::string& name, const std::string& relative,
                             std::string* bytes) const;
  SourceMade make_page(const Source& source) const;
  SourceMade find_picture(const Source& source, const BuildCache::Lookups& lookups) const;
  bool convert_page(const Source& source, SourceMade made, std::string* data);
  void parallel_pages(const std::vector<Source*>& order, size_t first, size_t end, size_t threads,
                      const BuildCache::Lookups& lookups, std::vector<SourceMade>& made) const;
  void convert_source(Source& source, SourceMade page);
  ConvertedPicture picture(const std::string& file_name, std::string bytes);
  bool convert_picture_file(const Source& source, SourceMade made, std::string* data);
  bool take_music(const Source& source, std::string* data);
  void convert_sources();
  void pack(const Source& source, const std::string& data, const std::string& digest = {});
  void convert_loading();
  void make_strips();
  void tell_strip_faults(const CheckReport* checked);
  void claim_names();
  bool stage(ArchiveStream& archive, const char* name);
  bool finish_articles();
  bool articles_written();
  bool stage_library();
  std::optional<CheckReport> check();
  bool commit(const std::string& name);
  void merge_check(const CheckReport& checked);
  // Records what could not be used (the first one counts); always false.
  bool stop(const std::string& problem) {
    if (problem_.empty()) problem_ = problem;
    return false;
  }
  BuildOutcome outcome();

  BuildRequest request_;
  std::string dir_;        // absolute
  std::string out_;        // absolute
  std::string shown_dir_;  // the folder as given, "" for "."
  std::string shown_out_;
  ConfinedFolder source_;
  std::vector<Descriptor> folders_;  // the source folders listed
  HeldFolder out_folder_;
  BuildCache cache_;
  Progress progress_;
  Manifest manifest_;
  CheckReport report_;
  int group_ = 1;
  std::vector<Source> sources_;  // in the order they were listed
  std::vector<Entry> pages_, pictures_, music_;
  std::optional<LibraryEntry> loading_;
  std::vector<LibraryEntry> strips_;
  StripMeasure measures_[kLibraryFontCount];  // by font, as made
  // The streams are declared after the folder they are written in, so they go first.
  StagingFolder staging_;
  ArchiveStream articles_, library_;
  bool too_large_ = false;  // the page archive would not fit the format
  std::string problem_;     // what could not be used: the build ends with status 2
};

IssueBuild::IssueBuild(const BuildRequest& request, std::string dir, std::string out)
    : request_(request), dir_(std::move(dir)), out_(std::move(out)), cache_(request.notice), progress_(request.progress) {
  while (out_.size() > 1 && out_.back() == '/') out_.pop_back();
  shown_dir_ = request.dir;
  while (shown_dir_.size() > 1 && shown_dir_.back() == '/') shown_dir_.pop_back();
  if (shown_dir_ == ".") shown_dir_.clear();
  shown_out_ = request.out.empty() ? shown("build") : request.out;
  while (shown_out_.size() > 1 && shown_out_.back() == '/') shown_out_.pop_back();
}

// OUTDIR and its cache are folders of the build's own, never links: a link
// planted there (in a source folder handed over with its build/) would lead
// the writes, and the cache's removals, elsewhere.
bool IssueBuild::outputs_usable() {
  const std::pair<std::string, std::string> outputs[] = {
      {out_, shown_out_},
      {out_ + "/" + kBuildCacheFolder, shown_out_ + "/" + kBuildCacheFolder},
  };
  for (const auto& [path, shown_path] : outputs) {
    if (path_facts(path).link) {
      return stop(shown_path + " is a link (to " + ::quoted(link_at(path)) +
                  "): a build writes only into a folder of its own, never through a link; remove the link");
    }
  }
  return true;
}

bool IssueBuild::read_manifest_file() {
  const std::string missing = "no " + shown(kManifestFile) +
                              ": an issue's folder has one ('tavro-tool new DIR' makes an issue to start from)";
  if (const int error = source_.open(dir_); error != 0) {
    if (error == ENOENT || error == ENOTDIR) return stop(missing);
    return stop("cannot read the folder " + (shown_dir_.empty() ? std::string(".") : shown_dir_) + ": " +
                std::strerror(error));
  }
  ConfinedFolder::Opening opened = source_.open_inside(source_.descriptor(), kManifestFile);
  if (opened.how == ConfinedFolder::Opened::failed && opened.error == ENOENT) return stop(missing);
  std::string text;
  if (opened.how == ConfinedFolder::Opened::outside) {
    add(0, shown(kManifestFile), 0, 0, Severity::error, leads_outside(opened.real));
    return false;
  }
  const std::string path = source_path(kManifestFile);
  InputFile file;
  std::string problem;
  if (opened.how == ConfinedFolder::Opened::failed) {
    return stop("cannot read " + escaped(path) + ": " + std::strerror(opened.error));
  }
  if (!file.adopt(opened.descriptor.release(), path) || !read_whole_file(file, &text, &problem)) {
    return stop(problem.empty() ? file.problem() : problem);
  }
  std::vector<Finding> findings;
  manifest_ = read_manifest(text, shown(kManifestFile), findings);
  for (Finding& finding : findings) report_.add(std::move(finding));
  return !has_errors();
}

bool IssueBuild::open_output() {
  int error = out_folder_.open(out_, true);
  if (error == ENOENT) {
    std::error_code made;
    fs::create_directories(utf8_path(out_).parent_path(), made);
    error = out_folder_.open(out_, true);
  }
  if (error == ELOOP) outputs_usable();  // a link put there meanwhile: told as one found at the start
  if (error != 0) return stop("cannot make the folder " + shown_out_ + ": " + std::strerror(error));
  return true;
}

// The cache only with the user's secret, kept outside the folders a build reads and writes.
void IssueBuild::start_cache() {
  Result<std::string> secret = user_cache_secret({source_.real_path(), real_path_of(out_folder_.descriptor())});
  if (!secret.ok()) {
    cache_.go_without(secret.failure().text);
    return;
  }
  cache_.start(std::move(*secret), out_folder_, kBuildCacheFolder, shown_out_ + "/" + kBuildCacheFolder);
}

// A source file read whole when it lies inside the issue's folder; false with
// the finding made.
std::string IssueBuild::source_problem(int folder, const std::string& name, const std::string& relative,
                                       std::string* bytes) const {
  ConfinedFolder::Opening opened = source_.open_inside(folder, name);
  const std::string path = source_path(relative);
  std::string problem;
  if (opened.how == ConfinedFolder::Opened::outside) {
    problem = leads_outside(opened.real);
  } else if (opened.how == ConfinedFolder::Opened::failed) {
    problem = "cannot read " + escaped(path) + ": " + std::strerror(opened.error);
  } else {
    InputFile file;
    if (!file.adopt(opened.descriptor.release(), path)) {
      problem = file.problem();
    } else if (read_whole_file(file, bytes, &problem)) {
      return "";
    }
    if (problem.empty()) problem = "cannot read " + escaped(path);
  }
  return problem;
}

bool IssueBuild::read_source(int folder, const std::string& name, const std::string& relative,
                             const std::string& where, int group, std::string* bytes) {
  const std::string problem = source_problem(folder, name, relative, bytes);
  if (problem.empty()) return true;
  add(group, where, 0, 0, Severity::error, problem);
  return false;
}

// The files of a source folder by name, leaving out hidden ones (editors keep
// their own files there); a folder inside is reported, not read, and a file
// that is not of the folder's kind is left out with a warning.
void IssueBuild::list_folder(SourceKind kind, const std::string& folder, bool may_be_missing) {
  ConfinedFolder::Opening opened = source_.open_inside(source_.descriptor(), folder, ConfinedFolder::Kind::folder);
  if (opened.how == ConfinedFolder::Opened::outside) {
    error_in(shown(folder), leads_outside(opened.real));
    return;
  }
  if (opened.how == ConfinedFolder::Opened::failed) {
    if (may_be_missing && opened.error == ENOENT) return;
    error_in(shown(folder), opened.error == ENOENT || opened.error == ENOTDIR
                                ? "no folder " + ::quoted(folder) + " in the issue's folder"
                                : "cannot read the folder: " + std::string(std::strerror(opened.error)));
    return;
  }
  const int at = opened.descriptor.get();
  std::vector<std::string> names;
  std::vector<std::string> listed;
  const int read_error = ::list_folder(at, &listed);
  for (std::string& name : listed) {
    if (!name.empty() && name[0] != '.') names.push_back(std::move(name));
  }
  if (read_error != 0) error_in(shown(folder), "cannot read the folder: " + std::string(std::strerror(read_error)));
  std::sort(names.begin(), names.end());
  folders_.push_back(std::move(opened.descriptor));
  for (const std::string& name : names) {
    const std::string relative = folder + "/" + name;
    const std::string where = shown(relative);
    const EntryFacts facts = entry_facts(at, name);
    const bool known = facts.known;
    if (known && facts.folder) {
      add(0, where, 0, 0, Severity::warning,
          "a folder inside " + ::quoted(folder) + " is not read; its files go in " + ::quoted(folder) + " itself");
      continue;
    }
    Source source{kind, at, name, name, where, 0, known ? facts.size : 0, false};
    const char* not_packed = nullptr;
    if (kind == SourceKind::page) {
      if (!is_page_name(name)) not_packed = "is not a page (a page's name ends in .tvr)";
    } else if (kind == SourceKind::picture) {
      if (!names_picture(name)) {
        not_packed = "is not a picture (pictures are PNG, .png, JPEG, .jpg, or PCX, .pcx)";
      } else {
        ++group_;
        std::string why_not;
        source.entry = picture_entry_name(name, &why_not);
        if (source.entry.empty()) {
          error_in(where, why_not);
          continue;
        }
      }
    } else if (music_format(name) == MusicFormat::none) {
      // A file of a soundtrack format by a name the reader does not play is told as an error.
      if (music_format("music" + name) == MusicFormat::none) {
        not_packed = "is not a soundtrack file (music*.mod, .xm, .s3m, .it or .ogg)";
      } else {
        ++group_;
        error_in(where, "is not played: a soundtrack file's name starts with \"music\" and ends in .mod, .xm, .s3m, "
                        ".it or .ogg (\"music.xm\", \"music2.ogg\"), and the files play in name order");
        continue;
      }
    }
    if (not_packed != nullptr) {
      add(0, where, 0, 0, Severity::warning, std::string(not_packed) + ", so it is not packed");
      continue;
    }
    if (kind != SourceKind::picture) ++group_;
    source.group = group_;
    sources_.push_back(std::move(source));
  }
}

void IssueBuild::list_sources() {
  list_folder(SourceKind::page, manifest_.pages, false);
  list_folder(SourceKind::picture, manifest_.pictures, false);
  list_folder(SourceKind::music, manifest_.music, !manifest_.music_named);
}

// The entries named first, in their order, then pages, pictures and music in name order.
std::vector<Source*> IssueBuild::archive_order() {
  std::vector<Source*> order;
  std::set<std::string> placed;
  for (const ManifestEntry& first : manifest_.first) {
    if (placed.count(first.name) != 0) continue;
    for (Source& source : sources_) {
      if (source.entry == first.name) {
        order.push_back(&source);
        placed.insert(first.name);
        break;
      }
    }
  }
  for (Source& source : sources_) {
    if (placed.count(source.entry) == 0) order.push_back(&source);
  }
  return order;
}

// What goes in as it is already passes the format's limit: nothing is written.
void IssueBuild::check_archive_size() {
  uint64_t as_is = 0;
  for (const Source& source : sources_) {
    if (source.kind == SourceKind::music || (source.kind == SourceKind::picture && stored_as_is(source.file_name))) {
      as_is += archive_entry_bytes(source.entry.size(), source.size);
    }
  }
  if (as_is <= uint64_t(kArchiveBytesAtMost)) return;
  too_large_ = true;
  add(0, shown_out_ + "/" + kArticlesFile, 0, 0, Severity::error,
      "would hold " + std::to_string(as_is) + " bytes of pictures and soundtrack files alone: an archive holds at most " +
          std::to_string(kArchiveBytesAtMost) + " (the reader's file positions are 32-bit)");
}

SourceMade IssueBuild::make_page(const Source& source) const {
  SourceMade made;
  std::string text;
  made.problem = source_problem(source.folder, source.file_name, manifest_.pages + "/" + source.file_name, &text);
  if (!made.problem.empty()) return made;
  made.page = convert_page_source(text);
  made.digest = entry_digest(made.page.bytes);
  return made;
}

bool IssueBuild::convert_page(const Source& source, SourceMade made, std::string* data) {
  if (!made.problem.empty()) {
    add(source.group, source.shown, 0, 0, Severity::error, made.problem);
    return false;
  }
  for (const SourceProblem& problem : made.page.errors) {
    report_.add(Finding{source.group, source.shown, problem.line, problem.column, Severity::error, problem.message,
                        problem.more});
  }
  *data = std::move(made.page.bytes);
  return true;
}

// A picture as a cache record kept it, the source's `bytes` taken for one
// stored as it is.
std::optional<ConvertedPicture> kept_picture(const std::string& file_name, std::string& bytes, std::string& stored,
                                             const std::string& warnings, const std::string& width,
                                             const std::string& height) {
  const bool as_is = stored_as_is(file_name);
  const std::optional<int32_t> w = stored_side(width), h = stored_side(height);
  if (!w || !h || (as_is ? !stored.empty() : stored.empty())) return std::nullopt;
  ConvertedPicture converted;
  converted.bytes = as_is ? std::move(bytes) : std::move(stored);
  converted.warnings = split_lines(warnings);
  converted.width = *w;
  converted.height = *h;
  return converted;
}

// The picture converted, or as it was converted before. A picture stored as
// it is keeps only the verdict on its bytes: they are the source's own.
ConvertedPicture IssueBuild::picture(const std::string& file_name, std::string bytes) {
  const std::string key = cache_.key({"picture", file_name, bytes});
  std::string stored, warnings, width, height;
  if (cache_.get(key, {&stored, &warnings, &width, &height})) {
    if (std::optional<ConvertedPicture> kept = kept_picture(file_name, bytes, stored, warnings, width, height)) {
      return std::move(*kept);
    }
  }
  const bool as_is = stored_as_is(file_name);
  ConvertedPicture converted = convert_picture(file_name, std::move(bytes));
  if (converted.error.empty()) {
    cache_.put(key, {as_is ? std::string_view() : std::string_view(converted.bytes), joined(converted.warnings),
                     std::to_string(converted.width), std::to_string(converted.height)});
  }
  return converted;
}

// A picture's source read on one of the threads that read pages, and looked
// up in the cache; one too large to hold ahead is left to the packing.
SourceMade IssueBuild::find_picture(const Source& source, const BuildCache::Lookups& lookups) const {
  SourceMade made;
  if (source.size > kPictureBytesReadAhead) return made;
  std::string bytes;
  made.problem = source_problem(source.folder, source.file_name, manifest_.pictures + "/" + source.file_name, &bytes);
  if (!made.problem.empty()) return made;
  if (bytes.size() > kPictureBytesReadAhead) return SourceMade{};
  made.read = true;
  made.key = lookups.key({"picture", source.file_name, bytes});
  std::string stored, warnings, width, height;
  if (lookups.get(made.key, {&stored, &warnings, &width, &height})) {
    made.picture = kept_picture(source.file_name, bytes, stored, warnings, width, height);
  }
  if (made.picture) {
    made.digest = entry_digest(made.picture->bytes);
  } else {
    made.bytes = std::move(bytes);
  }
  return made;
}

bool IssueBuild::convert_picture_file(const Source& source, SourceMade made, std::string* data) {
  ConvertedPicture converted;
  if (!made.problem.empty()) {
    add(source.group, source.shown, 0, 0, Severity::error, made.problem);
    return false;
  }
  if (made.picture) {
    cache_.keep(made.key);
    converted = std::move(*made.picture);
  } else if (made.read) {
    converted = picture(source.file_name, std::move(made.bytes));
  } else {
    std::string bytes;
    if (!read_source(source.folder, source.file_name, manifest_.pictures + "/" + source.file_name, source.shown,
                     source.group, &bytes)) {
      return false;
    }
    converted = picture(source.file_name, std::move(bytes));
  }
  for (const std::string& warning : converted.warnings) {
    add(source.group, source.shown, 0, 0, Severity::warning, warning);
  }
  if (!converted.error.empty()) {
    add(source.group, source.shown, 0, 0, Severity::error, converted.error);
    return false;
  }
  *data = std::move(converted.bytes);
  return true;
}

// The soundtrack's files go in as they are, once the reader's player has
// opened each; their names are the entries' names, which say what plays.
bool IssueBuild::take_music(const Source& source, std::string* data) {
  std::string bytes;
  if (!read_source(source.folder, source.file_name, manifest_.music + "/" + source.file_name, source.shown,
                   source.group, &bytes)) {
    return false;
  }
  // The player's verdict on the same bytes is kept: opening a module costs more than the rest of a build.
  const std::string key = cache_.key({"music", source.file_name, bytes});
  if (!cache_.get(key, {})) {
    const Status readable = music_entry_readable(source.file_name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    if (!readable) {
      add(source.group, source.shown, 0, 0, Severity::error,
          "the reader's player cannot play it: " + readable.failure().text);
      return false;
    }
    cache_.put(key, {});
  }
  *data = std::move(bytes);
  return true;
}

// Each source is converted in the order of the archive and written to it at
// once, so only one entry is held at a time.
void IssueBuild::convert_sources() {
  check_archive_size();
  const std::vector<Source*> order = archive_order();
  // Pages are read and converted a window at a time on the check's threads,
  // the next window while this one is packed in order: two windows of them
  // are all that is held at once.
  const size_t threads = std::clamp<size_t>(request_.jobs, 1, usable_cores());
  const size_t window = threads * kPagesAWorkerHolds;
  const auto window_end = [&](size_t first) { return std::min(order.size(), first + window); };
  std::vector<SourceMade> made(window), ahead(window);
  const BuildCache::Lookups lookups(cache_);
  if (!order.empty()) parallel_pages(order, 0, window_end(0), threads, lookups, made);
  for (size_t first = 0; first < order.size(); first += window) {
    const size_t end = window_end(first);
    {
      JoinedThread reading;
      if (end < order.size()) {
        reading.thread = std::thread([&, end] { parallel_pages(order, end, window_end(end), threads, lookups, ahead); });
      }
      for (size_t i = first; i < end && problem_.empty(); ++i) convert_source(*order[i], std::move(made[i - first]));
    }
    if (!problem_.empty()) return;
    std::swap(made, ahead);
  }
  for (const Source& source : sources_) {
    if (!source.made) continue;
    std::vector<Entry>& entries =
        source.kind == SourceKind::page ? pages_ : source.kind == SourceKind::picture ? pictures_ : music_;
    entries.push_back(Entry{source.entry, source.shown});
  }
  progress_.step(std::to_string(pages_.size()) + " pages");
  progress_.step(std::to_string(pictures_.size()) + " pictures");
  if (!music_.empty()) progress_.step(std::to_string(music_.size()) + " soundtrack files");
}

void IssueBuild::parallel_pages(const std::vector<Source*>& order, size_t first, size_t end, size_t threads,
                                const BuildCache::Lookups& lookups, std::vector<SourceMade>& made) const {
  on_threads(end - first, threads, [&](size_t i) {
    const Source& source = *order[first + i];
    if (source.kind == SourceKind::page) {
      made[i] = make_page(source);
    } else if (source.kind == SourceKind::picture) {
      made[i] = find_picture(source, lookups);
    } else {
      made[i] = SourceMade{};
    }
  });
}

// A source converted and packed, a page from what its window made of it.
void IssueBuild::convert_source(Source& source, SourceMade page) {
  // Once the archive cannot be made, what goes in as it is is not even read: it would never be packed.
  const bool as_is =
      source.kind == SourceKind::music || (source.kind == SourceKind::picture && stored_as_is(source.file_name));
  if (too_large_ && as_is) {
    source.made = true;
    return;
  }
  std::string data;
  std::string digest = std::move(page.digest);
  switch (source.kind) {
    case SourceKind::page:
      source.made = convert_page(source, std::move(page), &data);
      break;
    case SourceKind::picture:
      source.made = convert_picture_file(source, std::move(page), &data);
      break;
    case SourceKind::music:
      source.made = take_music(source, &data);
      break;
  }
  if (source.made) pack(source, data, digest);
}

bool IssueBuild::stage(ArchiveStream& archive, const char* name) {
  if (!staging_.made()) {
    if (const int error = staging_.make(out_folder_, out_); error != 0) {
      return stop("cannot make a folder in " + shown_out_ + ": " + std::strerror(error));
    }
  }
  if (const int error = archive.begin(staging_, name, cache_.digest()); error != 0) {
    return stop("cannot write " + staging_.path() + "/" + name + ": " + std::strerror(error));
  }
  return true;
}

// The entry into the page archive, while the build has no error: one that
// would take the archive past the format's limit is an error instead.
void IssueBuild::pack(const Source& source, const std::string& data, const std::string& digest) {
  if (has_errors() || too_large_) {
    articles_.abandon();
    return;
  }
  if (!articles_.open() && !stage(articles_, kArticlesFile)) return;
  if (!articles_.fits(source.entry.size(), data.size())) {
    too_large_ = true;
    articles_.abandon();
    add(source.group, source.shown, 0, 0, Severity::error,
        "would take " + std::string(kArticlesFile) + " past " + std::to_string(kArchiveBytesAtMost) +
            " bytes, the most an archive holds (the reader's file positions are 32-bit): " +
            std::to_string(articles_.size()) + " bytes before it, " + std::to_string(data.size()) + " for it");
    return;
  }
  if (const int error = articles_.append(source.entry, data, digest); error != 0) {
    stop("cannot write " + staging_.path() + "/" + kArticlesFile + ": " + std::strerror(error));
  }
}

void IssueBuild::convert_loading() {
  const std::string where = shown(manifest_.loading);
  ++group_;
  if (picture_kind(manifest_.loading) == PictureKind::jpeg) {
    manifest_error(manifest_.loading_place, "the loading picture is a PNG or a PCX: the reader decodes it as PCX");
    return;
  }
  ConfinedFolder::Opening opened = source_.open_inside(source_.descriptor(), manifest_.loading);
  if (opened.how == ConfinedFolder::Opened::outside) {
    error_in(where, leads_outside(opened.real));
    return;
  }
  const std::string path = source_path(manifest_.loading);
  std::string bytes, problem;
  InputFile file;
  if (opened.how == ConfinedFolder::Opened::failed) {
    problem = "cannot read " + escaped(path) + ": " + std::strerror(opened.error);
  } else if (!file.adopt(opened.descriptor.release(), path)) {
    problem = file.problem();
  } else {
    read_whole_file(file, &bytes, &problem);
  }
  if (!problem.empty()) {
    manifest_error(manifest_.loading_place, "cannot read the loading picture: " + problem);
    return;
  }
  ConvertedPicture converted = picture(utf8_text(utf8_path(manifest_.loading).filename()), std::move(bytes));
  for (const std::string& warning : converted.warnings) add(group_, where, 0, 0, Severity::warning, warning);
  if (!converted.error.empty()) {
    error_in(where, converted.error);
  } else if (converted.width != kLoadingImageWidth || converted.height != kLoadingImageHeight) {
    error_in(where, "the loading picture is " + std::to_string(converted.width) + " x " +
                        std::to_string(converted.height) + "; the reader shows it at 320 x 200");
  } else {
    loading_ = LibraryEntry{Entry{kLoadingPicture, where}, std::move(converted.bytes)};
  }
  progress_.step("loading picture");
}

void IssueBuild::make_strips() {
  FontLookup lookup;
  struct FontFile {
    MappedFile file;
    std::string key;  // of its bytes
  };
  std::map<std::string, FontFile> font_files;  // read and keyed once each
  int made = 0;
  for (int i = 0; i < kLibraryFontCount; ++i) {
    const ManifestFont& font = manifest_.fonts[i];
    const char* strip_name = kLibraryStrips[kLibraryFonts[i].strip].name;
    const bool named_file = names_font_file(font.font);
    const bool absolute = named_file && font.font[0] == '/';
    std::string file, error;
    if (named_file) {
      file = absolute ? font.font : source_path(font.font);
    } else if (!lookup.find(font.font, &file, &error)) {
      manifest_error(font.place, "the font pattern " + ::quoted(font.font) + " " + error);
      continue;
    }
    auto read = font_files.find(file);
    if (read == font_files.end()) {
      // A font file of the issue's lies inside its folder; one named by its whole path, in a font folder of the system.
      ConfinedFolder::Opening opened;
      if (named_file && !absolute) {
        opened = source_.open_inside(source_.descriptor(), font.font);
      } else {
        opened.descriptor = Descriptor(open_readable(file.c_str()));
        opened.how = opened.descriptor.valid() ? ConfinedFolder::Opened::inside : ConfinedFolder::Opened::failed;
        opened.error = errno;
        if (absolute && opened.descriptor.valid() && !lookup.in_font_folder(real_path_of(opened.descriptor.get()))) {
          manifest_error(font.place, "the font file " + ::quoted(font.font) +
                                         " lies in no font folder of the system (those fontconfig reads, as "
                                         "/usr/share/fonts): a font file is one of those or lies inside the issue's "
                                         "folder, named relative to it");
          continue;
        }
      }
      if (opened.how == ConfinedFolder::Opened::outside) {
        manifest_error(font.place, "the font file " + ::quoted(font.font) + " " + leads_outside(opened.real));
        continue;
      }
      MappedFile mapped;
      if (opened.how == ConfinedFolder::Opened::failed || !mapped.map(opened.descriptor.release())) {
        const int reason = opened.how == ConfinedFolder::Opened::failed ? opened.error : errno;
        manifest_error(font.place, "cannot read the font file " + shown(named_file ? font.font : file) + ": " +
                                       std::strerror(reason));
        continue;
      }
      std::string key = cache_.key({"font", mapped.bytes()});
      read = font_files.emplace(file, FontFile{std::move(mapped), std::move(key)}).first;
    }
    const std::string key = cache_.key({"strip", strip_options_text(font.strip), read->second.key});
    FontStrip strip;
    std::string measured;
    StripMeasure& measure = measures_[i];
    if (!cache_.get(key, {&strip.pcx, &strip.fits, &measured}) || !measure.restore(measured)) {
      if (!make_font_strip(read->second.file.bytes(), font.strip, &strip, &error)) {
        manifest_error(font.place, "the font file " + file + " " + error);
        continue;
      }
      measure = StripMeasure::of(strip, read->second.file.bytes(), font.strip);
      cache_.put(key, {strip.pcx, strip.fits, measure.store()});
      ++made;
    }
    measure.made = true;
    strips_.push_back(LibraryEntry{Entry{strip_name, shown(kManifestFile)}, std::move(strip.pcx)});
  }
  progress_.step(std::to_string(strips_.size()) + " font strips (" + std::to_string(made) + " made, the others kept)");
}

// What the strips cut off or leave out: an error at the first place a page
// draws one of those letters in that font, and a warning at the font's size
// for the others (`checked` is the check's report, null when it did not run,
// and then no letter is known to be drawn).
void IssueBuild::tell_strip_faults(const CheckReport* checked) {
  std::map<std::pair<int32_t, int>, const LetterUse*> drawn;
  if (checked != nullptr) {
    for (const LetterUse& use : checked->letters) drawn.emplace(std::make_pair(use.font, int(use.code)), &use);
  }
  std::map<std::string, std::string> sources;
  for (const Entry& page : pages_) sources.emplace(page.name, page.shown);
  for (int i = 0; i < kLibraryFontCount; ++i) {
    const StripMeasure& measure = measures_[i];
    if (!measure.made) continue;
    const ManifestFont& font = manifest_.fonts[i];
    const std::string subject = "the font " + ::quoted(kLibraryFonts[i].name);
    for (int f = 0; f < kGlyphFaults; ++f) {
      std::vector<int> used, unused;
      const LetterUse* first = nullptr;
      for (const int code : measure.faults.codes[f]) {
        const auto use = drawn.find({i, code});
        if (use == drawn.end()) {
          unused.push_back(code);
          continue;
        }
        used.push_back(code);
        const LetterUse& u = *use->second;
        if (first == nullptr || std::tie(u.group, u.line, u.column) < std::tie(first->group, first->line, first->column)) {
          first = &u;
        }
      }
      auto message = [&](const std::vector<int>& codes, const std::string& note) {
        return strip_fault_message(subject, GlyphFault(f), codes, note, font.strip, measure.last_fit, measure.mend,
                                   manifest_setting);
      };
      if (first != nullptr) {
        const auto source = sources.find(first->entry);
        report_.add(Finding{first->group + group_, source != sources.end() ? source->second : first->entry, first->line,
                            first->column, Severity::error, message(used, "first used here")});
      }
      if (!unused.empty()) {
        const std::string note = checked == nullptr ? "" : unused.size() == 1 ? "no page uses it" : "no page uses them";
        report_.add(Finding{0, shown(kManifestFile), font.pixels_place.line, font.pixels_place.column,
                            Severity::warning, message(unused, note)});
      }
    }
  }
}

// Every entry name fits the archive and comes from one source; the entries
// packed first are there.
void IssueBuild::claim_names() {
  std::map<std::string, std::string> given_by;
  for (std::vector<Entry>* entries : {&pages_, &pictures_, &music_}) {
    for (const Entry& entry : *entries) {
      if (entry.name.size() > size_t(kArchiveMaxNameLength)) {
        error_in(entry.shown, "the entry name " + ::quoted(entry.name) + " is " + std::to_string(entry.name.size()) +
                                  " bytes; the reader's names are at most 19");
      }
      const auto [at, fresh] = given_by.emplace(entry.name, entry.shown);
      if (!fresh) error_in(entry.shown, "gives the entry " + ::quoted(entry.name) + ", as " + at->second + " does");
    }
  }
  for (const ManifestEntry& first : manifest_.first) {
    if (given_by.count(first.name) == 0) {
      manifest_error(first.place, "no page or picture gives the entry " + ::quoted(first.name));
    }
  }
}

// The page archive goes to the disk while the library is staged and the pages
// checked before are read; articles_written waits for it.
bool IssueBuild::finish_articles() {
  if (!articles_.open() && !stage(articles_, kArticlesFile)) return false;
  articles_.finish_meanwhile();
  return true;
}

bool IssueBuild::articles_written() {
  if (const int error = articles_.written(); error != 0) {
    return stop("cannot write " + staging_.path() + "/" + kArticlesFile + ": " + std::strerror(error));
  }
  return true;
}

// The loading picture, then the strips in the order the reader registers their fonts.
bool IssueBuild::stage_library() {
  // The page archive was written first, so what stopped its writing is told first.
  auto failed = [&](int error) {
    articles_written();
    return stop("cannot write " + staging_.path() + "/" + kLibraryFile + ": " + std::strerror(error));
  };
  if (const int error = library_.begin(staging_, kLibraryFile, cache_.digest()); error != 0) return failed(error);
  std::vector<const LibraryEntry*> entries;
  if (loading_) entries.push_back(&*loading_);
  for (const LibraryEntry& strip : strips_) entries.push_back(&strip);
  for (const LibraryEntry* entry : entries) {
    int error = library_.fits(entry->entry.name.size(), entry->data.size()) ? 0 : EFBIG;
    if (error == 0) error = library_.append(entry->entry.name, entry->data);
    if (error != 0) return failed(error);
  }
  if (const int error = library_.finish(); error != 0) return failed(error);
  return true;
}

// The check of the staged archives, or as it came out before for the same bytes.
std::optional<CheckReport> IssueBuild::check() {
  const std::string key = cache_.key({"check", library_.digest(), articles_.digest()});
  std::vector<std::string> part_keys;
  for (int part = 0; part < kKeptCheckParts; ++part) part_keys.push_back(cache_.key({"checked pages", std::to_string(part)}));
  std::string stored;
  if (cache_.get(key, {&stored})) {
    if (std::optional<CheckReport> report = restore_report(stored)) {
      for (const std::string& part_key : part_keys) cache_.keep(part_key);
      if (!articles_written()) return std::nullopt;
      return report;
    }
  }
  // The pages checked before, from the caller or the cache; without a cache, none.
  KeptChecks own;
  KeptChecks* kept = request_.kept != nullptr ? request_.kept : cache_.on() ? &own : nullptr;
  // Each part's record as it was read, empty where none was whole: a part that
  // comes out the same is left as it is.
  std::vector<std::string> parts_read(part_keys.size());
  if (kept != nullptr && kept->empty()) {
    // The parts read and restored on the check's threads.
    const BuildCache::Lookups lookups(cache_);
    std::vector<std::optional<std::map<std::string, std::string>>> read(part_keys.size());
    on_threads(part_keys.size(), std::clamp<size_t>(request_.jobs, 1, usable_cores()), [&](size_t part) {
      if (lookups.get(part_keys[part], {&parts_read[part]})) {
        read[part] = restore_kept_check_part(parts_read[part], int(part));
      }
      if (!read[part]) parts_read[part].clear();
    });
    std::map<std::string, std::string> table;
    for (size_t part = 0; part < part_keys.size(); ++part) {
      cache_.keep(part_keys[part]);
      if (read[part]) table.merge(*read[part]);
    }
    if (!table.empty()) kept->take(std::move(table));
  }
  if (kept != nullptr) kept->know_digests(articles_.entry_digests());
  if (!articles_written()) return std::nullopt;
  const std::string& staged = staging_.path();
  ArchiveOnDisk library_file, articles_file;
  if (!library_file.open(staged + "/" + kLibraryFile)) {
    stop(library_file.problem());
    return std::nullopt;
  }
  if (!articles_file.open(staged + "/" + kArticlesFile)) {
    stop(articles_file.problem());
    return std::nullopt;
  }
  Result<CheckReport> report = check_issue(staged, library_file, articles_file, request_.jobs, request_.decoder, kept);
  if (!report.ok()) {
    // What ended the check is told as the reader tells it, "CAPTION: TEXT".
    const Failure& failure = report.failure();
    stop(failure.caption == kToolCaption ? failure.text : failure.caption + ": " + failure.text);
    return std::nullopt;
  }
  cache_.put(key, {store_report(*report)});
  // A caller that holds the pages keeps them itself; the records stay for the next process.
  if (kept == &own) {
    const std::vector<std::string> parts = store_kept_check_parts(kept->finish_last());
    for (size_t part = 0; part < part_keys.size(); ++part) {
      if (!parts_read[part].empty() && parts[part] == parts_read[part]) {
        cache_.keep(part_keys[part]);
      } else {
        cache_.put(part_keys[part], {parts[part]});
      }
    }
  } else {
    if (kept != nullptr) kept->finish();
    for (const std::string& part_key : part_keys) cache_.keep(part_key);
  }
  return std::move(*report);
}

// Page findings name the page's source, archive findings the archive in OUTDIR.
void IssueBuild::merge_check(const CheckReport& checked) {
  std::map<std::string, std::string> sources;
  for (const Entry& page : pages_) sources.emplace(page.name, page.shown);
  for (const Entry& picture : pictures_) sources.emplace(picture.name, picture.shown);
  for (const Entry& piece : music_) sources.emplace(piece.name, piece.shown);
  for (Finding finding : checked.findings()) {
    const auto source = sources.find(finding.entry);
    if (source != sources.end()) {
      finding.entry = source->second;
    } else if (finding.entry == kLibraryFile || finding.entry == kArticlesFile) {
      finding.entry = shown_out_ + "/" + finding.entry;
    }
    finding.group += group_;
    report_.add(std::move(finding));
  }
  report_.pages_checked = checked.pages_checked;
  report_.soundtrack = checked.soundtrack;
}

// The one place the archives in OUTDIR are replaced: the staged copy the check
// read is renamed over the old one, unless that has the same bytes.
bool IssueBuild::commit(const std::string& name) {
  const int moved = staging_.replace(name);
  if (moved < 0) stop("cannot write " + utf8_text(utf8_path(out_) / name) + ": " + std::strerror(-moved));
  return moved == 1;
}

BuildOutcome IssueBuild::outcome() {
  articles_.abandon();
  library_.abandon();
  staging_.remove();
  BuildOutcome outcome;
  if (!problem_.empty()) {
    outcome.status = 2;
    outcome.problem = problem_;
    return outcome;
  }
  outcome.report = report_.text();
  outcome.errors = report_.count(Severity::error);
  outcome.status = has_errors() ? 1 : 0;
  return outcome;
}

BuildOutcome IssueBuild::stopped_by(const std::string& what) {
  problem_.clear();
  stop("the build of " + (shown_dir_.empty() ? std::string(".") : shown_dir_) + " stopped: " + what);
  return outcome();
}


BuildOutcome IssueBuild::run() {
  if (!outputs_usable() || !read_manifest_file()) return outcome();
  progress_.step(shown(kManifestFile) + (manifest_.title.empty() ? "" : ": " + ::quoted(manifest_.title)));
  if (!open_output()) return outcome();
  start_cache();
  list_sources();
  convert_sources();
  if (!problem_.empty()) return outcome();
  convert_loading();
  make_strips();
  claim_names();
  report_.pages_checked = int32_t(pages_.size());
  if (has_errors()) {
    tell_strip_faults(nullptr);
    return outcome();
  }
  if (!finish_articles() || !stage_library()) return outcome();
  const std::optional<CheckReport> checked = check();
  if (!checked) return outcome();
  merge_check(*checked);
  tell_strip_faults(&*checked);
  progress_.step("checked " + std::to_string(checked->pages_checked) + " pages (" +
                 std::to_string(checked->pages_drawn) + " drawn, the others kept)");
  if (!has_errors()) {
    const bool library_written = commit(kLibraryFile);
    const bool articles_written = problem_.empty() && commit(kArticlesFile);
    if (!problem_.empty()) return outcome();
    cache_.prune();
    progress_.step(shown_out_ + "/" + kLibraryFile + (library_written ? " written, " : " unchanged, ") +
                   kArticlesFile + (articles_written ? " written" : " unchanged"));
  }
  return outcome();
}

}  // namespace

namespace {

// The folder as given made absolute, so that every finding and every file
// written is of the folder the caller meant, whatever it does meanwhile.
bool absolute_folder(const std::string& path, std::string* absolute, std::string* problem) {
  std::error_code error;
  const fs::path made = fs::absolute(utf8_path(path), error);
  if (error) {
    *problem = "cannot use the path " + path + ": " + error.message();
    return false;
  }
  *absolute = utf8_text(made);
  return true;
}

}  // namespace

BuildOutcome build_issue(const BuildRequest& request) {
  BuildOutcome failed;
  failed.status = 2;
  try {
    std::string dir, out;
    if (!absolute_folder(request.dir, &dir, &failed.problem) ||
        !absolute_folder(request.out.empty() ? request.dir + "/build" : request.out, &out, &failed.problem)) {
      return failed;
    }
    // The last resort of a caller that goes on (the reader's live preview):
    // what throws ends this build as a folder that cannot be used, and the
    // staging folder goes as the build's objects do.
    IssueBuild build(request, std::move(dir), std::move(out));
    try {
      return build.run();
    } catch (const std::bad_alloc&) {
      return build.stopped_by("out of memory");
    } catch (const std::exception& error) {
      return build.stopped_by(error.what());
    }
  } catch (const std::bad_alloc&) {
    failed.problem = "the build stopped: out of memory";
  } catch (const std::exception& error) {
    failed.problem = std::string("the build stopped: ") + error.what();
  } catch (...) {
    failed.problem = "the build stopped";
  }
  return failed;
}

std::vector<std::string> error_lines(const std::string& report) {
  std::vector<std::string> errors;
  for (size_t at = 0; at < report.size();) {
    size_t end = report.find('\n', at);
    if (end == std::string::npos) end = report.size();
    const std::string_view line(report.data() + at, end - at);
    // The severity is the first of the two words after the place; a message may hold either later.
    const size_t error = line.find(": error: "), warning = line.find(": warning: ");
    if (error != std::string_view::npos && (warning == std::string_view::npos || error < warning)) {
      errors.emplace_back(line);
    }
    at = end + 1;
  }
  return errors;
}

std::string first_error_line(const std::string& report) {
  std::vector<std::string> errors = error_lines(report);
  return errors.empty() ? std::string() : std::move(errors.front());
}
