// pack, list and extract: making and reading archives.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>

#include "archive/format.h"
#include "system/replace_file.h"
#include "archive/archive_file.h"
#include "tools/command.h"
#include "base/plain_text.h"
#include "system/file_names.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kCopyBytes = 1 << 16;  // what a copy holds of an entry at a time

// `name` is what the archive stores and what is compared for duplicates; `path` is where the bytes
// are read from and what messages show.
struct PackInput {
  std::string name;
  std::string path;
};

// A folder adds its regular files (links to them too), sorted by name, and
// passes over folders in it; anything else in it is refused, as it would be
// when named alone.
void add_folder(const std::string& folder_path, std::vector<PackInput>& inputs) {
  std::error_code error;
  std::vector<PackInput> folder;
  for (const auto& item : fs::directory_iterator(utf8_path(folder_path), error)) {
    const std::string path = utf8_text(item.path());
    const PathFacts facts = path_facts(path);
    if (!facts.known || facts.folder) continue;  // a dangling link adds nothing
    if (!facts.regular) tool_fail(2, escaped(path) + ": not a regular file");
    folder.push_back({utf8_text(item.path().filename()), path});
  }
  if (error) tool_fail(2, "cannot read folder " + escaped(folder_path) + ": " + error.message());
  // A directory is iterated in no promised order, so sorting gives the same entry order for the
  // same files. Only this folder's files are sorted; inputs gathered earlier keep their place from
  // the command line.
  std::sort(folder.begin(), folder.end(), [](const PackInput& a, const PackInput& b) { return a.name < b.name; });
  inputs.insert(inputs.end(), folder.begin(), folder.end());
}

// Copies one file into the archive being written, as an entry of the size the
// file had when it was opened; the message of what went wrong, or "".
// Writes the bytes to the replacement's stream; false with errno set.
bool put(FileReplacement& file, const void* data, size_t size) {
  if (std::fwrite(data, 1, size, file.stream()) == size) return true;
  // A short write may leave errno at 0, and the caller's message would then report success as the
  // reason.
  if (errno == 0) errno = EIO;
  return false;
}

// Puts the replacement in place; false with errno set.
bool finish(FileReplacement& file) {
  // commit returns its error number; storing it in errno lets callers build their message with
  // strerror, as they do after put.
  errno = file.commit();
  return errno == 0;
}

// Writes the name, a zero byte, the size field and then the data, in pieces no larger than
// `buffer`, which the caller lends so that one allocation serves all inputs. A failure returns at
// once with part of the entry already in the replacement, so the caller must abandon it.
std::string append_file(FileReplacement& archive, const std::string& archive_path, const PackInput& input,
                        std::vector<char>& buffer) {
  InputFile file;
  if (!file.open(input.path)) return file.problem();
  // A file of exactly 2147483647 bytes still passes. The limit also means the cast to uint32_t
  // below loses nothing.
  if (file.size() > uint64_t(INT32_MAX)) {
    std::string problem = escaped(input.path) + " is too large for an archive entry (";
    problem += std::to_string(file.size());
    problem += " bytes; an entry holds at most ";
    problem += std::to_string(INT32_MAX);
    return problem + ")";
  }
  const auto cannot_write = [&] { return "cannot write " + escaped(archive_path) + ": " + std::strerror(errno); };
  uint8_t size[kArchiveSizeBytes];
  encode_archive_size(uint32_t(file.size()), size);
  // The one byte taken from "" is its terminating NUL, which ends the name in the archive.
  if (!put(archive, input.name.data(), input.name.size()) || !put(archive, "", 1) ||
      !put(archive, size, sizeof size)) {
    return cannot_write();
  }
  for (uint64_t done = 0; done < file.size();) {
    // With a buffer of 65536 bytes, a file of 150000 goes over in pieces of 65536, 65536 and
    // 18928. An empty file skips the loop and becomes an entry of size 0.
    const size_t piece = size_t(std::min<uint64_t>(buffer.size(), file.size() - done));
    if (!file.read_at(done, buffer.data(), piece)) return file.problem();
    if (!put(archive, buffer.data(), piece)) return cannot_write();
    done += piece;
  }
  // The size field is written already: a file that grew meanwhile is refused too.
  char past_end;
  if (file.read_some(file.size(), &past_end, 1) != 0) return escaped(input.path) + ": changed size while it was read";
  return "";
}

int run_pack(const std::vector<std::string>& args) {
  if (args.size() < 2) tool_fail(2, "pack needs OUT.dat and at least one PATH (see 'tavro-tool pack --help')");
  const std::string& out = args[0];
  std::vector<PackInput> inputs;
  for (size_t i = 1; i < args.size(); ++i) {
    if (path_facts(args[i]).folder) {
      add_folder(args[i], inputs);
    } else {
      inputs.push_back({utf8_text(utf8_path(args[i]).filename()), args[i]});
    }
  }
  // Names are compared across all inputs, so a file in a folder can clash with one named alone.
  // Lookups take the first entry of a name, which would leave a second one out of reach. These
  // checks come before the replacement is begun, so a bad name is refused before any output is
  // started.
  std::set<std::string> seen;
  for (const auto& input : inputs) {
    // The length is in bytes, not letters: ten two-byte UTF-8 letters make 20 bytes and are
    // refused when the limit is 19.
    if (input.name.size() > size_t(kArchiveMaxNameLength)) {
      tool_fail(2, "entry name '" + escaped(input.name) + "' is longer than " + std::to_string(kArchiveMaxNameLength) +
                       " bytes (" + escaped(input.path) + ")");
    }
    if (!seen.insert(input.name).second) {
      tool_fail(2, "entry name '" + escaped(input.name) + "' is given twice (" + escaped(input.path) + ")");
    }
  }
  FileReplacement archive;
  if ((errno = archive.begin(out)) != 0) tool_fail(2, "cannot write " + escaped(out) + ": " + std::strerror(errno));
  std::vector<char> buffer(kCopyBytes);
  for (const auto& input : inputs) {
    const std::string problem = append_file(archive, out, input, buffer);
    if (!problem.empty()) {
      // The replacement is given up first, because tool_fail does not return.
      archive.abandon();
      tool_fail(2, problem);
    }
  }
  if (!finish(archive)) tool_fail(2, "cannot write " + escaped(out) + ": " + std::strerror(errno));
  return 0;
}

