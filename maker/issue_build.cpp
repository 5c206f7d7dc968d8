#include "maker/issue_build.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "archive/format.h"
#include "music/music.h"
#include "page/conventions.h"
#include "archive/archive_file.h"
#include "maker/build_cache.h"
#include "checker/check_issue.h"
#include "base/file_io.h"
#include "maker/font_lookup.h"
#include "maker/issue_manifest.h"
#include "checker/issue_render.h"
#include "maker/page_source.h"
#include "maker/picture_source.h"

namespace {

namespace fs = std::filesystem;

// The names and the loading picture's size as the reader has them.
constexpr const char* kLibraryFile = kLibraryArchivePath;
constexpr const char* kArticlesFile = kPageArchivePath;
constexpr int kSteps = 7;

// One entry of an archive and the source it came from.
struct Entry {
  std::string name;
  std::string data;
  std::string shown;  // the source as the findings name it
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

// The folder the archives are checked in, removed with everything in it on
// every way out of the build.
class StagingFolder {
 public:
  StagingFolder() = default;
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  ~StagingFolder() { remove(); }

  // Makes a folder of a new name in `parent`; false with errno set.
  bool make(const std::string& parent) {
    remove();
    std::string made = (fs::path(parent) / ".tavro-build-XXXXXX").string();
    if (mkdtemp(made.data()) == nullptr) return false;
    path_ = std::move(made);
    return true;
  }
  const std::string& path() const { return path_; }
  bool made() const { return !path_.empty(); }
  void remove() {
    if (path_.empty()) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
    path_.clear();
  }

