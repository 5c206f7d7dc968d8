/*
 * Turns the text of an issue's TOML manifest into a Manifest, with whatever is wrong in it
 * appended to the caller's findings. The text first goes through toml_trap, then toml++, then a
 * ManifestReader that walks the parsed tables. The first two stages stop at one error and give
 * back a default Manifest; the last goes on past a bad key, so one run can report several. A
 * refused value leaves its field as it was, so the findings, not the Manifest, tell whether the
 * text was good.
 */
#include "maker/issue_manifest.h"

#include <toml++/toml.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>

#include "font/font.h"

namespace {

// Whether a relative path climbs above where it starts ("../x", "a/../../x").
bool leads_out(const std::string& path) {
  // Counts names minus ".." parts: "a/../../x" goes 1, 0, -1 and leads out, while "a/../b" goes 1,
  // 0, 1 and does not. Only the text is looked at, not the disk, so a link is not noticed here.
  int depth = 0;
  for (size_t at = 0; at <= path.size();) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string_view part(path.data() + at, end - at);
    if (part == "..") {
      // Tested at each step, not at the end: "../x" comes back to depth 0, yet has already been
      // outside.
      if (--depth < 0) return true;
    } else if (!part.empty() && part != ".") {
      // Empty and "." parts do not count, so "a//./.." is at depth 0, not 2.
      ++depth;
    }
    at = end + 1;
  }
  return false;
}

// Walks the parsed document once and fills the Manifest key by key. The helpers that return an
// optional have already reported the problem when it is empty, so their callers just skip the
// value.
class ManifestReader {
 public:
  ManifestReader(const std::string& shown_path, std::vector<Finding>& findings)
      : shown_path_(shown_path), findings_(findings) {}

  void read(const toml::table& root, Manifest& manifest);

 private:
  // toml++ counts lines and columns from 1 and uses 0 for a position it does not have; the clamp
  // keeps such a finding at a valid place.
  static ManifestPlace place_of(const toml::source_region& source) {
    return ManifestPlace{int32_t(std::max<toml::source_index>(source.begin.line, 1)),
                         int32_t(std::max<toml::source_index>(source.begin.column, 1))};
  }
  void add(ManifestPlace place, Severity severity, const std::string& message) {
    findings_.push_back(Finding{0, shown_path_, place.line, place.column, severity, message});
  }
  void unknown_key(const toml::key& key, const std::string& where) {
    // A warning, not an error: the key is passed over and the rest of the table is still read.
    add(place_of(key.source()), Severity::warning,
        "unknown key " + ::quoted(std::string(key.str())) + where + "; it is not used (a misspelling?)");
  }
  // An empty string is a value here, not a failure; a caller for which it is not enough must test
  // for that itself, as read_font does for "font".
  std::optional<std::string> text(const toml::node& node, const std::string& key) {
    if (const auto* value = node.as_string()) return value->get();
    add(place_of(node.source()), Severity::error, ::quoted(key) + " is text, in double quotes");
    return std::nullopt;
  }
  // A folder or file of the issue's: the text when it lies inside the issue's folder.
  std::optional<std::string> inside(const toml::node& node, const std::string& key, const char* example) {
    std::optional<std::string> value = text(node, key);
    if (!value) return value;
    // The absolute path is tested on its own because leads_out skips the empty part before the
    // first slash: "/etc" would count as depth 1, inside.
    const char* problem = value->starts_with('/') ? "is an absolute path"
                          : leads_out(*value)     ? "leads out of the issue's folder"
                                                  : nullptr;
    if (problem == nullptr) return value;
    add(place_of(node.source()), Severity::error,
        ::quoted(key) + " = " + ::quoted(*value) + " " + problem +
            ": a build reads only what lies inside the issue's folder, named relative to it (as " + ::quoted(example) + ")");
    return std::nullopt;
  }
  std::optional<int> number(const toml::node& node, const std::string& key, int low, int high) {
    const auto* value = node.as_integer();
    // The range is tested on the 64-bit value, before it is narrowed to int, so a huge number is
    // refused and does not wrap into the range. A float such as 12.0 is no integer to toml++ and
    // is refused too.
    if (value == nullptr || value->get() < low || value->get() > high) {
      add(place_of(node.source()), Severity::error,
          ::quoted(key) + " is a whole number from " + std::to_string(low) + " to " + std::to_string(high));
      return std::nullopt;
    }
    return int(value->get());
  }
  void read_font(const std::string& name, const toml::table& table, ManifestFont& font, int index);
  // A font file named relative to the issue's folder that leads out of it: told.
  bool leads_out_as_font(const std::string& font, ManifestPlace place) {
    // Only a relative file name can be refused: "../a.ttf" is, while "/usr/share/fonts/a.ttf" and
    // the pattern "Liberation Sans" pass.
    if (!names_font_file(font) || font.starts_with('/') || !leads_out(font)) return false;
    add(place, Severity::error,
        "the font file " + ::quoted(font) + " leads out of the issue's folder: a font file lies inside it (named "
        "relative to it) or in a font folder of the system (named by its whole path)");
    return true;
  }