std::string describe_break(const std::string& path, const ArchiveWalk& walk) {
  return escaped(path) + ": damaged at byte " + std::to_string(walk.break_offset) + ": " + walk.problem;
}

int run_list(const std::vector<std::string>& args) {
  if (args.size() != 1) tool_fail(2, "list needs one ARCHIVE (see 'tavro-tool list --help')");
  ArchiveOnDisk archive;
  open_or_fail(archive, args[0]);
  // Entries are printed as the walk meets them, and returning true keeps it going, so a damaged
  // archive still lists what comes before the break.
  const ArchiveWalk walk = walk_archive_or_fail(archive, [](const ArchiveFileEntry& entry) {
    std::printf("%s\t%u\n", escaped(entry.name).c_str(), entry.size);
    return true;
  });
  // Flushed before the damage is reported, so the listing is out ahead of the error message.
  std::fflush(stdout);
  if (walk.damaged) tool_fail(1, describe_break(args[0], walk));
  return 0;
}

// Takes its own copy of the arguments because take_option removes what it recognises; the count
// below then sees only ARCHIVE and NAME.
int run_extract(std::vector<std::string> args) {
  std::string out;
  bool to_file = take_option(args, "-o", &out);
  if (args.size() != 2) tool_fail(2, "extract needs ARCHIVE and NAME (see 'tavro-tool extract --help')");
  ArchiveOnDisk archive;
  open_or_fail(archive, args[0]);
  std::optional<ArchiveFileEntry> entry;
  const ArchiveWalk walk = walk_archive_or_fail(archive, [&](const ArchiveFileEntry& met) {
    if (met.name == args[1]) entry = met;
    // False ends the walk at the first match, so a later entry of the same name cannot replace it.
    return !entry;
  });
  // Damage is looked at only when the name was not met, so an entry that lies before the break can
  // still be extracted. Without a match, damage is reported in preference to a missing entry,
  // which may lie beyond the break.
  if (!entry) {
    if (walk.damaged) tool_fail(1, describe_break(args[0], walk));
    tool_fail(1, escaped(args[0]) + " holds no entry '" + escaped(args[1]) + "'");
  }
  FileReplacement file;
  const auto cannot_write = [&] {
    tool_fail(2, to_file ? "cannot write " + escaped(out) + ": " + std::strerror(errno)
                         : std::string("cannot write to standard output"));
  };
  if (to_file && (errno = file.begin(out)) != 0) cannot_write();
  std::vector<uint8_t> buffer(kCopyBytes);
  std::string problem;
  for (uint64_t done = 0; done < entry->size;) {
    const size_t piece = size_t(std::min<uint64_t>(buffer.size(), entry->size - done));
    if (!archive.read(entry->data_offset + done, piece, buffer.data(), &problem)) {
      file.abandon();
      tool_fail(2, problem);
    }
    // Pieces sent to standard output cannot be taken back if a later one fails, while those put in
    // the replacement show under the file's name only after finish.
    if (to_file ? !put(file, buffer.data(), piece) : std::fwrite(buffer.data(), 1, piece, stdout) != piece) {
      cannot_write();
    }
    done += piece;
  }
  // Standard output is buffered, so a write error such as a full disk may first show at this
  // flush.
  if (to_file ? !finish(file) : std::fflush(stdout) != 0) cannot_write();
  return 0;
}

const CommandRegistration pack_command({
    "pack", "pack files and folders into an archive",
    "usage: tavro-tool pack OUT.dat PATH...\n"
    "Writes an archive holding each PATH: a file becomes an entry named by its base\n"
    "name, a folder adds its regular files sorted by name (passing over the folders\n"
    "in it). Only regular files are packed: a FIFO, a device or a socket, named or\n"
    "in a folder, is refused, as are names longer than 19 bytes, a name given twice,\n"
    "unreadable files, files over 2147483647 bytes and files that change size while\n"
    "they are read (exit status 2); OUT.dat is written whole or not at all.\n",
    run_pack});

const CommandRegistration list_command({
    "list", "list the entries of an archive",
    "usage: tavro-tool list ARCHIVE\n"
    "Prints one line per entry, NAME<TAB>SIZE, in archive order; in NAME a backslash\n"
    "is written \\\\ and a byte outside printable ASCII \\xNN, so each line is one\n"
    "entry. A damaged archive (cut off inside an entry, or holding a name over 19\n"
    "bytes) is reported with the byte offset where it breaks, exit status 1.\n",
    run_list});

// The lambda turns the const reference that commands are called with into the copy run_extract
// wants.
const CommandRegistration extract_command({
    "extract", "copy one entry out of an archive",
    "usage: tavro-tool extract ARCHIVE NAME [-o FILE]\n"
    "Writes the bytes of the first entry named NAME to FILE, or to standard output.\n"
    "Exit status 1 when there is no such entry.\n",
    [](const std::vector<std::string>& args) { return run_extract(args); }});

}  // namespace
