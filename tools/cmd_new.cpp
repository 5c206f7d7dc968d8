// new: a working issue to start from, in a new or empty folder.
#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "page/library_fonts.h"
#include "tools/command.h"
#include "maker/font_lookup.h"
#include "maker/font_strip.h"
#include "maker/issue_manifest.h"
#include "maker/page_source.h"
#include "image/png_io.h"
#include "system/file_names.h"

namespace {

namespace fs = std::filesystem;

// Checked against the converted title, where a letter takes one byte, so "é" counts once although
// it is two bytes in UTF-8.
constexpr size_t kLongestTitle = 50;  // characters of Arial Large that fit the page's width

// The fonts of a new issue, in the order of kLibraryFonts: patterns of fonts
// Debian ships (fonts-liberation2, fonts-dejavu-core), the sample issue's.
// Their sizes are chosen from the files found, as the sample's were.
struct NewFont {
  // Goes both to the font lookup and into the manifest as the font's value; the file found for it
  // is not what the manifest names.
  const char* pattern;
  bool solid;
};
// An index means the same font here, in kLibraryFonts and in the files and sizes arrays of
// run_new, so a change of order in one table has to be made in the other.
constexpr NewFont kNewFonts[kLibraryFontCount] = {
    {"Liberation Sans", false}, {"Liberation Sans:bold", true}, {"Liberation Sans:bold", true},
    {"Liberation Sans", false}, {"Liberation Sans", false},     {"DejaVu Sans Mono", true},
};

// The largest size at which every Latin-1 letter of the font lies whole in
// the reader's rows of it and in its strip.
StripOptions whole_size(int font, const std::string& file) {
  // Height, stride and solid are set here as the limits of the search. The pixels and baseline
  // that manifest() writes later are left to choose_whole_size, which gets the options by pointer.
  StripOptions options;
  options.height = kLibraryFonts[font].height;
  // The stride belongs to the strip and not to the font, hence the second lookup through the
  // font's strip index.
  options.stride = kLibraryStrips[kLibraryFonts[font].strip].stride;
  options.solid = kNewFonts[font].solid;
  std::string why;
  if (!choose_whole_size(read_file_or_fail(file), &options, &why)) {
    tool_fail(2, "the font file " + file + " " + why + " (for \"" + kLibraryFonts[font].name + "\")");
  }
  return options;
}

// Streaming a toml::value lets the library do the quoting and escaping, so a title with a quote
// mark or a backslash still gives valid TOML.
std::string toml_text(const std::string& text) {
  std::ostringstream out;
  out << toml::value<std::string>(text);
  return out.str();
}

std::string manifest(const std::string& title, const std::string files[kLibraryFontCount],
                     const StripOptions sizes[kLibraryFontCount]) {
  std::string text =
      "# The sources of an issue, made into library.dat and articles.dat by\n"
      "# 'tavro-tool build' (see 'tavro-tool build --help').\n"
      "title = " + toml_text(title) + "\n"
      "# The picture shown while a page loads: 320 x 200, PNG or PCX.\n"
      "loading = \"loading.png\"\n"
      "# Pages (UTF-8 or Latin-1 text) and pictures (PNG, JPEG, PCX); the reader opens main.tvr.\n"
      "pages = \"pages\"\n"
      "pictures = \"pictures\"\n"
      "\n"
      "# The six fonts pages name in <font>NAME<>. font: a font file (relative to this\n"
      "# folder) or a fontconfig pattern; pixels: the em size; height: the strip's rows\n"
      "# (at most the font's line height in the reader); baseline: the first row below\n"
      "# the letters' base line (default: from the font); solid = true: one ink value\n"
      "# (for the fonts the reader draws unblended: Large, Arial Straight, Dos), false:\n"
      "# coverage, blended. Each size is the largest at which every Latin-1 letter\n"
      "# (codes 32 to 254: no strip holds 255) lies whole in the rows and the strip.\n";
  for (int i = 0; i < kLibraryFontCount; ++i) {
    const StripOptions& size = sizes[i];
    // The name is quoted because one such as Arial Large has a space, which a bare TOML key cannot
    // hold.
    text += std::string("\n[fonts.\"") + kLibraryFonts[i].name + "\"]\n";
    // The path stands behind a '#', so to a TOML parser it is a comment, and the pattern alone is
    // the value.
    text += "font = " + toml_text(kNewFonts[i].pattern) + "  # now " + files[i] + "\n";
    text += "pixels = " + std::to_string(size.pixels) + "\n";
    text += "height = " + std::to_string(size.height) + "\n";
    text += "baseline = " + std::to_string(size.baseline) + "\n";
    if (size.solid) text += "solid = true\n";
    // The key is written just for a stride other than 2048, so a font without it has to mean 2048.
    if (kLibraryStrips[kLibraryFonts[i].strip].stride != 2048) {
      text += "stride = " + std::to_string(kLibraryStrips[kLibraryFonts[i].strip].stride) + "\n";
    }
  }
  return text;
}

std::string lines(const std::vector<std::string>& page) {
  std::string text;
  for (const std::string& line : page) text += line + "\n";
  return text;
}

// The title goes in unescaped, which is why run_new refuses '<' and line breaks first. The styles
// title, text and link are defined here, and the article and help pages use title and text without
// defining them, so those pages rely on this one being loaded before.
std::string main_page(const std::string& title) {
  return lines({
      "<bcol>16,24,44><lcol>255,214,120><background>64,64,tile.pcx<>",
      "<newstyle=title,Arial Large,255,214,120><newstyle=text,Arial,225,228,235><newstyle=link,Arial,130,200,255>",
      "<font>Arial Large<><style=title><center>" + title,
      "<font>Arial<><style=text>",
      "",
      "  Contents",
      "",
      "  <style=link><link=article.tvr>A first article</link><pos=200><style=text>a page with a picture",
      "  <style=link><link=help.tvr>Help</link><pos=200><style=text>the reader's keys (F1 opens it too)",
      "",
      "  This is the issue's first page, pages/main.tvr. Change the pages and the",
      "  pictures, then make the archives again with",
      "<font>Dos<><col>150,230,150>      tavro-tool build",
      "<font>Arial<><style=text>  and open build/ with the reader.",
  });
}

// The empty lines after the picture's tag make room for its 160 rows, so that the text begins
// below it. The size in the tag, and in the copy of it shown as text, is the one article_picture
// draws; change them together.
std::string article_page() {
  return lines({
      "<bcol>16,24,44><lcol>255,214,120>",
      "<font>Arial Large<><style=title> A first article",
      "<font>Arial<><style=text>",
      "<img>320,160,picture.pcx,CENTER>",
      "", "", "", "", "", "", "", "", "", "", "", "",
      "  The picture above is pictures/picture.png, which the build turns into",
      "  picture.pcx. Its tag gives the size, the name and the place:",
      "<font>Dos<><col>150,230,150>  <itag><img>320,160,picture.pcx,CENTER></itag>",
      "<font>Arial<><style=text>  Right click or press Esc to go back.",
  });
}

std::string help_page() {
  return lines({
      "<bcol>30,24,14><lcol>255,214,120>",
      "<font>Arial Large<><style=title> Help",
      "<font>Arial<><style=text>",
      "  Left click<pos=200>follow the underlined link",
      "  Right click, Esc<pos=200>go back (on the first page: end the reader)",
      "  Wheel, Up, Down<pos=200>scroll",
      "  Page Up, Page Down<pos=200>scroll fast",
      "  Home, End<pos=200>top or bottom of the page",
      "  F1<pos=200>this help",
      "  F8, Alt + Enter<pos=200>window or full screen",
      "  Ctrl + S<pos=200>save the whole page as a JPEG picture",
  });
}

// Channels run from 0 to 255 but stay fractional, so rounding happens once, in draw_png.
struct Rgb {
  double r, g, b;
};

// Linear for each channel: t = 0 gives a, t = 1 gives b, and 20 to 230 at t = 0.5 gives 125. t is
// not clamped.
Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// A picture drawn pixel by pixel, as a PNG.
template <typename Draw>
std::string draw_png(int width, int height, Draw draw) {
  std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Dividing by the size less one makes both coordinates run from 0 to 1 with both ends
      // included, so the last of 320 columns is exactly 319 / 319 = 1. A width or height of 1
      // would divide by zero.
      const Rgb p = draw(double(x) / (width - 1), double(y) / (height - 1));
      uint8_t* out = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
      // Clamping comes before the cast because a value outside 0 to 255 would not survive the
      // conversion to a byte.
      out[0] = uint8_t(std::lround(std::clamp(p.r, 0.0, 255.0)));
      out[1] = uint8_t(std::lround(std::clamp(p.g, 0.0, 255.0)));
      out[2] = uint8_t(std::lround(std::clamp(p.b, 0.0, 255.0)));
    }
  }
  std::string png, error;
  if (!encode_png_rgb(width, height, rgb.data(), &png, &error)) tool_fail(2, "cannot draw a picture: " + error);
  return png;
}