  // Both refer to the caller's objects, so a reader must not outlive them.
  const std::string& shown_path_;
  std::vector<Finding>& findings_;
};

// Sets the defaults from the library font first, then lets the keys override them. What depends on
// more than one key, or on a key being absent, waits until the loop is over. The index must be
// valid in kLibraryFonts.
void ManifestReader::read_font(const std::string& name, const toml::table& table, ManifestFont& font, int index) {
  const LibraryFont& library_font = kLibraryFonts[index];
  const LibraryStrip& strip = kLibraryStrips[library_font.strip];
  // Set even when the keys below turn out wrong, so that read does not also report the font as
  // missing.
  font.given = true;
  font.place = place_of(table.source());
  font.strip.height = library_font.height;
  font.strip.stride = strip.stride;
  bool has_font = false, has_pixels = false;
  std::optional<int> baseline;
  ManifestPlace baseline_place;
  for (const auto& [key, node] : table) {
    const std::string k(key.str());
    if (k == "font") {
      if (auto value = text(node, k)) {
        font.place = place_of(node.source());
        // An empty name counts as no font and gets the error after the loop. A path that leads out
        // counts as named, so it gets its own error and not a second one.
        has_font = !value->empty();
        if (!leads_out_as_font(*value, font.place)) font.font = *value;
      }
    } else if (k == "pixels") {
      // The comma keeps both assignments under the if, so has_pixels is set only for an accepted
      // number.
      if (auto value = number(node, k, 1, 255)) font.strip.pixels = *value, has_pixels = true;
      font.pixels_place = place_of(node.source());
    } else if (k == "height") {
      // Two limits apply: the range any strip can have, then the height of this font in the
      // reader. A refused height leaves the library's in force, and the baseline is then measured
      // against that.
      if (auto value = number(node, k, 2, kStripRows); value && *value > library_font.height) {
        add(place_of(node.source()), Severity::error,
            "the reader draws \"" + name + "\" " + std::to_string(library_font.height) +
                " rows high: a taller strip's lowest rows would be cut (\"height\" at most " +
                std::to_string(library_font.height) + ")");
      } else if (value) {
        font.strip.height = *value;
      }
    } else if (k == "baseline") {
      // Only remembered here: toml++ walks a table in the order of its keys, not of the file, so
      // "baseline" comes before "height" and the final height is not known yet.
      baseline = number(node, k, 1, kStripRows);
      baseline_place = place_of(node.source());
    } else if (k == "solid") {
      if (const auto* value = node.as_boolean()) {
        font.strip.solid = value->get();
      } else {
        add(place_of(node.source()), Severity::error, "\"solid\" is true (one ink value) or false (coverage)");
      }
    } else if (k == "stride") {
      // Nothing is stored, as the one accepted value is the stride already set above.
      if (const auto* value = node.as_integer(); value == nullptr || value->get() != strip.stride) {
        add(place_of(node.source()), Severity::error,
            "the reader reads the strip of \"" + name + "\" (" + strip.name + ") " + std::to_string(strip.stride) +
                " bytes a row: \"stride\" is " + std::to_string(strip.stride) + " or left out");
      }
    } else if (k == "encoding") {
      if (auto value = text(node, k)) {
        if (*value == "latin1" || *value == "cp437") {
          font.strip.cp437 = *value == "cp437";
        } else {
          add(place_of(node.source()), Severity::error, "\"encoding\" is \"latin1\" or \"cp437\", not " + ::quoted(*value));
        }
      }
    } else if (k == "first") {
      if (auto value = number(node, k, kFirstMarkedCode, 255)) font.strip.first = *value;
    } else {
      unknown_key(key, " in the font " + ::quoted(name));
    }
  }
  if (baseline) {
    // With height = 12, a baseline of 14 is refused although it passed the range test in the loop.
    // Without a height key the library font's height is the limit.
    if (*baseline > font.strip.height) {
      add(baseline_place, Severity::error,
          "\"baseline\" is at most the strip height (" + std::to_string(font.strip.height) + ")");
    } else {
      font.strip.baseline = *baseline;
    }
  }
  if (!has_font) {
    add(font.place, Severity::error,
        "the font " + ::quoted(name) + " needs font = \"FILE.ttf\" or a fontconfig pattern such as \"Liberation Sans\"");
  }
  if (!has_pixels) add(font.place, Severity::error, "the font " + ::quoted(name) + " needs pixels = N, its em size");
}

