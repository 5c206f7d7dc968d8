/*
 * Gives the site tests a reference to compare published pages with. The render tool runs as a
 * process and writes a PNG with a JSON description beside it; regular expressions, not a JSON
 * parser, turn that text into link and image rectangles, so they depend on its exact spacing and
 * key order. Pictures are decoded to plain RGB and compared pixel by pixel, with the result as
 * text for a failure message. A small issue with difficult page names is built from the sample's
 * library and a generated archive.
 */
#include "tests/publish/site_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "image/png_io.h"

namespace sitetest {

namespace {

// render's JSON strings: \" and \\, and every other byte as \u00XX.
std::string json_bytes(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash that ends the text has nothing to escape and is copied as it is.
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
    } else if (text[i + 1] == 'u' && i + 5 < text.size()) {
      out += char(std::strtoul(text.substr(i + 2, 4).c_str(), nullptr, 16));
      i += 5;
    } else {
      out += text[++i];
    }
  }
  return out;
}

int number_after(const std::string& text, const std::string& key) {
  std::smatch match;
  // The key goes into the pattern unescaped, so it must hold no regex characters. The first match
  // wins, and a missing key gives 0, the same as a real zero.
  if (!std::regex_search(text, match, std::regex("\"" + key + "\": (-?[0-9]+)"))) return 0;
  return std::stoi(match[1]);
}

}  // namespace

Rendered render(const std::string& dir, const std::vector<std::string>& pages, const std::string& png) {
  std::vector<std::string> args{"render"};
  args.insert(args.end(), pages.begin(), pages.end());
  args.insert(args.end(), {"--dir", dir, "-o", png, "--json", png + ".json"});
  const test::ProcessResult result = test::run_tool(args);
  // This check does not stop the function: after a failed run the parsing below still goes on.
  EXPECT_EQ(result.status, 0) << result.err;
  Rendered rendered;
  const std::string json = test::read_file(png + ".json");
  rendered.canvas_rows = number_after(json, "canvas_rows");
  std::smatch colour;
  if (std::regex_search(json, colour, std::regex("\"link_colour\": \\[([0-9]+),([0-9]+),([0-9]+)\\]"))) {
    for (int c = 0; c < 3; ++c) rendered.link_colour[c] = uint8_t(std::stoi(colour[c + 1]));
  }
  // The target group takes a backslash together with the character after it, so an escaped quote
  // does not end the string early.
  const std::regex link(
      "\\{\"top\": (-?[0-9]+), \"bottom\": (-?[0-9]+), \"x_start\": (-?[0-9]+), \"x_end\": (-?[0-9]+), "
      "\"target\": \"((?:[^\"\\\\]|\\\\.)*)\"\\}");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), link); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    rendered.links.push_back({std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), json_bytes(m[5])});
  }
  const std::regex image("\\{\"x\": (-?[0-9]+), \"y\": (-?[0-9]+), \"width\": (-?[0-9]+), \"height\": (-?[0-9]+)\\}");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), image); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    rendered.images.push_back({std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])});
  }
  return rendered;
}

Picture decode_png(const std::string& bytes) {
  PngImage image;
  std::string error;
  // The leading :: reaches the global decoder; without it the name would find this function's own
  // namespace first. Paletted images also give the empty picture.
  if (!::decode_png(bytes, &image, &error) || image.paletted) return Picture{};
  return Picture{image.width, image.height, std::move(image.rgb)};
}

std::string first_difference(const Picture& got, const Picture& want) {
  if (got.width != want.width || got.height != want.height) {
    return "size " + std::to_string(got.width) + "x" + std::to_string(got.height) + ", not " +
           std::to_string(want.width) + "x" + std::to_string(want.height);
  }
  // The loop indexes both buffers by the length of got, which relies on the size check above. At
  // width 4, i = 15 is pixel 5, reported as (1, 1).
  for (size_t i = 0; i < got.rgb.size(); i += 3) {
    if (got.rgb[i] != want.rgb[i] || got.rgb[i + 1] != want.rgb[i + 1] || got.rgb[i + 2] != want.rgb[i + 2]) {
      const size_t pixel = i / 3;
      auto rgb = [&](const Picture& p) {
        return std::to_string(p.rgb[i]) + "," + std::to_string(p.rgb[i + 1]) + "," + std::to_string(p.rgb[i + 2]);
      };
      return "pixel (" + std::to_string(pixel % size_t(got.width)) + ", " + std::to_string(pixel / size_t(got.width)) +
             ") is " + rgb(got) + ", not " + rgb(want);
    }
  }
  return "";
}

// Integer division drops the half: 10 and 13 give 11.
int centre_x(const Link& link) { return (link.x_start + link.x_end) / 2; }
int centre_y(const Link& link) { return (link.top + link.bottom) / 2; }

std::string sample_issue() { return TAVRO_ISSUE_DIR; }

const std::vector<std::string> kAwkwardPages = {
    "a b#?%&'\"<x",  // markup and URL characters
    "../up",         // would leave the site's folder
    "a/b", "a_b",    // one safe name for two pages
    "index",         // the site's own index.html
    "caf\xE9",       // a Latin-1 letter
};

void make_awkward_issue(const std::string& dir) {
  test::write_file(dir + "/library.dat", test::read_file(sample_issue() + "/library.dat"));
  std::string main = "<lcol>255,0,0>Pages with awkward names\r";
  std::vector<std::pair<std::string, std::string>> entries;
  for (const std::string& page : kAwkwardPages) {
    main += "<link=" + page + ">open this one</link>\r";
    entries.push_back({page, "This page is called " + page + "\r<link=main.tvr>back to the main page</link>\r"});
  }
  main += "<link=gone.tvr>a page the issue does not hold</link>\r";
  // main.tvr goes in last because the loop collects its links, but at the front, so it is the
  // archive's first entry.
  entries.insert(entries.begin(), {"main.tvr", main});
  test::write_file(dir + "/articles.dat", test::make_archive(entries));
}

}  // namespace sitetest