// A dusk sky over hills, framed.
std::string loading_picture() {
  // Sky, hills and frame are painted in that order and the last match wins, so the frame lies over
  // both. The size is the 320 x 200 that the manifest's text asks for.
  return draw_png(320, 200, [](double x, double y) {
    Rgb p = mix({20, 30, 70}, {230, 140, 90}, y);
    // y grows downwards, so the hills are what lies below a wavy line that swings between 0.62 and
    // 0.78 of the height.
    if (y > 0.7 + 0.08 * std::sin(x * 9.0)) p = {24, 40, 36};
    // At 320 x 200 these limits give a frame of four columns at the sides and three rows at top
    // and bottom.
    if (x < 0.01 || x > 0.99 || y < 0.015 || y > 0.985) p = {255, 214, 120};
    return p;
  });
}

// A quiet texture that tiles without seams.
std::string tile_picture() {
  // The wave makes one full turn across the width and one down the height, so opposite edges have
  // the same colours and copies join.
  return draw_png(64, 64, [](double x, double y) {
    const double wave = std::sin(x * 2 * std::numbers::pi) * std::cos(y * 2 * std::numbers::pi);
    // Moves the wave from -1..1 to the 0..1 that mix() expects; a wave of 0 gives the middle
    // colour, 18, 28, 51.
    return mix({14, 22, 42}, {22, 34, 60}, 0.5 + 0.5 * wave);
  });
}