// Reads the top-level keys in one pass, then reports the library fonts that no table was read for.
void ManifestReader::read(const toml::table& root, Manifest& manifest) {
  ManifestPlace fonts_place;
  for (const auto& [key, node] : root) {
    const std::string k(key.str());
    if (k == "title") {
      if (auto value = text(node, k)) manifest.title = *value;
    } else if (k == "loading") {
      if (auto value = inside(node, k, "loading.png")) manifest.loading = *value;
      // Recorded for a refused value as well, as are the places of the folders below.
      manifest.loading_place = place_of(node.source());
    } else if (k == "pages") {
      if (auto value = inside(node, k, "pages")) manifest.pages = *value;
      manifest.pages_place = place_of(node.source());
    } else if (k == "pictures") {
      if (auto value = inside(node, k, "pictures")) manifest.pictures = *value;
      manifest.pictures_place = place_of(node.source());
    } else if (k == "music") {
      if (auto value = inside(node, k, "music")) manifest.music = *value;
      // Tells that the key is present, not that its value was accepted.
      manifest.music_named = true;
      manifest.music_place = place_of(node.source());
    } else if (k == "first") {
      const auto* list = node.as_array();
      if (list == nullptr) {
        add(place_of(node.source()), Severity::error, "\"first\" is a list of entry names, such as [\"main.tvr\"]");
        continue;
      }
      for (const toml::node& item : *list) {
        // An item that is not text is reported and skipped; the others keep their order, and
        // duplicates stay.
        if (auto value = text(item, "first")) manifest.first.push_back({*value, place_of(item.source())});
      }
    } else if (k == "fonts") {
      fonts_place = place_of(key.source());
      const auto* fonts = node.as_table();
      if (fonts == nullptr) {
        add(fonts_place, Severity::error, "\"fonts\" is a table of the six fonts, as [fonts.\"Arial\"]");
        continue;
      }
      for (const auto& [font_key, font_node] : *fonts) {
        const std::string name(font_key.str());
        // The match is exact, so "arial" gets the warning below, and "Arial" still counts as
        // missing.
        const auto known = std::find_if(std::begin(kLibraryFonts), std::end(kLibraryFonts),
                                        [&](const LibraryFont& f) { return name == f.name; });
        if (known == std::end(kLibraryFonts)) {
          add(place_of(font_key.source()), Severity::warning,
              "the reader has no font " + ::quoted(name) +
                  "; its six are \"Arial\", \"Arial Straight\", \"Arial Large\", \"Arial Small\", \"Large\" and \"Dos\"");
          continue;
        }
        const auto* table = font_node.as_table();
        if (table == nullptr) {
          add(place_of(font_node.source()), Severity::error, "the font " + ::quoted(name) + " is a table, as [fonts.\"" + name + "\"]");
          continue;
        }
        // The same index serves kLibraryFonts and manifest.fonts, so the two must stay in the same
        // order.
        const int index = int(known - std::begin(kLibraryFonts));
        read_font(name, *table, manifest.fonts[index], index);
      }
    } else {
      unknown_key(key, "");
    }
  }
  // Also reached for a font whose entry was not a table, since only read_font sets given. Without
  // a "fonts" key, fonts_place still has its default value.
  for (int i = 0; i < kLibraryFontCount; ++i) {
    if (manifest.fonts[i].given) continue;
    add(fonts_place, Severity::error,
        std::string("no font \"") + kLibraryFonts[i].name + "\": the library holds all six fonts (a table [fonts.\"" +
            kLibraryFonts[i].name + "\"])");
  }
}

