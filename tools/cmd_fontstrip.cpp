// fontstrip: a font strip cut from a TrueType or OpenType font with FreeType
// (maker/font_strip.h).
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "base/plain_text.h"
#include "font/font.h"
#include "tools/command.h"
#include "maker/font_strip.h"

namespace {

// The whole text must be the number: for "12px" from_chars stops at the "p", short of the end, and
// the value is refused. Empty text, a leading space or plus sign and a number too big for an int
// are refused too. Both limits are allowed values.
int parse_int(const std::string& option, const std::string& text, int low, int high) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || value < low || value > high) {
    tool_fail(2, option + " needs a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                     ", not '" + text + "'");
  }
  return value;
}

struct StripCommand {
  std::string font_path;
  std::string out;
  StripOptions strip;
};

// Handed to strip_fault_message so that its advice is worded in this command's own syntax: key
// "pixels" and value 14 give "--pixels 14".
std::string option(const char* key, int value) { return std::string("--") + key + " " + std::to_string(value); }

// Takes the arguments by value and removes each option as it is read, so that only FONT should be
// left at the end. Options not given keep the defaults of StripOptions.
StripCommand parse_options(std::vector<std::string> args) {
  StripCommand command;
  StripOptions& o = command.strip;
  std::string value;
  if (!take_option(args, "--pixels", &value)) tool_fail(2, "fontstrip needs --pixels N (see 'tavro-tool fontstrip --help')");
  o.pixels = parse_int("--pixels", value, 1, 255);
  if (!take_option(args, "--height", &value)) tool_fail(2, "fontstrip needs --height H (see 'tavro-tool fontstrip --help')");
  o.height = parse_int("--height", value, 2, kStripRows);
  if (!take_option(args, "--out", &command.out)) tool_fail(2, "fontstrip needs --out STRIP.pcx (see 'tavro-tool fontstrip --help')");
  // Must come after --height, which is its upper limit: with --height 20 a baseline of 20 passes
  // and 21 is refused.
  if (take_option(args, "--baseline", &value)) o.baseline = parse_int("--baseline", value, 1, o.height);
  if (take_option(args, "--stride", &value)) {
    // Compared as text, so "02048" is refused and the stoi below cannot fail.
    if (value != "2048" && value != "2100") tool_fail(2, "--stride is 2048 or 2100, not '" + value + "'");
    o.stride = std::stoi(value);
  }
  if (take_option(args, "--first", &value)) o.first = parse_int("--first", value, kFirstMarkedCode, 255);
  if (take_option(args, "--encoding", &value)) {
    if (value != "latin1" && value != "cp437") tool_fail(2, "--encoding is latin1 or cp437, not '" + value + "'");
    o.cp437 = value == "cp437";
  }
  // This option has no value, so it is searched for here and not with take_option. One occurrence
  // is removed; a second would stay behind and be refused as unknown.
  auto solid = std::find(args.begin(), args.end(), "--solid");
  if (solid != args.end()) {
    o.solid = true;
    args.erase(solid);
  }
  for (const auto& a : args) {
    // rfind from position 0 matches only at the start, so this asks whether the argument begins
    // with two dashes.
    if (a.rfind("--", 0) == 0) tool_fail(2, "unknown option '" + a + "' (see 'tavro-tool fontstrip --help')");
  }
  if (args.size() != 1) tool_fail(2, "fontstrip needs one FONT file (see 'tavro-tool fontstrip --help')");
  command.font_path = args[0];
  return command;
}

// Writes the strip before it warns. Glyphs that are cut or left out do not stop the command: the
// picture is still made, the warnings go to standard error and the exit status is 0.
int run_fontstrip(const std::vector<std::string>& args) {
  const StripCommand command = parse_options(args);
  const std::string font = read_file_or_fail(command.font_path);
  FontStrip strip;
  std::string error;
  // A font that gives no strip ends the command with status 1 before the output file is touched.
  if (!make_font_strip(font, command.strip, &strip, &error)) tool_fail(1, command.font_path + " " + error);
  write_file_or_fail(command.out, strip.pcx);
  std::printf("%s\n", strip.fits.c_str());
  StripMend mend;
  // The advice is worked out only when there are faults, since largest_whole_pixels has to go back
  // to the font for it; without faults the loop below prints nothing and never uses it.
  if (!strip.faults.empty()) mend = {largest_whole_pixels(font, command.strip), strip.whole_baseline};
  // The fixed list sets the order of the warnings and gives at most one for each kind, with all of
  // its letters together.
  for (const GlyphFault fault : {GlyphFault::cut_above, GlyphFault::cut_below, GlyphFault::left_out}) {
    if (strip.faults.of(fault).empty()) continue;
    const std::string message = strip_fault_message("the strip", fault, strip.faults.of(fault), "", command.strip,
                                                    strip.last_fit, mend, option);
    // A font has no lines or columns, so both are 0, which keeps the line in the shape of the
    // findings that check prints.
    std::fprintf(stderr, "%s:0:0: warning: %s\n", escaped(command.font_path).c_str(), message.c_str());
  }
  return 0;
}

const CommandRegistration fontstrip_command({
    "fontstrip", "make a font strip from a TrueType or OpenType font",
    "usage: tavro-tool fontstrip FONT --pixels N --height H --out STRIP.pcx [options]\n"
    "Renders codes 20 to 255 of FONT at N pixels a em into a 60-row strip picture\n"
    "with a grey palette: row 0 holds a marker (value 1) after each glyph, so code\n"
    "20 + k is the k-th glyph; ink lies in rows 1 to H - 1. Each glyph is as wide as\n"
    "the character's advance; ink outside that cell is cut. Codes the font has no\n"
    "character for get width 0. Only the first 2040 columns hold glyphs: the tool\n"
    "prints which codes fit (\"codes 20..196 fit; 197..255 left out\"). Code 255 is\n"
    "always left out: it follows the last marker, so it measures negative.\n"
    "Each glyph is measured with FreeType: a warning on standard error names the\n"
    "letters whose ink lies above row 1 or below row H - 1 (cut off), and those\n"
    "left out for want of room, with the largest smaller --pixels that has none\n"
    "(and the --baseline that keeps every row whole at N, when one does).\n"
    "\n"
    "options:\n"
    "  --pixels N         the em size in pixels (1 to 255)\n"
    "  --height H         glyph rows including row 0 (2 to 60)\n"
    "  --out STRIP.pcx    the picture to write (whole or not at all)\n"
    "  --baseline B       the first strip row below the baseline, where descenders\n"
    "                     begin (1 to H; default 1 + the font's ascent, at most H)\n"
    "  --stride 2048|2100 bytes a strip row (default 2048)\n"
    "  --solid            one ink value (255) where coverage is at least half;\n"
    "                     the default keeps coverage 0 to 255\n"
    "  --first CODE       the first code with a glyph (default 32); codes 20 to\n"
    "                     CODE - 1 get width 0\n"
    "  --encoding latin1|cp437\n"
    "                     the characters of codes 128 to 255 (default latin1);\n"
    "                     codes below 128 are ASCII\n",
    run_fontstrip});

}  // namespace
