/*
 * Builds the HTML document for one page: its picture, an absolutely positioned anchor for each
 * link, and audio controls below. link_anchor turns a link record into a rectangle clipped to the
 * canvas, which anchor_html later writes as CSS. Text passes through html_text, and file names
 * first through url_path, before page_html joins the pieces into one string.
 */
#include "tools/publish_html.h"

#include <algorithm>
#include <cstdio>

// The record's left and top edges lie just outside the clickable area, as do its right and bottom
// ones. With x_start 10, x_end 50, top 100 and bottom 120, the anchor is at 11,101 and measures 39
// by 19. Coordinates are widened to 64 bits before the arithmetic, and a link with nothing left
// after clipping gives no anchor.
std::optional<LinkAnchor> link_anchor(const LinkRecord& link, int32_t rows) {
  const int64_t left = std::max<int64_t>(int64_t(link.x_start) + 1, 0);
  const int64_t right = std::min<int64_t>(link.x_end, kCanvasWidth);
  const int64_t top = std::max<int64_t>(int64_t(link.top) + 1, 0);
  const int64_t bottom = std::min<int64_t>(link.bottom, rows);
  if (left >= right || top >= bottom) return std::nullopt;
  LinkAnchor anchor{left, top, right - left, bottom - top};
  // The underline starts at x_start itself, one pixel left of the anchor: in the example above it
  // is on row 118, from 10, 40 wide. The row comes from the unclipped bottom, so a link cut off by
  // the page's end can have an anchor and no underline.
  const int64_t row = int64_t(link.bottom) - 2;
  const int64_t start = std::max<int64_t>(link.x_start, 0);
  const int64_t end = std::min<int64_t>(link.x_end, kCanvasWidth);
  if (row >= 0 && row < rows && start < end) {
    anchor.underline = true;
    anchor.underline_row = row;
    anchor.underline_left = start;
    anchor.underline_width = end - start;
  }
  return anchor;
}

// Input bytes are taken as Latin-1 and come out as UTF-8: 0xE9 becomes 0xC3 0xA9. Control bytes,
// line breaks and tabs included, become U+FFFD. Both quote characters are escaped because results
// also go inside attributes.
std::string html_text(const std::string& bytes) {
  std::string out;
  for (const char ch : bytes) {
    const uint8_t c = uint8_t(ch);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        if (c >= 0x20 && c < 0x7F) {
          out += char(c);
        } else if (c >= 0xA0) {
          out += char(0xC0 | (c >> 6));
          out += char(0x80 | (c & 0x3F));
        } else {
          out += "\xEF\xBF\xBD";
        }
    }
  }
  return out;
}

std::string escaped_bytes(const std::string& bytes, bool (*keep)(uint8_t), const char* prefix) {
  std::string out;
  for (const char ch : bytes) {
    const uint8_t c = uint8_t(ch);
    if (keep(c)) {
      out += char(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X", unsigned(c));
      out += prefix;
      out += hex;
    }
  }
  return out;
}

// A slash is escaped too, so the name stays a single path segment; a space becomes %20.
std::string url_path(const std::string& file_name) {
  return escaped_bytes(
      file_name,
      [](uint8_t c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
               c == '_' || c == '~';
      },
      "%");
}

namespace {

std::string px(int64_t value) { return std::to_string(value) + "px"; }

std::string css_colour(Pixel p) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", pixel_red(p), pixel_green(p), pixel_blue(p));
  return text;
}

std::string anchor_html(const PublishedLink& link, size_t layer) {
  const LinkAnchor& a = link.anchor;
  std::string out = "<a";
  // A link without a file gets no href, so it still shows its underline on hover but leads
  // nowhere.
  if (!link.file.empty()) out += " href=\"" + html_text(url_path(link.file)) + "\"";
  out += " aria-label=\"" + html_text(link.target) + "\" style=\"left:" + px(a.left) + ";top:" + px(a.top) +
         ";width:" + px(a.width) + ";height:" + px(a.height) + ";z-index:" + std::to_string(layer) + "\">";
  if (a.underline) {
    // The underline is placed from the anchor's own corner, which is its containing block.
    out += "<span style=\"left:" + px(a.underline_left - a.left) + ";top:" + px(a.underline_row - a.top) +
           ";width:" + px(a.underline_width) + "\"></span>";
  }
  return out + "</a>\n";
}

// The control's name is what a screen reader announces for it.
std::string audio_html(const std::vector<std::string>& soundtrack, size_t k) {
  std::string label = "Soundtrack";
  if (soundtrack.size() > 1) {
    label += ", part ";
    label += std::to_string(k + 1);
    label += " of ";
    label += std::to_string(soundtrack.size());
  }
  return "<audio controls loop preload=\"none\" src=\"" + html_text(url_path(soundtrack[k])) + "\" aria-label=\"" +
         label + "\" style=\"display:block;width:640px\"></audio>\n";
}

}  // namespace

// The underline spans ignore the pointer, since they can reach outside their anchor and would
// otherwise widen the area that can be clicked. Layers count down from the number of links: three
// links get z-index 3, 2 and 1.
std::string page_html(const PublishedPage& page) {
  const std::string title = html_text(page.name);
  const std::string rows = px(page.rows);
  std::string out =
      "<!DOCTYPE html>\n"
      "<html>\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=640\">\n"
      "<title>" + title + "</title>\n"
      "<style>\n"
      "html, body { margin: 0; padding: 0; background: #000; }\n"
      ".page { position: relative; width: 640px; height: " + rows + "; overflow: hidden; }\n"
      ".page img { display: block; width: 640px; height: " + rows + "; image-rendering: pixelated; }\n"
      ".page a { position: absolute; display: block; }\n"
      ".page a span { position: absolute; height: 1px; background: " + css_colour(page.link_colour) +
      "; pointer-events: none; visibility: hidden; }\n"
      ".page a:hover span { visibility: visible; }\n"
      "</style>\n</head>\n<body>\n<div class=\"page\">\n"
      "<img src=\"" + html_text(url_path(page.picture)) + "\" width=\"640\" height=\"" + std::to_string(page.rows) +
      "\" alt=\"" + title + "\">\n";
  // When links overlap, the reader follows the first one: it lies on top.
  for (size_t k = 0; k < page.links.size(); ++k) out += anchor_html(page.links[k], page.links.size() - k);
  // The audio controls come after this div because it has a fixed height and hides whatever
  // overflows it.
  out += "</div>\n";
  for (size_t k = 0; k < page.soundtrack.size(); ++k) out += audio_html(page.soundtrack, k);
  return out + "</body>\n</html>\n";
}