// Where toml++ (3.3) would classify a character outside ASCII as whitespace or
// not, which its tables cannot answer for many of them (the parser then runs
// into code it marks unreachable): outside strings and comments, where TOML
// allows none anyway, and after a backslash in a multi-line basic string, with
// the spaces and line ends it skips. A quote opens a string only where a key
// or a value starts; within a bare value (a number, a date, a mistake) it is
// one more character of the value, which the parser reads on to the next
// space, line end, comma, bracket, brace or '#'. The offset of the first such
// character and what to say of it, or an empty message.
struct TomlTrap {
  size_t at = 0;
  std::string message;
};

// One pass that follows only as much of TOML as is needed to know whether a byte lies in a string
// or comment. In title = "é" the quote after '=' opens a string and the é is passed over; in title
// = é it is met in the plain state and offset 8 is returned. Text that is wrong in other ways is
// left for the parser to report.
TomlTrap toml_trap(const std::string& text) {
  enum class In { plain, bare_value, comment, basic, literal, multi_basic, multi_literal } in = In::plain;
  char last = '\n';        // outside strings, comments and bare values: the last character but spaces and tabs
  std::string open;        // the arrays ('[') and inline tables ('{') open, innermost last
  // The cast matters where char is signed: bytes from 0x80 up would be negative there and the
  // comparison would fail.
  const auto non_ascii = [&](size_t i) { return i < text.size() && static_cast<unsigned char>(text[i]) >= 0x80; };
  // A byte order mark first is no character of the text.
  for (size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto starts = [&](const char* three) { return text.compare(i, 3, three) == 0; };
    const auto close = [&](char quote) {
      in = In::plain;
      last = quote;
    };
    // A closing triple quote takes up to two more quotes with it, as content.
    const auto close_multi = [&](char quote) {
      i += 2;
      for (int more = 0; more < 2 && i + 1 < text.size() && text[i + 1] == quote; ++more) ++i;
      close(quote);
    };
    if (in == In::bare_value) {
      if (non_ascii(i)) return {i, "not TOML: a character outside ASCII stands outside any quoted string or comment"};
      // The character that ends the value is not consumed but goes on to the plain case. In [1,
      // "a"] the comma after 1 thus becomes last, and the quote after it opens a string.
      if (std::string_view(" \t\r\n,]}#").find(c) == std::string_view::npos) continue;
      in = In::plain;
    }
    const bool in_array = !open.empty() && open.back() == '[';
    // After a comma or line end a value follows only in an array; in an inline table a key does,
    // so there only '=' counts.
    const bool value_starts = last == '=' || (in_array && std::string_view("[,\n").find(last) != std::string_view::npos);
    switch (in) {
      case In::plain:
        if (non_ascii(i)) return {i, "not TOML: a character outside ASCII stands outside any quoted string or comment"};
        if (c == '#') {
          in = In::comment;
        } else if ((c == '"' || c == '\'') && std::string_view("\n=[,{.").find(last) != std::string_view::npos) {
          const bool multi = starts(c == '"' ? "\"\"\"" : "'''");
          // Leaves i on the third quote, so the loop goes on with the first character of the
          // content.
          if (multi) i += 2;
          in = c == '"' ? (multi ? In::multi_basic : In::basic) : (multi ? In::multi_literal : In::literal);
        } else if (c == '[' && value_starts) {
          open += c;
          last = c;
        } else if (c == '{') {
          open += c;
          last = c;
        } else if ((c == ']' && in_array) || (c == '}' && !open.empty() && open.back() == '{')) {
          open.pop_back();
          last = c;
        } else if (c != ' ' && c != '\t') {
          if (value_starts && std::string_view("\r\n,]}").find(c) == std::string_view::npos) in = In::bare_value;
          last = c;
        }
        break;
      case In::comment:
        // last becomes the line end, so a quoted key on the next line, or a quoted item in an
        // array that goes on there, is still seen as a string.
        if (c == '\n') close('\n');
        break;
      case In::basic:
        // Stepping over the escaped character keeps \" from ending the string. A line end is not
        // stepped over, because it ends a single-line string even after a backslash, and the
        // damage of a missing quote stays within its line.
        if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') {
          ++i;  // the escaped character
        } else if (c == '"' || c == '\n') {
          close(c);
        }
        break;
      case In::literal:
        if (c == '\'' || c == '\n') close(c);
        break;
      case In::multi_basic:
        if (c == '\\') {
          // The backslash may escape a line end with the blanks around it, so the search runs to
          // the first character after them; a non-ASCII one there is the trap, and its own offset
          // is returned.
          size_t next = i + 1;
          while (next < text.size() && std::string_view(" \t\r\n").find(text[next]) != std::string_view::npos) ++next;
          if (non_ascii(next)) {
            return {next, "the TOML reader cannot take a character outside ASCII right after a backslash in a "
                          "string, or after the line end it escapes: write it as \\uXXXX"};
          }
          // With no blanks between, the escaped character is skipped, so in \"""" the first quote
          // is content and the next three close the string. Skipped blanks need no such step: they
          // are plain content.
          if (next == i + 1) ++i;  // the escaped character
        } else if (starts("\"\"\"")) {
          close_multi('"');
        }
        break;
      case In::multi_literal:
        if (starts("'''")) close_multi('\'');
        break;
      case In::bare_value:
        break;
    }
  }
  return {};
}

