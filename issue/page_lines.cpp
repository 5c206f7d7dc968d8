// Turns a page source into the bytes the reader reads: sources are UTF-8 text
// with LF line ends (easy to edit and to diff); pages are Latin-1 with a
// carriage return ending each line. The newline that ends the file's last line
// does not start another, empty, line. Refuses what would not survive: a
// character outside Latin-1, a CR or a tab in the source, and lines of 300
// bytes or more, which the reader cuts. Usage: page_lines IN.tvr OUT.tvr
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

int fail(const std::string& path, int line, const std::string& what) {
  std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), line, what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: page_lines IN.tvr OUT.tvr\n");
    return 2;
  }
  const std::string in_path = argv[1];
  std::ifstream in(in_path, std::ios::binary);
  if (!in) return fail(in_path, 0, "cannot read the file");
  std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!source.empty() && source.back() == '\n') source.pop_back();

  constexpr size_t kLongestLine = 299;
  std::string page;
  int line = 1;
  size_t line_start = 0;
  for (size_t i = 0; i < source.size(); ++i) {
    const auto byte = static_cast<unsigned char>(source[i]);
    if (byte == '\r') return fail(in_path, line, "carriage return in the source: write LF line ends");
    if (byte == '\t') return fail(in_path, line, "tab in the source: the fonts have no tab, use spaces");
    if (byte == '\n') {
      page += '\r';
      line_start = page.size();
      ++line;
      continue;
    }
    if (byte < 0x80) {
      page += char(byte);
    } else if ((byte == 0xC2 || byte == 0xC3) && i + 1 < source.size() &&
               (static_cast<unsigned char>(source[i + 1]) & 0xC0) == 0x80) {
      page += char(((byte & 0x03) << 6) | (static_cast<unsigned char>(source[i + 1]) & 0x3F));
      ++i;
    } else {
      return fail(in_path, line, "character outside Latin-1 (pages hold one byte a character)");
    }
    if (page.size() - line_start > kLongestLine) {
      return fail(in_path, line, "line longer than 299 bytes: the reader would cut it");
    }
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << page;
  out.close();
  if (!out) return fail(argv[2], 0, "cannot write the file");
  return 0;
}
