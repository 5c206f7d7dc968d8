// pack, list and extract: making and reading archives.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "archive/format.h"
#include "tools/archive_file.h"
#include "tools/command.h"

namespace {

namespace fs = std::filesystem;

struct PackInput {
  std::string name;
  std::string path;
};

int run_pack(const std::vector<std::string>& args) {
  if (args.size() < 2) tool_fail(2, "pack needs OUT.dat and at least one PATH (see 'tavro-tool pack --help')");
  const std::string& out = args[0];
  std::vector<PackInput> inputs;
  for (size_t i = 1; i < args.size(); ++i) {
    std::error_code error;
    const fs::path path(args[i]);
    if (fs::is_directory(path, error)) {
      std::vector<PackInput> folder;
      for (const auto& item : fs::directory_iterator(path, error)) {
        if (item.is_regular_file()) folder.push_back({item.path().filename().string(), item.path().string()});
      }
      if (error) tool_fail(2, "cannot read folder " + args[i] + ": " + error.message());
      std::sort(folder.begin(), folder.end(),
                [](const PackInput& a, const PackInput& b) { return a.name < b.name; });
      inputs.insert(inputs.end(), folder.begin(), folder.end());
    } else {
      inputs.push_back({path.filename().string(), args[i]});
    }
  }
  std::set<std::string> seen;
  std::string archive;
  for (const auto& input : inputs) {
    if (input.name.size() > size_t(kArchiveMaxNameLength)) {
      tool_fail(2, "entry name '" + input.name + "' is longer than " +
                       std::to_string(kArchiveMaxNameLength) + " bytes (" + input.path + ")");
    }
    if (!seen.insert(input.name).second) {
      tool_fail(2, "entry name '" + input.name + "' is given twice (" + input.path + ")");
    }
    const std::string bytes = read_file_or_fail(input.path);
    if (bytes.size() > size_t(INT32_MAX)) tool_fail(2, input.path + " is too large for an archive entry");
    append_archive_entry(archive, input.name, bytes);
  }
  write_file_or_fail(out, archive);
  return 0;
}

ArchiveFile read_archive_or_fail(const std::string& path, std::string* bytes) {
  *bytes = read_file_or_fail(path);
  return walk_archive(*bytes);
}

std::string describe_break(const std::string& path, const ArchiveFile& archive) {
  return path + ": damaged at byte " + std::to_string(archive.break_offset) + ": " + archive.problem;
}

int run_list(const std::vector<std::string>& args) {
  if (args.size() != 1) tool_fail(2, "list needs one ARCHIVE (see 'tavro-tool list --help')");
  std::string bytes;
  ArchiveFile archive = read_archive_or_fail(args[0], &bytes);
  for (const auto& entry : archive.entries) std::printf("%s\t%u\n", entry.name.c_str(), entry.size);
  std::fflush(stdout);
  if (archive.damaged) tool_fail(1, describe_break(args[0], archive));
  return 0;
}

int run_extract(std::vector<std::string> args) {
  std::string out;
  bool to_file = take_option(args, "-o", &out);
  if (args.size() != 2) tool_fail(2, "extract needs ARCHIVE and NAME (see 'tavro-tool extract --help')");
  std::string bytes;
  ArchiveFile archive = read_archive_or_fail(args[0], &bytes);
  const ArchiveFileEntry* entry = find_archive_entry(archive, args[1]);
  if (entry == nullptr) {
    if (archive.damaged) tool_fail(1, describe_break(args[0], archive));
    tool_fail(1, args[0] + " holds no entry '" + args[1] + "'");
  }
  std::string data = bytes.substr(size_t(entry->data_offset), entry->size);
  if (to_file) {
    write_file_or_fail(out, data);
  } else if (std::fwrite(data.data(), 1, data.size(), stdout) != data.size() || std::fflush(stdout) != 0) {
    tool_fail(2, "cannot write to standard output");
  }
  return 0;
}

const CommandRegistration pack_command({
    "pack", "pack files and folders into an archive",
    "usage: tavro-tool pack OUT.dat PATH...\n"
    "Writes an archive holding each PATH: a file becomes an entry named by its base\n"
    "name, a folder adds its regular files sorted by name. Names longer than 19 bytes,\n"
    "a name given twice and unreadable files are refused (exit status 2); OUT.dat is\n"
    "written whole or not at all.\n",
    run_pack});

const CommandRegistration list_command({
    "list", "list the entries of an archive",
    "usage: tavro-tool list ARCHIVE\n"
    "Prints one line per entry, NAME<TAB>SIZE, in archive order. A damaged archive\n"
    "(cut off inside an entry, or holding a name over 19 bytes) is reported with the\n"
    "byte offset where it breaks, exit status 1.\n",
    run_list});

const CommandRegistration extract_command({
    "extract", "copy one entry out of an archive",
    "usage: tavro-tool extract ARCHIVE NAME [-o FILE]\n"
    "Writes the bytes of the first entry named NAME to FILE, or to standard output.\n"
    "Exit status 1 when there is no such entry.\n",
    [](const std::vector<std::string>& args) { return run_extract(args); }});

}  // namespace
