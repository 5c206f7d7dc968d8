// The HTML of a published page: the page's canvas as a picture, and over it the
// page's text as real, invisible text placed over the glyphs it came from, in
// reading order; each link an anchor holding its text and a box over the pixels
// where the reader's mouse follows it, with the reader's underline shown on
// hover and on keyboard focus through CSS alone. Under the picture, the
// issue's own links (help). The page is shown at 1:1, at the largest whole
// scale that fits a wide window, and shrunk to a narrow one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/canvas.h"
#include "page/document.h"
#include "publisher/site_words.h"
#include "publisher/text_layer.h"

// Canvas pixels: the anchor box [left, left + width) x [top, top + height) and
// the underline row `underline_row`, columns [underline_left, underline_left + underline_width).
struct LinkAnchor {
  int64_t left = 0, top = 0, width = 0, height = 0;
  bool underline = false;
  int64_t underline_row = 0, underline_left = 0, underline_width = 0;
};

// The reader follows a link when the mouse is strictly inside its rectangle
// (x_start < x < x_end, top < y < bottom) and underlines row bottom - 2 from
// x_start to x_end - 1, cut to columns 0 to 639 and left out off the picture.
// Both are cut to a canvas of `rows` rows; no anchor when nothing of the box is left.
std::optional<LinkAnchor> link_anchor(const LinkRecord& link, int32_t rows);

// Page bytes as HTML text: markup characters as references, bytes 0xA0 to 0xFF
// as the Latin-1 letters they are, other control bytes as U+FFFD.
std::string html_text(const std::string& bytes);

// Bytes that `keep` refuses written as `prefix` and two upper-case hex digits.
std::string escaped_bytes(const std::string& bytes, bool (*keep)(uint8_t), const char* prefix);

// A file name as a relative URL: every byte but letters, digits and "-._~" as %XX.
std::string url_path(const std::string& file_name);

struct PublishedLink {
  std::optional<LinkAnchor> anchor;  // none: no mouse position follows it, and it is only text
  std::string target;  // the page it leads to
  std::string file;    // the target's HTML file, beside the page; empty when the issue does not hold it
  std::string name;    // page bytes: what names it when no text was drawn inside it
};

struct PublishedPage {
  std::string name;
  std::string title;    // page bytes
  std::string lang;     // of the text, as a language tag
  SiteWords words = english_site_words();  // the site's own, in that language
  std::string picture;  // file name of the canvas PNG, beside the page
  int32_t rows = 0;
  Pixel link_colour = 0;
  std::vector<PublishedLink> links;  // the link records in order; earlier links lie on top
  std::vector<LayerRun> runs;        // their `link` indexes `links`
  std::vector<LayerPicture> pictures;
  std::string help_file;  // the help page's HTML file; empty when the issue has none
  std::string reader;     // the address that opens the reader on the page; empty for none
  // The soundtrack's Ogg file beside the page, empty for none: one audio
  // control under the picture, looping, never starting by itself.
  std::string soundtrack;
};

std::string page_html(const PublishedPage& page);
