/*
 * Builds a page's HTML as one string, from a single PublishedPage. For the text layer, the runs
 * are grouped into lines, LayerWriter sorts runs, pictures and textless links by position, and its
 * rows method hands them out in stretches around the heading, marking what it has written so that
 * nothing comes out twice. Positions are written as canvas pixels in CSS variables, which the
 * style sheet multiplies by one unit, --u, so scaling needs no script. Page bytes pass through
 * html_text; file names pass through url_path first.
 */
#include "publisher/publish_html.h"

#include <algorithm>
#include <cstdio>

std::optional<LinkAnchor> link_anchor(const LinkRecord& link, int32_t rows) {
  // The strict comparisons become a half-open range: x_start 10 and x_end 20 leave columns 11 to
  // 19, so left is 11 and the width 9. Widening comes before the + 1, so the largest 32-bit
  // coordinate does not overflow.
  const int64_t left = std::max<int64_t>(int64_t(link.x_start) + 1, 0);
  const int64_t right = std::min<int64_t>(link.x_end, kCanvasWidth);
  const int64_t top = std::max<int64_t>(int64_t(link.top) + 1, 0);
  const int64_t bottom = std::min<int64_t>(link.bottom, rows);
  if (left >= right || top >= bottom) return std::nullopt;
  LinkAnchor anchor{left, top, right - left, bottom - top};
  // The underline is cut to the picture separately from the box. With bottom 50 it lies on row 48,
  // so on a 40-row picture the box survives, cut at row 40, but has no underline. It also starts
  // at x_start itself, one column left of the box.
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

std::string html_text(const std::string& bytes) {
  std::string out;
  for (const char ch : bytes) {
    // char may be signed; without the cast, bytes from 0x80 up would be negative and miss the
    // range checks below.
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
          // Two bytes of UTF-8: 0xE9 becomes 0xC3 0xA9.
          out += char(0xC0 | (c >> 6));
          out += char(0x80 | (c & 0x3F));
        } else {
          // U+FFFD in UTF-8. Tabs and line breaks end here too, as do 0x7F to 0x9F.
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
      // Two digits and the terminator fit in the buffer; with the prefix % a space comes out as
      // %20.
      std::snprintf(hex, sizeof hex, "%02X", unsigned(c));
      out += prefix;
      out += hex;
    }
  }
  return out;
}

std::string url_path(const std::string& file_name) {
  return escaped_bytes(
      file_name,
      [](uint8_t c) {
        // Plain ranges, so the answer does not depend on the locale. A slash is refused as well,
        // which keeps the name a single path segment.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
               c == '_' || c == '~';
      },
      "%");
}

namespace {

// Wider windows show the page at 2, 3... times up to this scale, in whole pixels.
constexpr int kLargestScale = 16;
// The text layer's monospace letters are about this many ems wide, which sizes
// each run to the width the reader drew it at.
constexpr double kLayerLetterWidth = 0.6;

// Four significant digits. CSS needs a full stop as the decimal point, so this relies on a C
// locale that writes one.
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

std::string css_colour(Pixel p) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", pixel_red(p), pixel_green(p), pixel_blue(p));
  return text;
}

// A box in canvas pixels, for the style sheet to scale.
std::string box(int64_t x, int64_t y, int64_t width, int64_t height) {
  std::string out = "--x:";
  out += std::to_string(x);
  out += ";--y:";
  out += std::to_string(y);
  out += ";--w:";
  out += std::to_string(width);
  out += ";--h:";
  out += std::to_string(height);
  return out;
}