// The line and column (in characters, as toml++ counts them) of a byte offset.
ManifestPlace place_at(const std::string& text, size_t at) {
  ManifestPlace place;
  for (size_t i = 0; i < at; ++i) {
    if (text[i] == '\n') {
      ++place.line;
      place.column = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // Counts only bytes that begin a UTF-8 character. In a line "é x" the x is at byte 3 but
      // column 3, counted from 1, since the second byte of é adds nothing.
      ++place.column;
    }
  }
  return place;
}

}  // namespace

Manifest read_manifest(const std::string& text, const std::string& shown_path, std::vector<Finding>& findings) {
  Manifest manifest;
  // Must come before the parse, since toml++ is not to be given a text with such a character in
  // it.
  if (const TomlTrap trap = toml_trap(text); !trap.message.empty()) {
    const ManifestPlace place = place_at(text, trap.at);
    findings.push_back(Finding{0, shown_path, place.line, place.column, Severity::error, trap.message});
    return manifest;
  }
  toml::table root;
  try {
    root = toml::parse(text, shown_path);
  } catch (const toml::parse_error& error) {
    const toml::source_region& source = error.source();
    findings.push_back(Finding{0, shown_path, int32_t(std::max<toml::source_index>(source.begin.line, 1)),
                               int32_t(std::max<toml::source_index>(source.begin.column, 1)), Severity::error,
                               "not TOML: " + std::string(error.description())});
    return manifest;
  }
  ManifestReader(shown_path, findings).read(root, manifest);
  return manifest;
}

// Tells a file from a fontconfig pattern by the text alone: "fonts/a" and "Arial.TTF" are files,
// "Liberation Sans" is not. Nothing checks that the file exists.
bool names_font_file(const std::string& font) {
  if (font.find('/') != std::string::npos) return true;
  // Keeps size() - 4 below from wrapping around on a shorter name.
  if (font.size() < 4) return false;
  std::string ending = font.substr(font.size() - 4);
  // Lowers ASCII letters only, so the result does not depend on the locale.
  for (char& c : ending) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  return ending == ".ttf" || ending == ".otf" || ending == ".ttc";
}