// A sun over the sea.
std::string article_picture() {
  return draw_png(320, 160, [](double x, double y) {
    // The horizon is at 0.6, and each part is stretched to its own 0 to 1: y = 0.3 is halfway down
    // the sky, y = 0.8 halfway down the sea.
    Rgb p = y < 0.6 ? mix({40, 70, 140}, {250, 180, 110}, y / 0.6) : mix({30, 60, 110}, {10, 20, 50}, (y - 0.6) / 0.4);
    // The picture is twice as wide as high, so doubling dx makes the disc round: its radius of 0.2
    // is about 32 pixels both ways.
    const double dx = (x - 0.5) * 2.0, dy = (y - 0.5) * 1.0;
    if (dx * dx + dy * dy < 0.04 && y < 0.6) p = {255, 220, 140};
    // The glitter narrows from 0.12 either side of the middle at the horizon to nothing at the
    // bottom. It is cut into bands of 1/80 of the height, one in three painted: y = 0.61 gives 48
    // and is painted, y = 0.63 gives 50 and is not.
    if (y >= 0.6 && std::fabs(x - 0.5) < 0.12 * (1 - (y - 0.6) / 0.4) && int(y * 80) % 3 == 0) p = {250, 200, 120};
    return p;
  });
}

// Checks the arguments, finds the fonts and builds the contents of all files in memory before it
// touches the disk, so a failure in those steps leaves nothing behind.
int run_new(const std::vector<std::string>& given) {
  std::vector<std::string> args = given;
  std::string title = "A New Issue";
  take_option(args, "--title", &title);
  for (const std::string& arg : args) {
    if (arg.size() > 1 && arg[0] == '-') tool_fail(2, "unknown option " + arg + " (see 'tavro-tool new --help')");
  }
  if (args.size() != 1) tool_fail(2, "new needs one DIR (see 'tavro-tool new --help')");
  const fs::path dir = utf8_path(args[0]);

  const ConvertedPage title_text = convert_page_source(title);
  if (!title_text.errors.empty() || title.find_first_of("<\r\n") != std::string::npos || title.empty()) {
    tool_fail(2, "the title is one line of Latin-1 letters without '<' (it is the main page's heading)");
  }
  if (title_text.bytes.size() > kLongestTitle) {
    tool_fail(2, "the title has more than " + std::to_string(kLongestTitle) + " letters; the main page shows it on one line");
  }
  std::error_code error;
  // A path that does not exist passes. The overloads with an error code do not throw, and a folder
  // that cannot be listed counts as not empty and is refused.
  if (fs::exists(dir, error) && (!fs::is_directory(dir, error) || !fs::is_empty(dir, error))) {
    tool_fail(2, args[0] + " is not an empty folder; 'tavro-tool new' makes an issue in a new or empty one");
  }
  FontLookup fonts;
  std::string files[kLibraryFontCount];
  for (int i = 0; i < kLibraryFontCount; ++i) {
    std::string why;
    if (!fonts.find(kNewFonts[i].pattern, &files[i], &why)) {
      tool_fail(2, std::string("the font \"") + kNewFonts[i].pattern + "\" " + why +
                       " (Debian's fonts-liberation2 and fonts-dejavu-core have the fonts; scripts/deps.sh installs them)");
    }
  }
  StripOptions sizes[kLibraryFontCount];
  for (int i = 0; i < kLibraryFontCount; ++i) sizes[i] = whole_size(i, files[i]);
  // The pictures and the manifest are made while this list is filled, so a failed drawing ends the
  // tool before the folders exist.
  const std::vector<std::pair<std::string, std::string>> made = {
      {kManifestFile, manifest(title, files, sizes)}, {"pages/main.tvr", main_page(title)},
      {"pages/article.tvr", article_page()},          {"pages/help.tvr", help_page()},
      {"loading.png", loading_picture()},             {"pictures/tile.png", tile_picture()},
      {"pictures/picture.png", article_picture()},
  };
  // Makes DIR itself too when it is missing, and an existing folder is no error. The second call
  // is skipped after a failure so that the first error is the one reported.
  fs::create_directories(dir / "pages", error);
  if (!error) fs::create_directories(dir / "pictures", error);
  if (error) tool_fail(2, "cannot make the folders of " + args[0] + ": " + error.message());
  for (const auto& [name, bytes] : made) write_file_or_fail(utf8_text(dir / utf8_path(name)), bytes);
  std::printf("made an issue in %s: build it with 'tavro-tool build %s', then run the reader in %s/build\n",
              args[0].c_str(), args[0].c_str(), args[0].c_str());
  return 0;
}

// The default title and the limit of 50 are typed out in this text, so a change in run_new or
// kLongestTitle has to be repeated here.
const CommandRegistration new_command({
    "new", "make a working issue to start from",
    "usage: tavro-tool new DIR [--title TEXT]\n"
    "Makes the sources of an issue in DIR, a new or empty folder: issue.toml with\n"
    "the six fonts (fontconfig patterns of fonts Debian ships in fonts-liberation2\n"
    "and fonts-dejavu-core, each checked to be there, at the largest size at which\n"
    "every Latin-1 letter lies whole in the reader's rows of the font and in its\n"
    "strip), pages/main.tvr with the title and a contents link to pages/article.tvr,\n"
    "which shows a picture, pages/help.tvr (F1), and the pictures drawn by the tool:\n"
    "loading.png and, in pictures/, the background tile and the article's picture.\n"
    "'tavro-tool build DIR' makes it into DIR/build/library.dat and\n"
    "DIR/build/articles.dat.\n"
    "  --title TEXT   the main page's heading (default \"A New Issue\"), Latin-1\n"
    "                 letters, at most 50\n"
    "Exit status: 0 when made, 2 when DIR is not empty or a font is missing (nothing\n"
    "is written then).\n",
    run_new});

}  // namespace