 private:
  std::string path_;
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

std::string hexadecimal(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const char c : bytes) {
    text += kDigits[static_cast<unsigned char>(c) >> 4];
    text += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return text;
}

std::string from_hexadecimal(std::string_view digits) {
  std::string bytes;
  for (size_t k = 0; k + 1 < digits.size(); k += 2) bytes += char(std::stoi(std::string(digits.substr(k, 2)), nullptr, 16));
  return bytes;
}

// A check's findings stored in the cache: one a line, fields apart by tabs
// (no message holds a tab or a line end), then the number of pages.
std::string store_report(const CheckReport& report) {
  std::string text = std::to_string(report.pages_checked) + "\n";
  // The soundtrack's names in hexadecimal: a name may hold any byte.
  text += "soundtrack";
  for (const std::string& name : report.soundtrack) text.append("\t").append(hexadecimal(name));
  text += "\n";
  text += "letters";
  for (const LetterUse& use : report.letters) {
    text += '\t';
    for (const int number : {use.font, int(use.code), use.group, use.line, use.column}) {
      text.append(std::to_string(number)).append(",");
    }
    text += hexadecimal(use.entry);
  }
  text += "\n";
  for (const Finding& f : report.findings) {
    text += std::to_string(f.group) + "\t" + f.entry + "\t" + std::to_string(f.line) + "\t" +
            std::to_string(f.column) + "\t" + (f.severity == Severity::error ? "e" : "w") + "\t" + f.message + "\n";
  }
  return text;
}

std::optional<CheckReport> restore_report(const std::string& text) {
  const std::vector<std::string> lines = split_lines(text);
  if (lines.empty()) return std::nullopt;
  CheckReport report;
  report.pages_checked = std::atoi(lines[0].c_str());
  if (lines.size() < 2 || lines[1].rfind("soundtrack", 0) != 0) return std::nullopt;
  for (size_t at = lines[1].find('\t'); at != std::string::npos; at = lines[1].find('\t', at + 1)) {
    const size_t end = std::min(lines[1].find('\t', at + 1), lines[1].size());
    report.soundtrack.push_back(from_hexadecimal(std::string_view(lines[1]).substr(at + 1, end - at - 1)));
  }
  if (lines.size() < 3 || lines[2].rfind("letters", 0) != 0) return std::nullopt;
  for (size_t at = lines[2].find('\t'); at != std::string::npos; at = lines[2].find('\t', at + 1)) {
    const size_t end = std::min(lines[2].find('\t', at + 1), lines[2].size());
    const std::string field = lines[2].substr(at + 1, end - at - 1);
    LetterUse use;
    int code = 0, length = 0;
    if (std::sscanf(field.c_str(), "%d,%d,%d,%d,%d,%n", &use.font, &code, &use.group, &use.line, &use.column,
                    &length) != 5 ||
        use.font < 0 || use.font >= kLibraryFontCount || code < 0 || code > 255) {
      return std::nullopt;
    }
    use.code = uint8_t(code);
    use.entry = from_hexadecimal(std::string_view(field).substr(size_t(length)));
    report.letters.push_back(std::move(use));
  }
  for (size_t i = 3; i < lines.size(); ++i) {
    std::vector<std::string> fields;
    for (size_t at = 0, count = 0; count < 6; ++count) {
      const size_t end = count == 5 ? std::string::npos : lines[i].find('\t', at);
      if (end == std::string::npos && count < 5) return std::nullopt;
      fields.push_back(lines[i].substr(at, end - at));
      at = end + 1;
    }
    report.add(Finding{std::atoi(fields[0].c_str()), fields[1], std::atoi(fields[2].c_str()),
                       std::atoi(fields[3].c_str()), fields[4] == "e" ? Severity::error : Severity::warning,
                       fields[5]});
  }
  return report;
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

class IssueBuild {
 public:
  // dir and out absolute.
  IssueBuild(const BuildRequest& request, std::string dir, std::string out);
  BuildOutcome run();

 private:
  std::string shown(const std::string& relative) const {
    if (!relative.empty() && relative[0] == '/') return relative;
    return shown_dir_.empty() ? relative : shown_dir_ + "/" + relative;
  }
  fs::path source_path(const std::string& relative) const { return fs::path(dir_) / relative; }
  void add(const std::string& where, int32_t line, int32_t column, Severity severity, const std::string& message) {
    report_.add(Finding{group_, where, line, column, severity, message});
  }
  void error_in(const std::string& where, const std::string& message) { add(where, 0, 0, Severity::error, message); }
  void manifest_error(ManifestPlace place, const std::string& message) {
    report_.add(Finding{0, shown(kManifestFile), place.line, place.column, Severity::error, message});
  }

  bool read_manifest_file();
  std::vector<fs::path> folder_files(const std::string& folder);
  void convert_pages();
  ConvertedPicture picture(const std::string& file_name, const std::string& bytes);
  void convert_pictures();
  void take_music();
  void convert_loading();
  void make_strips();
  void tell_strip_faults(const CheckReport* checked);
  void claim_names();
  std::string pack_articles() const;
  std::string pack_library() const;
  std::optional<CheckReport> check(const std::string& library, const std::string& articles);
  bool commit(const std::string& name, const std::string& bytes);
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
  BuildCache cache_;
  Progress progress_;
  Manifest manifest_;
  CheckReport report_;
  int group_ = 1;
  std::vector<Entry> pages_, pictures_, music_;
  Entry loading_;
  std::vector<Entry> strips_;
  StripMeasure measures_[kLibraryFontCount];  // by font, as made
  StagingFolder staging_;
  std::string problem_;  // what could not be used: the build ends with status 2
};

IssueBuild::IssueBuild(const BuildRequest& request, std::string dir, std::string out)
    : request_(request),
      dir_(std::move(dir)),
      out_(std::move(out)),
      cache_((fs::path(out_) / kBuildCacheFolder).string(), request.notice),
      progress_(request.progress) {
  shown_dir_ = request.dir;
  while (shown_dir_.size() > 1 && shown_dir_.back() == '/') shown_dir_.pop_back();
  if (shown_dir_ == ".") shown_dir_.clear();
  shown_out_ = request.out.empty() ? shown("build") : request.out;
  while (shown_out_.size() > 1 && shown_out_.back() == '/') shown_out_.pop_back();
}

bool IssueBuild::read_manifest_file() {
  std::string text;
  const std::string path = (fs::path(dir_) / kManifestFile).string();
  std::string problem;
  if (!read_whole_file(path, &text, &problem)) {
    if (errno == ENOENT) {
      return stop("no " + shown(kManifestFile) + ": an issue's folder has one ('tavro-tool new DIR' makes an issue to start from)");
    }
    return stop(problem);
  }
  std::vector<Finding> findings;
  manifest_ = read_manifest(text, shown(kManifestFile), findings);
  for (Finding& finding : findings) report_.add(std::move(finding));
  return report_.count(Severity::error) == 0;
}

// The files of a source folder by name, leaving out hidden ones (editors keep
// their own files there); a folder inside is reported, not read.
std::vector<fs::path> IssueBuild::folder_files(const std::string& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  const fs::path path = source_path(folder);
  if (!fs::is_directory(path, error)) {
    error_in(shown(folder), "no folder " + ::quoted(folder) + " in the issue's folder");
    return files;
  }
  for (const auto& item : fs::directory_iterator(path, error)) {
    const std::string name = item.path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    if (item.is_directory()) {
      report_.add(Finding{0, shown(folder + "/" + name), 0, 0, Severity::warning,
                          "a folder inside " + ::quoted(folder) + " is not read; its files go in " + ::quoted(folder) + " itself"});
      continue;
    }
    files.push_back(item.path());
  }
  if (error) error_in(shown(folder), "cannot read the folder: " + error.message());
  std::sort(files.begin(), files.end());
  return files;
}

void IssueBuild::convert_pages() {
  for (const fs::path& path : folder_files(manifest_.pages)) {
    const std::string name = path.filename().string();
    const std::string where = shown(manifest_.pages + "/" + name);
    std::string source;
    ++group_;
    std::string unread;
    if (!read_whole_file(path.string(), &source, &unread)) {
      error_in(where, unread);
      continue;
    }
    ConvertedPage page = convert_page_source(source);
    for (const SourceProblem& problem : page.errors) {
      add(where, problem.line, problem.column, Severity::error, problem.message);
    }
    pages_.push_back(Entry{name, std::move(page.bytes), where});
  }
  progress_.step(std::to_string(pages_.size()) + " pages");
}

// The picture converted, or as it was converted before.
ConvertedPicture IssueBuild::picture(const std::string& file_name, const std::string& bytes) {
  const std::string key = cache_.key({"picture", file_name, bytes});
  std::string record, warnings, width, height;
  ConvertedPicture converted;
  if (cache_.get(key, &record) &&
      BuildCache::unpack(record, {&converted.bytes, &warnings, &width, &height})) {
    converted.warnings = split_lines(warnings);
    converted.width = std::atoi(width.c_str());
    converted.height = std::atoi(height.c_str());
    return converted;
  }
  converted = convert_picture(file_name, bytes);
  if (converted.error.empty()) {
    cache_.put(key, BuildCache::pack({converted.bytes, joined(converted.warnings), std::to_string(converted.width),
                                      std::to_string(converted.height)}));
  }
  return converted;
}

void IssueBuild::convert_pictures() {
  for (const fs::path& path : folder_files(manifest_.pictures)) {
    const std::string file_name = path.filename().string();
    const std::string where = shown(manifest_.pictures + "/" + file_name);
    ++group_;
    std::string why_not;
    const std::string entry = picture_entry_name(file_name, &why_not);
    if (entry.empty()) {
      error_in(where, why_not);
      continue;
    }
    std::string bytes;
    std::string problem;
    if (!read_whole_file(path.string(), &bytes, &problem)) {
      error_in(where, problem);
      continue;
    }
    ConvertedPicture converted = picture(file_name, bytes);
    for (const std::string& warning : converted.warnings) add(where, 0, 0, Severity::warning, warning);
    if (!converted.error.empty()) {
      error_in(where, converted.error);
      continue;
    }
    pictures_.push_back(Entry{entry, std::move(converted.bytes), where});
  }
  progress_.step(std::to_string(pictures_.size()) + " pictures");
}

// The soundtrack's files go in as they are, once the reader's player has
// opened each; their names are the entries' names, which say what plays.
void IssueBuild::take_music() {
  std::error_code error;
  if (!manifest_.music_named && !fs::exists(source_path(manifest_.music), error)) return;
  for (const fs::path& path : folder_files(manifest_.music)) {
    const std::string name = path.filename().string();
    const std::string where = shown(manifest_.music + "/" + name);
    ++group_;
    if (music_format(name) == MusicFormat::none) {
      error_in(where, "is not played: a soundtrack file's name starts with \"music\" and ends in .mod, .xm, .s3m, "
                      ".it or .ogg (\"music.xm\", \"music2.ogg\"), and the files play in name order");
      continue;
    }
    std::string bytes, unread;
    if (!read_whole_file(path.string(), &bytes, &unread)) {
      error_in(where, unread);
      continue;
    }
    // The player's verdict on the same bytes is kept: opening a module costs more than the rest of a build.
    const std::string key = cache_.key({"music", name, bytes});
    std::string known;
    if (!cache_.get(key, &known)) {
      const Status readable = music_entry_readable(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
      if (!readable) {
        error_in(where, "the reader's player cannot play it: " + readable.failure().text);
        continue;
      }
      cache_.put(key, "");
    }
    music_.push_back(Entry{name, std::move(bytes), where});
  }
  if (!music_.empty()) progress_.step(std::to_string(music_.size()) + " soundtrack files");
}

void IssueBuild::convert_loading() {
  const std::string where = shown(manifest_.loading);
  ++group_;
  std::string bytes;
  if (picture_kind(manifest_.loading) == PictureKind::jpeg) {
    manifest_error(manifest_.loading_place, "the loading picture is a PNG or a PCX: the reader decodes it as PCX");
    return;
  }
  std::string problem;
  if (!read_whole_file(source_path(manifest_.loading).string(), &bytes, &problem)) {
    manifest_error(manifest_.loading_place, "cannot read the loading picture: " + problem);
    return;
  }
  ConvertedPicture converted = picture(fs::path(manifest_.loading).filename().string(), bytes);
  for (const std::string& warning : converted.warnings) add(where, 0, 0, Severity::warning, warning);
  if (!converted.error.empty()) {
    error_in(where, converted.error);
  } else if (converted.width != kLoadingImageWidth || converted.height != kLoadingImageHeight) {
    error_in(where, "the loading picture is " + std::to_string(converted.width) + " x " +
                        std::to_string(converted.height) + "; the reader shows it at 320 x 200");
  } else {
    loading_ = Entry{kLoadingPicture, std::move(converted.bytes), where};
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
    std::string file, error;
    if (names_font_file(font.font)) {
      file = source_path(font.font).string();
    } else if (!lookup.find(font.font, &file, &error)) {
      manifest_error(font.place, "the font pattern " + ::quoted(font.font) + " " + error);
      continue;
    }
    auto read = font_files.find(file);
    if (read == font_files.end()) {
      MappedFile mapped;
      if (!mapped.open(file)) {
        manifest_error(font.place, "cannot read the font file " + shown(names_font_file(font.font) ? font.font : file) +
                                       ": " + std::strerror(errno));
        continue;
      }
      std::string key = cache_.key({"font", mapped.bytes()});
      read = font_files.emplace(file, FontFile{std::move(mapped), std::move(key)}).first;
    }
    const std::string key = cache_.key({"strip", strip_options_text(font.strip), read->second.key});
    std::string record, measured;
    FontStrip strip;
    StripMeasure& measure = measures_[i];
    if (!cache_.get(key, &record) || !BuildCache::unpack(record, {&strip.pcx, &strip.fits, &measured}) ||
        !measure.restore(measured)) {
      if (!make_font_strip(read->second.file.bytes(), font.strip, &strip, &error)) {
        manifest_error(font.place, "the font file " + file + " " + error);
        continue;
      }
      measure = StripMeasure::of(strip, read->second.file.bytes(), font.strip);
      cache_.put(key, BuildCache::pack({strip.pcx, strip.fits, measure.store()}));
      ++made;
    }
    measure.made = true;
    strips_.push_back(Entry{strip_name, std::move(strip.pcx), shown(kManifestFile)});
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

std::string IssueBuild::pack_articles() const {
  std::string archive;
  size_t size = 0;
  for (const std::vector<Entry>* entries : {&pages_, &pictures_, &music_}) {
    for (const Entry& entry : *entries) size += entry.name.size() + 1 + kArchiveSizeBytes + entry.data.size();
  }
  archive.reserve(size);
  std::map<std::string, const Entry*> by_name;
  for (const std::vector<Entry>* entries : {&pages_, &pictures_, &music_}) {
    for (const Entry& entry : *entries) by_name.emplace(entry.name, &entry);
  }
  std::map<std::string, bool> packed;
  for (const ManifestEntry& first : manifest_.first) {
    const auto found = by_name.find(first.name);
    if (found == by_name.end() || packed[first.name]) continue;
    append_archive_entry(archive, found->second->name, found->second->data);
    packed[first.name] = true;
  }
  for (const std::vector<Entry>* entries : {&pages_, &pictures_, &music_}) {
    for (const Entry& entry : *entries) {
      if (!packed[entry.name]) append_archive_entry(archive, entry.name, entry.data);
    }
  }
  return archive;
}

// The loading picture, then the strips in the order the reader registers their fonts.
std::string IssueBuild::pack_library() const {
  std::string archive;
  size_t size = loading_.name.size() + 1 + kArchiveSizeBytes + loading_.data.size();
  for (const Entry& strip : strips_) size += strip.name.size() + 1 + kArchiveSizeBytes + strip.data.size();
  archive.reserve(size);
  append_archive_entry(archive, loading_.name, loading_.data);
  for (const Entry& strip : strips_) append_archive_entry(archive, strip.name, strip.data);
  return archive;
}

// The check of the archives, run in a folder of their own inside OUTDIR, or
// as it came out before for the same bytes.
std::optional<CheckReport> IssueBuild::check(const std::string& library, const std::string& articles) {
  const std::string key = cache_.key({"check", library, articles});
  std::string stored;
  if (cache_.get(key, &stored)) {
    if (std::optional<CheckReport> report = restore_report(stored)) return report;
  }
  if (!staging_.make(out_)) {
    stop("cannot make a folder in " + shown_out_ + ": " + std::strerror(errno));
    return std::nullopt;
  }
  const std::string& staged = staging_.path();
  std::string problem;
  if (!write_file_telling(staged + "/" + kLibraryFile, library, &problem) ||
      !write_file_telling(staged + "/" + kArticlesFile, articles, &problem)) {
    stop(problem);
    return std::nullopt;
  }
  ArchiveOnDisk library_file, articles_file;
  if (!library_file.open(staged + "/" + kLibraryFile)) {
    stop(library_file.problem());
    return std::nullopt;
  }
  if (!articles_file.open(staged + "/" + kArticlesFile)) {
    stop(articles_file.problem());
    return std::nullopt;
  }
  Result<CheckReport> report = check_issue(staged, library_file, articles_file, request_.jobs, request_.decoder);
  if (!report.ok()) {
    // What ended the check is told as the reader tells it, "CAPTION: TEXT".
    const Failure& failure = report.failure();
    stop(failure.caption == kToolCaption ? failure.text : failure.caption + ": " + failure.text);
    return std::nullopt;
  }
  cache_.put(key, store_report(*report));
  return std::move(*report);
}

// Page findings name the page's source, archive findings the archive in OUTDIR.
void IssueBuild::merge_check(const CheckReport& checked) {
  std::map<std::string, std::string> sources;
  for (const Entry& page : pages_) sources.emplace(page.name, page.shown);
  for (const Entry& picture : pictures_) sources.emplace(picture.name, picture.shown);
  for (const Entry& piece : music_) sources.emplace(piece.name, piece.shown);
  for (Finding finding : checked.findings) {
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

// The one place the archives in OUTDIR are replaced, each through a temporary
// file beside it renamed over it: the staged copy the check read, or a new one.
bool IssueBuild::commit(const std::string& name, const std::string& bytes) {
  const std::string target = (fs::path(out_) / name).string();
  std::string old;
  std::string unread;
  if (read_whole_file(target, &old, &unread) && old == bytes) return false;
  const std::string staged = staging_.made() ? staging_.path() + "/" + name : "";
  std::string problem;
  if (staged.empty() || std::rename(staged.c_str(), target.c_str()) != 0) {
    if (!write_file_telling(target, bytes, &problem)) stop(problem);
  }
  return true;
}

BuildOutcome IssueBuild::outcome() {
  staging_.remove();
  BuildOutcome outcome;
  if (!problem_.empty()) {
    outcome.status = 2;
    outcome.problem = problem_;
    return outcome;
  }
  outcome.report = report_.text();
  outcome.status = report_.count(Severity::error) == 0 ? 0 : 1;
  return outcome;
}

BuildOutcome IssueBuild::run() {
  if (!read_manifest_file()) return outcome();
  progress_.step(shown(kManifestFile) + (manifest_.title.empty() ? "" : ": " + ::quoted(manifest_.title)));
  convert_pages();
  convert_pictures();
  take_music();
  convert_loading();
  make_strips();
  claim_names();
  report_.pages_checked = int32_t(pages_.size());
  if (report_.count(Severity::error) == 0) {
    std::error_code error;
    fs::create_directories(out_, error);
    if (error) {
      stop("cannot make the folder " + shown_out_ + ": " + error.message());
      return outcome();
    }
    const std::string library = pack_library();
    const std::string articles = pack_articles();
    const std::optional<CheckReport> checked = check(library, articles);
    if (!checked) return outcome();
    merge_check(*checked);
    tell_strip_faults(&*checked);
    progress_.step("checked " + std::to_string(checked->pages_checked) + " pages");
    if (report_.count(Severity::error) == 0) {
      const bool library_written = commit(kLibraryFile, library);
      const bool articles_written = problem_.empty() && commit(kArticlesFile, articles);
      if (!problem_.empty()) return outcome();
      cache_.prune();
      progress_.step(shown_out_ + "/" + kLibraryFile + (library_written ? " written, " : " unchanged, ") +
                     kArticlesFile + (articles_written ? " written" : " unchanged"));
    }
  } else {
    tell_strip_faults(nullptr);
  }
  return outcome();
}

}  // namespace

namespace {

// The folder as given made absolute, so that every finding and every file
// written is of the folder the caller meant, whatever it does meanwhile.
bool absolute_folder(const std::string& path, std::string* absolute, std::string* problem) {
  std::error_code error;
  const fs::path made = fs::absolute(path, error);
  if (error) {
    *problem = "cannot use the path " + path + ": " + error.message();
    return false;
  }
  *absolute = made.string();
  return true;
}

}  // namespace

BuildOutcome build_issue(const BuildRequest& request) {
  BuildOutcome failed;
  failed.status = 2;
  std::string dir, out;
  if (!absolute_folder(request.dir, &dir, &failed.problem) ||
      !absolute_folder(request.out.empty() ? request.dir + "/build" : request.out, &out, &failed.problem)) {
    return failed;
  }
  return IssueBuild(request, std::move(dir), std::move(out)).run();
}

std::string first_error_line(const std::string& report) {
  for (size_t at = 0; at < report.size();) {
    size_t end = report.find('\n', at);
    if (end == std::string::npos) end = report.size();
    const std::string_view line(report.data() + at, end - at);
    // The severity is the first of the two words after the place; a message may hold either later.
    const size_t error = line.find(": error: "), warning = line.find(": warning: ");
    if (error != std::string_view::npos && (warning == std::string_view::npos || error < warning)) {
      return std::string(line);
    }
    at = end + 1;
  }
  return "";
}