// The unit --u is 1px by default, a fraction in a body narrower than 640 px (0.5px at 320) and a
// whole number of pixels from 1280 px up. Between 640 and 1279 px the page stays at 1:1.
std::string style_sheet(Pixel link_colour) {
  std::string out =
      "html, body { margin: 0; padding: 0; background: #000; }\n"
      "body { container: site / inline-size; }\n"
      // What lies under the page (the soundtrack's control, the links)
      // is as wide as the page at every scale.
      ".page, .sound, .chrome { --u: 1px; }\n"
      ".page { position: relative; width: calc(640 * var(--u)); height: calc(var(--rows) * var(--u));"
      " margin: 0 auto; overflow: hidden; }\n"
      ".sound { display: block; width: calc(640 * var(--u)); margin: 0 auto; }\n"
      ".page img { display: block; width: 100%; height: 100%; image-rendering: pixelated; }\n"
      // Shrunk, whole pixels would drop rows and columns of letters: smoothed instead.
      "@container site (max-width: 639.98px) { .page, .sound, .chrome { --u: calc(100cqw / 640); }"
      " .page img { image-rendering: auto; } }\n";
  // The rules have equal weight, so the last that matches wins and the scales must rise: a 2000 px
  // body matches 1280 and 1920 and ends at 3px.
  for (int scale = 2; scale <= kLargestScale; ++scale) {
    out += "@container site (min-width: ";
    out += std::to_string(640 * scale);
    out += "px) { .page, .sound, .chrome { --u: ";
    out += std::to_string(scale);
    out += "px; } }\n";
  }
  // The layer and its blocks have no height, so headings and line breaks take up no room and the
  // spans are placed absolutely. Text inside a link, pictures and underlines let the pointer
  // through, which leaves the hit box alone to decide where a link can be clicked.
  out +=
      ".text { position: absolute; left: 0; top: 0; width: 100%; height: 0; }\n"
      ".text > * { margin: 0; height: 0; font: inherit; }\n"
      ".text span { position: absolute; left: calc(var(--x) * var(--u)); top: calc(var(--y) * var(--u));"
      " width: calc(var(--w) * var(--u)); height: calc(var(--h) * var(--u)); }\n"
      // Over the glyphs, sized to them, and never seen: the picture shows them.
      ".text .t { width: auto; white-space: pre; color: transparent; font: calc(var(--h) * var(--u)) / 1 monospace;"
      " transform: scaleX(var(--s)); transform-origin: 0 0; }\n"
      ".text .t::selection { color: transparent; }\n"
      ".text a .t, .text .pic, .text .u { pointer-events: none; }\n"
      ".text .u { height: var(--u); background: " + css_colour(link_colour) + "; visibility: hidden; }\n"
      ".text a:hover .u, .text a:focus .u { visibility: visible; }\n"
      ".text a:focus { outline: none; }\n"
      ".unseen { position: absolute; width: 1px; height: 1px; overflow: hidden; clip-path: inset(50%);"
      " white-space: nowrap; }\n"
      ".chrome { width: calc(640 * var(--u)); box-sizing: border-box; margin: 0 auto; padding: 8px 2px;"
      " font: 14px sans-serif; color: #e6e6e6; }\n"
      ".chrome a { color: #9cd0ff; }\n";
  return out;
}

// What the text layer holds, in reading order.
struct Item {
  enum Kind { run, picture, bare_link } kind = run;
  // The sort key: row first, then column.
  int64_t y = 0, x = 0;
  // Set for a run only; points into the lines given to LayerWriter.
  const LayerRun* text = nullptr;
  std::string alternative;  // a picture's
  // Set for a picture only; points into the page's pictures.
  const LayerPicture* place = nullptr;
  int link = -1;  // an anchored link it lies in (a run) or stands for (a bare link)
};

// Keeps a reference to the page and pointers into the page and the lines, so both must outlive it.
class LayerWriter {
 public:
  LayerWriter(const PublishedPage& page, const std::vector<LayerLine>& lines) : page_(page) {
    // A link with a run gets its anchor written when that run is reached. A link with none would
    // never be reached, so it is given a bare_link item further down.
    std::vector<bool> has_text(page.links.size(), false);
    for (const LayerLine& line : lines) {
      for (const LayerRun& run : line.runs) {
        // A run whose link has no anchor is stored with -1 and so comes out as plain text.
        Item item{Item::run, run.y, run.x, &run, "", nullptr, anchored(run.link) ? run.link : -1};
        if (item.link >= 0) has_text[size_t(item.link)] = true;
        items_.push_back(item);
      }
    }
    for (const LayerPicture& picture : page.pictures) {
      items_.push_back({Item::picture, picture.y, picture.x, nullptr, picture_text(picture, lines), &picture, -1});
    }
    for (size_t k = 0; k < page.links.size(); ++k) {
      if (!anchored(int(k)) || has_text[k]) continue;
      const LinkAnchor& a = *page.links[k].anchor;
      items_.push_back({Item::bare_link, a.top, a.left, nullptr, "", nullptr, int(k)});
    }
    // Stable, so items at the same place keep the order they were added in: runs, then pictures,
    // then bare links.
    std::stable_sort(items_.begin(), items_.end(),
                     [](const Item& a, const Item& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    // Indexed like the sorted items, so items_ must not be reordered or grown after this.
    done_.assign(items_.size(), false);
  }

  // The items whose row is in [from, to) that no earlier call wrote, anchors
  // with all their text; empty when there are none.
  std::string rows(int64_t from, int64_t to) {
    std::string out;
    // Line breaks are only put between rows of the same call, so no block opens with one.
    last_y_.reset();
    for (size_t i = 0; i < items_.size(); ++i) {
      if (done_[i] || items_[i].y < from || items_[i].y >= to) continue;
      // The first item reached writes the whole anchor, even beyond the range. With runs on rows
      // 100 and 116, a call for [100, 101) writes both, and the next call finds the second one
      // done.
      if (items_[i].link >= 0) {
        if (items_[i].kind == Item::run) {
          // The break goes in front of the anchor instead of inside it; setting last_y_ here keeps
          // item from adding another for the same row.
          if (last_y_ && *last_y_ != items_[i].y) out += "<br>";
          last_y_ = items_[i].y;
        }
        out += anchor(items_[i].link);
      } else {
        out += item(i);
      }
    }
    return out;
  }

 private:
  // Also refuses -1 and indexes past the end, so a link that passes can be used to index
  // page_.links and its anchor read.
  bool anchored(int link) const {
    return link >= 0 && size_t(link) < page_.links.size() && page_.links[size_t(link)].anchor.has_value();
  }

  std::string item(size_t i) {
    done_[i] = true;
    const Item& it = items_[i];
    if (it.kind == Item::picture) {
      const LayerPicture& p = *it.place;
      return "<span class=\"pic\" role=\"img\" aria-label=\"" + html_text(it.alternative) + "\" style=\"" +
             box(p.x, p.y, p.width, p.height) + "\"></span>";
    }
    // The anchor's own hit box is all there is to show; the item only had to be marked as done.
    if (it.kind == Item::bare_link) return "";
    const LayerRun& run = *it.text;
    std::string out;
    if (last_y_ && *last_y_ != run.y) out += "<br>";
    last_y_ = run.y;
    // The width the run would have unscaled, in canvas pixels. Ten letters at height 16 give 0.6 *
    // 16 * 10 = 96; drawn 80 wide by the reader, they get a scale of 0.8333. Counting bytes is
    // right because html_text writes one character for each.
    const double natural = kLayerLetterWidth * double(std::max<int64_t>(run.height, 1)) * double(run.text.size());
    out += "<span class=\"t\" style=\"--x:" + std::to_string(run.x) + ";--y:" + std::to_string(run.y) +
           ";--h:" + std::to_string(run.height) + ";--s:" +
           number(double(std::max<int64_t>(run.width, 1)) / natural) + "\">" + html_text(run.text) + "</span>";
    return out;
  }

  // Needs a link that passed anchored. The hit boxes' z-index falls as k rises: of three links the
  // first gets 3 and the last 1.
  std::string anchor(int k) {
    const PublishedLink& link = page_.links[size_t(k)];
    const LinkAnchor& a = *link.anchor;
    std::string inside, text;
    for (size_t i = 0; i < items_.size(); ++i) {
      if (done_[i] || items_[i].link != k) continue;
      // Raw bytes, gathered only to tell below whether the link has any visible text.
      if (items_[i].kind == Item::run) text += items_[i].text->text;
      inside += item(i);
    }
    std::string out = "<a";
    // Without a file the anchor is written with no href: it keeps its text and box but leads
    // nowhere.
    if (!link.file.empty()) out += " href=\"" + html_text(url_path(link.file)) + "\"";
    // Blank text would leave a screen reader nothing to announce, so the link's name stands in.
    if (trimmed(text).empty()) out += " aria-label=\"" + html_text(link.name) + "\"";
    out += ">";
    // When links overlap, the reader follows the first one: it lies on top.
    out += "<span class=\"hit\" style=\"" + box(a.left, a.top, a.width, a.height) +
           ";z-index:" + std::to_string(page_.links.size() - size_t(k)) + "\"></span>";
    if (a.underline) {
      out += "<span class=\"u\" style=\"" + box(a.underline_left, a.underline_row, a.underline_width, 1) + "\"></span>";
    }
    return out + inside + "</a>";
  }

  const PublishedPage& page_;
  std::vector<Item> items_;
  std::vector<bool> done_;
  // The row of the last run written in the current rows call, none before the first. Pictures and
  // bare links leave it alone.
  std::optional<int64_t> last_y_;
};

std::string text_layer(const PublishedPage& page) {
  // Must stay alive as long as the writer, whose items point into it.
  const std::vector<LayerLine> lines = reading_lines(page.runs);
  LayerWriter writer(page, lines);
  // The heading is the first line that says something; what lies above it
  // (blanks, pictures) comes first, on its own.
  std::optional<int64_t> heading_row;
  for (const LayerLine& line : lines) {
    if (!trimmed(line_text(line)).empty()) {
      heading_row = line.y;
      break;
    }
  }
  std::string out = "<div class=\"text\">\n";
  // With no readable line, the title becomes a heading for screen readers only, and all items go
  // into one block.
  if (!heading_row) {
    out += "<h1 class=\"unseen\">" + html_text(page.title) + "</h1>\n";
    const std::string all = writer.rows(INT64_MIN, INT64_MAX);
    if (!all.empty()) out += "<div>" + all + "</div>\n";
    return out + "</div>\n";
  }
  // The three calls go from top to bottom and their ranges meet without overlap: for a heading on
  // row 40 they end at 40, cover [40, 41) and start at 41.
  const std::string above = writer.rows(INT64_MIN, *heading_row);
  if (!above.empty()) out += "<div>" + above + "</div>\n";
  // A picture or bare link on exactly this row goes into the heading as well.
  out += "<h1>" + writer.rows(*heading_row, *heading_row + 1) + "</h1>\n";
  const std::string below = writer.rows(*heading_row + 1, INT64_MAX);
  if (!below.empty()) out += "<div>" + below + "</div>\n";
  return out + "</div>\n";
}

// The issue's own links, outside the page picture.
std::vector<std::string> chrome_items(const PublishedPage& page) {
  std::vector<std::string> items;
  if (!page.help_file.empty()) {
    items.push_back("<a href=\"" + html_text(url_path(page.help_file)) + "\">" + html_text(page.words.help) + "</a>");
  }
  // An address rather than a file name, so it is only escaped for HTML; url_path would encode its
  // colons and slashes too.
  if (!page.reader.empty()) {
    items.push_back("<a href=\"" + html_text(page.reader) + "\">" + html_text(page.words.open_reader) + "</a>");
  }
  return items;
}

// The control's name is what a screen reader announces for it.
std::string audio_html(const std::string& soundtrack, const std::string& name) {
  // The preload value asks the browser not to fetch the sound before it is played.
  return "<audio class=\"sound\" controls loop preload=\"none\" src=\"" + html_text(url_path(soundtrack)) +
         "\" aria-label=\"" + html_text(name) + "\"></audio>\n";
}

}  // namespace

// The picture's alt is empty because the text layer speaks for it. The style sheet multiplies
// --rows by the unit to get the page's height: 480 rows at scale 2 are 960 px.
std::string page_html(const PublishedPage& page) {
  std::string out =
      "<!DOCTYPE html>\n"
      "<html lang=\"" + html_text(page.lang) + "\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>" + html_text(page.title) + "</title>\n"
      "<style>\n" + style_sheet(page.link_colour) + "</style>\n</head>\n<body>\n<main>\n"
      "<div class=\"page\" style=\"--rows:" + std::to_string(page.rows) + "\">\n"
      "<img src=\"" + html_text(url_path(page.picture)) + "\" width=\"640\" height=\"" + std::to_string(page.rows) +
      "\" alt=\"\">\n" + text_layer(page) + "</div>\n";
  // Inside the main landmark, so that no content of the page lies outside every landmark.
  if (!page.soundtrack.empty()) out += audio_html(page.soundtrack, page.words.soundtrack);
  out += "</main>\n";
  const std::vector<std::string> chrome = chrome_items(page);
  // With no links the nav is left out, so there is no empty landmark.
  if (!chrome.empty()) {
    out += "<nav class=\"chrome\" aria-label=\"Issue\">";
    for (const std::string& item : chrome) out += item;
    out += "</nav>\n";
  }
  return out + "</body>\n</html>\n";
}
